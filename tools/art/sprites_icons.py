"""Icons: the four power-up tiles (and the shape that greys an empty one out), and the seven ability icons
the ability cards show. Each power-up has its own colour; the ability icons sit on a dark card."""
import math

from raster import (arc, capsule, circle, inset, polygon, radial, rbox, solid, stroke, subtract, union)
from sprites_common import COLD, INK, RED, WARM, WHITE, Sprite, tile


def star(cx, cy, r_out, r_in, points, phase=0.0):
    pts = []
    for i in range(points * 2):
        a = phase + math.pi * i / points
        r = r_out if i % 2 == 0 else r_in
        pts.append((cx + math.sin(a) * r, cy - math.cos(a) * r))
    return polygon(pts)


def skull(cx, cy, s):
    head = union(circle(cx, cy - s * 0.08, s * 0.36), rbox(cx, cy + s * 0.24, s * 0.2, s * 0.14, s * 0.05))
    holes = union(circle(cx - s * 0.14, cy - s * 0.04, s * 0.09), circle(cx + s * 0.14, cy - s * 0.04, s * 0.09),
                  polygon([(cx, cy + s * 0.06), (cx - s * 0.05, cy + s * 0.15), (cx + s * 0.05, cy + s * 0.15)]))
    return subtract(head, holes)


def bolt(cx, cy, s):
    return polygon([(cx + s * 0.12, cy - s * 0.5), (cx - s * 0.28, cy + s * 0.06), (cx - s * 0.02, cy + s * 0.06),
                    (cx - s * 0.14, cy + s * 0.5), (cx + s * 0.28, cy - s * 0.08), (cx + s * 0.02, cy - s * 0.08)])


def battery(cx, cy, s, level=1.0, color=WHITE):
    """An upright battery outline with its charge from the bottom; returns the shapes (body, fill)."""
    body = rbox(cx, cy + s * 0.04, s * 0.22, s * 0.38, s * 0.06)
    nub = rbox(cx, cy - s * 0.38, s * 0.09, s * 0.05, s * 0.02)
    outline = union(stroke(body, s * 0.06), nub)
    h = s * 0.62 * level
    fill = rbox(cx, cy + s * 0.36 - h / 2, s * 0.13, h / 2, s * 0.03)
    return outline, fill


# --- power-ups -----------------------------------------------------------------------------------------------

def power_kill_all(img):
    w = img.w
    c = w / 2
    tile(img, w, w, (235, 90, 60), (110, 24, 20), glow_color=(255, 200, 90, 220))
    img.fill(star(c, c, w * 0.38, w * 0.2, 9, 0.2), solid(255, 190, 70, 230))
    img.fill(skull(c, c + w * 0.02, w * 0.5), solid(*WHITE))


def power_backlight(img):
    w = img.w
    c = w / 2
    tile(img, w, w, (95, 170, 240), (22, 52, 110), glow_color=(200, 235, 255, 230))
    for i in range(8):
        a = math.pi * i / 4
        img.fill(capsule(c + math.sin(a) * w * 0.2, c - math.cos(a) * w * 0.2, c + math.sin(a) * w * 0.33,
                         c - math.cos(a) * w * 0.33, w * 0.035), solid(*WHITE))
    img.fill(circle(c, c, w * 0.14), radial((255, 255, 255, 255), (200, 230, 255, 255), c, c, w * 0.14))


def power_paralyzer(img):
    w = img.w
    c = w / 2
    tile(img, w, w, (160, 110, 235), (50, 26, 110), glow_color=(230, 210, 255, 220))
    for a0 in (30, 210):
        img.fill(arc(c, c, w * 0.3, w * 0.03, a0, a0 + 60), solid(230, 220, 255, 200))
    img.fill(inset(bolt(c, c, w * 0.62), -w * 0.02), solid(*INK, 160))
    img.fill(bolt(c, c, w * 0.62), solid(255, 240, 120))


def power_accumulator(img):
    w = img.w
    c = w / 2
    tile(img, w, w, (110, 205, 110), (24, 90, 40), glow_color=(210, 255, 200, 200))
    outline, fill = battery(c, c, w * 0.72, 1.0)
    img.fill(outline, solid(*WHITE))
    img.fill(fill, solid(190, 255, 170))
    img.fill(bolt(c, c + w * 0.04, w * 0.3), solid(40, 110, 50))


def power_empty(img):
    """The shape of a power-up tile; the content draws it translucent black over an empty one."""
    w = img.w
    m = w * 0.06
    img.fill(rbox(w / 2, w / 2, w / 2 - m, w / 2 - m, w * 0.16), solid(255, 255, 255))


# --- abilities (on the dark card) ------------------------------------------------------------------------------

def ability_beacon(img):
    """Beacon: marks where a lit enemy went: a pin over a ring on the ground."""
    w = img.w
    c = w / 2
    img.fill(stroke(circle(c, w * 0.74, w * 0.2), w * 0.05), solid(255, 90, 70))
    img.fill(stroke(circle(c, w * 0.74, w * 0.32), w * 0.025), solid(255, 90, 70, 150))
    pin = union(circle(c, w * 0.36, w * 0.18), polygon([(c - w * 0.15, w * 0.45), (c + w * 0.15, w * 0.45),
                                                        (c, w * 0.72)]))
    img.glow(pin, (255, 120, 90, 160), w * 0.08)
    img.fill(subtract(pin, circle(c, w * 0.36, w * 0.07)), solid(255, 120, 90))


def ability_battery(img):
    """A spare battery: a battery with a plus."""
    w = img.w
    c = w / 2
    outline, fill = battery(c - w * 0.08, c + w * 0.02, w * 0.8, 0.75)
    img.glow(outline, (255, 214, 102, 120), w * 0.06)
    img.fill(outline, solid(*WHITE))
    img.fill(fill, solid(*WARM))
    cx, cy = c + w * 0.27, w * 0.26
    img.fill(union(rbox(cx, cy, w * 0.11, w * 0.035, 3), rbox(cx, cy, w * 0.035, w * 0.11, 3)), solid(*WARM))


def ability_second_chance(img):
    """Second chance: a heart inside a turning arrow."""
    w = img.w
    c = w / 2
    heart = union(circle(c - w * 0.1, w * 0.44, w * 0.12), circle(c + w * 0.1, w * 0.44, w * 0.12),
                  polygon([(c - w * 0.215, w * 0.48), (c + w * 0.215, w * 0.48), (c, w * 0.7)]))
    img.glow(heart, (120, 255, 150, 150), w * 0.08)
    img.fill(heart, solid(110, 230, 130))
    img.fill(arc(c, c, w * 0.36, w * 0.05, 120, 400), solid(*WHITE))
    ang = math.radians(120)
    px, py = c + math.cos(ang) * w * 0.36, c - math.sin(ang) * w * 0.36
    img.fill(polygon([(px - w * 0.1, py - w * 0.02), (px + w * 0.06, py - w * 0.1), (px + w * 0.04, py + w * 0.08)]),
             solid(*WHITE))


def ability_damage_up(img):
    """Stronger beam: a hotter cone of light with an arrow rising through it."""
    w = img.w
    c = w / 2
    cone = polygon([(c, w * 0.86), (c - w * 0.36, w * 0.16), (c + w * 0.36, w * 0.16)])
    img.fill(cone, radial((255, 170, 60, 240), (255, 120, 30, 40), c, w * 0.86, w * 0.75), soft=2)
    arrow = union(rbox(c, w * 0.52, w * 0.06, w * 0.2, 3),
                  polygon([(c, w * 0.14), (c - w * 0.17, w * 0.34), (c + w * 0.17, w * 0.34)]))
    img.fill(inset(arrow, -w * 0.025), solid(*INK, 170))
    img.fill(arrow, solid(*WHITE))


def ability_headshot(img):
    """Headshot: cross-hairs on a zombie's head."""
    w = img.w
    c = w / 2
    img.fill(circle(c, c + w * 0.02, w * 0.2), solid(150, 180, 130))
    img.fill(circle(c - w * 0.07, c, w * 0.035), solid(*INK))
    img.fill(circle(c + w * 0.07, c, w * 0.035), solid(*INK))
    img.fill(stroke(circle(c, c, w * 0.33), w * 0.04), solid(*RED))
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        img.fill(capsule(c + dx * w * 0.24, c + dy * w * 0.24, c + dx * w * 0.44, c + dy * w * 0.44, w * 0.025),
                 solid(*RED))


def ability_radar(img):
    """Radar: a scope with a sweep and two contacts."""
    w = img.w
    c = w / 2
    scope = circle(c, c, w * 0.4)
    img.fill(scope, solid(20, 60, 35, 230))
    img.fill(stroke(scope, w * 0.035), solid(120, 255, 150))
    img.fill(stroke(circle(c, c, w * 0.24), w * 0.015), solid(120, 255, 150, 140))
    wedge = polygon([(c, c), (c + w * 0.39, c - w * 0.05), (c + w * 0.22, c - w * 0.33)])
    img.fill(wedge, solid(120, 255, 150, 120))
    img.fill(capsule(c, c, c + w * 0.39, c - w * 0.05, w * 0.012), solid(190, 255, 200))
    for x, y in ((0.62, 0.38), (0.33, 0.64)):
        img.fill(circle(w * x, w * y, w * 0.035), solid(255, 90, 70))


def ability_recharge(img):
    """Faster recharge: a battery inside charging arrows."""
    w = img.w
    c = w / 2
    outline, fill = battery(c, c + w * 0.02, w * 0.56, 0.55)
    img.fill(outline, solid(*WHITE))
    img.fill(fill, solid(*COLD))
    for a0, a1 in ((20, 160), (200, 340)):
        img.fill(arc(c, c, w * 0.38, w * 0.045, a0, a1), solid(*COLD))
        ang = math.radians(a1)
        px, py = c + math.cos(ang) * w * 0.38, c - math.sin(ang) * w * 0.38
        t = (-math.sin(ang), -math.cos(ang))
        n = (t[1], -t[0])
        img.fill(polygon([(px + t[0] * w * 0.1, py + t[1] * w * 0.1), (px + n[0] * w * 0.08, py + n[1] * w * 0.08),
                          (px - n[0] * w * 0.08, py - n[1] * w * 0.08)]), solid(*COLD))


SPRITES = {
    "power_kill_all": Sprite(195, 195, power_kill_all),
    "power_backlight": Sprite(195, 195, power_backlight),
    "power_paralyzer": Sprite(195, 195, power_paralyzer),
    "power_accumulator": Sprite(195, 195, power_accumulator),
    "power_empty": Sprite(195, 195, power_empty),
    "ability_beacon": Sprite(210, 210, ability_beacon),
    "ability_battery": Sprite(210, 210, ability_battery),
    "ability_second_chance": Sprite(210, 210, ability_second_chance),
    "ability_damage_up": Sprite(210, 210, ability_damage_up),
    "ability_headshot": Sprite(210, 210, ability_headshot),
    "ability_radar": Sprite(210, 210, ability_radar),
    "ability_recharge": Sprite(210, 210, ability_recharge),
}
