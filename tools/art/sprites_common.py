"""What the sprite tables share: the Sprite record, the palette, and the pieces every panel and button is
made of, so the interface keeps one look: dark rounded panels with a thin cold rim, warm flashlight
yellow for what matters, soft drop shadows.

Sprites that content tints (the tint multiplies the colour) are drawn white or grey; the others carry their
own colours.
"""
from raster import Image, circle, inset, rbox, rgba, solid, stroke, vertical

# Palette (RGB)
NIGHT = (16, 20, 28)
PANEL = (30, 36, 48)
RIM = (120, 140, 170)
WARM = (255, 214, 102)
WARM_DEEP = (235, 150, 45)
COLD = (130, 200, 255)
GREEN = (78, 178, 96)
GREEN_DEEP = (30, 96, 52)
BLUE = (70, 120, 200)
BLUE_DEEP = (30, 58, 118)
RED = (220, 70, 55)
RED_DEEP = (120, 28, 24)
WHITE = (246, 246, 240)
INK = (12, 14, 18)


class Sprite:
    """A sprite of w x h pixels drawn by draw(img); `border` (left, bottom, right, top) marks nine-slice
    borders for content that draws it Sliced."""

    def __init__(self, w, h, draw, border=None):
        self.w, self.h, self.fn, self.border = w, h, draw, border

    def draw(self):
        img = Image(self.w, self.h)
        self.fn(img)
        return img


def panel(img, x0, y0, x1, y1, radius, top, bottom, rim=None, rim_width=0.0, shadow=0, highlight=True):
    """A rounded panel with a vertical gradient, a drop shadow below, a faint highlight along the top inside
    edge, and an optional rim."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hw, hh = (x1 - x0) / 2, (y1 - y0) / 2
    body = rbox(cx, cy, hw, hh, radius)
    if shadow:
        img.glow(rbox(cx, cy + shadow * 0.5, hw, hh, radius), (0, 0, 0, 150), shadow)
    img.fill(body, vertical(rgba(top) if len(top) == 3 else top, rgba(bottom) if len(bottom) == 3 else bottom,
                            y0, y1))
    if highlight:
        shine = rbox(cx, cy, hw - rim_width - 1, hh - rim_width - 1, max(0, radius - rim_width - 1))
        img.fill(stroke(shine, 2), vertical((255, 255, 255, 70), (255, 255, 255, 0), y0, y0 + hh * 0.8))
    if rim:
        img.fill(stroke(inset(body, rim_width / 2), rim_width), solid(*rim) if len(rim) == 4 else solid(*rim, 255))
    return body


def disc_button(img, cx, cy, r, top=(38, 46, 62), bottom=(18, 22, 30), rim=RIM, alpha=230):
    """A round button base: a dark disc with a gradient, a rim and a shadow."""
    img.glow(circle(cx, cy + r * 0.06, r), (0, 0, 0, 160), r * 0.12)
    img.fill(circle(cx, cy, r), vertical(rgba(top, alpha), rgba(bottom, alpha), cy - r, cy + r))
    img.fill(stroke(circle(cx, cy, r - r * 0.04), r * 0.05), solid(*rim, 230))
    img.fill(stroke(circle(cx, cy, r * 0.86), 2), vertical((255, 255, 255, 60), (255, 255, 255, 0), cy - r, cy))


def tile(img, w, h, top, bottom, glow_color=None):
    """The square power-up tile: a rounded square with a coloured gradient and a light rim."""
    m = w * 0.06
    panel(img, m, m, w - m, h - m, w * 0.16, top, bottom, rim=(255, 255, 255, 110), rim_width=w * 0.025,
          shadow=int(w * 0.04))
    if glow_color:
        img.glow(circle(w / 2, h / 2, w * 0.18), glow_color, w * 0.28, strength=0.8)
