"""The main menu's sprites: the settings gear, the badge, the marks and switches of the settings window,
the red button and the input field, the lock of a world tile, the rate-me stars, the frame round the
level preview, the survival tile, and the icons of the six upgrade lines.

Sizes are about 1.5 times what the menu lays them out at (on a 720 x 1280 canvas); sprites drawn into a
rectangle that is not square have that rectangle's shape.
"""
import math

from raster import (arc, capsule, circle, ellipse, inset, polygon, radial, rbox, solid, stroke, subtract, union,
                    vertical)
from rand import Rand
from sprites_common import (BLUE, COLD, GREEN, INK, RED, RED_DEEP, RIM, WARM, WARM_DEEP, WHITE, Sprite,
                            disc_button, panel, tile)
from sprites_hud import wide_button
from sprites_icons import battery, bolt, star


# --- small marks ---------------------------------------------------------------------------------------------

def gear(cx, cy, r, teeth=8):
    """A cog: a ring with square teeth and a hole."""
    parts = [circle(cx, cy, r * 0.74)]
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        c, s = math.cos(a), math.sin(a)
        hw, hh = r * 0.17, r * 0.2
        corners = [(-hw, r * 0.6), (hw, r * 0.6), (hw * 0.8, r * 0.6 + hh * 2), (-hw * 0.8, r * 0.6 + hh * 2)]
        parts.append(polygon([(cx + x * c - y * s, cy + x * s + y * c) for x, y in corners]))
    return subtract(union(*parts), circle(cx, cy, r * 0.3))


def icon_settings(img):
    """The settings control: a gear on the round button base the level's pause control uses."""
    c = img.w / 2
    disc_button(img, c, c, c - 6)
    g = gear(c, c, img.w * 0.3)
    img.fill(inset(g, -img.w * 0.015), solid(*INK, 150))
    img.fill(g, vertical((255, 255, 255, 255), (205, 212, 225, 255), c - img.w * 0.3, c + img.w * 0.3))


def icon_badge(img):
    """The badge on the upgrades control: a red dot with an exclamation mark."""
    w = img.w
    c = w / 2
    img.glow(circle(c, c, c * 0.8), (255, 80, 60, 170), c * 0.2)
    img.fill(circle(c, c, c * 0.8), vertical((255, 110, 85, 255), (190, 40, 30, 255), c * 0.2, c * 1.8))
    img.fill(stroke(circle(c, c, c * 0.76), w * 0.05), solid(255, 255, 255, 230))
    img.fill(capsule(c, c - w * 0.2, c, c + w * 0.04, w * 0.065), solid(*WHITE))
    img.fill(circle(c, c + w * 0.2, w * 0.07), solid(*WHITE))


def icon_check(img):
    """The mark of the chosen language: a warm tick on a small dark disc."""
    w = img.w
    c = w / 2
    img.fill(circle(c, c, c - 3), solid(*INK, 200))
    img.fill(stroke(circle(c, c, c - 4), 3), solid(*WARM, 220))
    tick = union(capsule(w * 0.28, w * 0.52, w * 0.44, w * 0.68, w * 0.075),
                 capsule(w * 0.44, w * 0.68, w * 0.74, w * 0.32, w * 0.075))
    img.fill(tick, solid(*WARM))


def note(cx, cy, s):
    """A pair of beamed quavers."""
    heads = union(ellipse(cx - s * 0.22, cy + s * 0.26, s * 0.13, s * 0.1),
                  ellipse(cx + s * 0.2, cy + s * 0.18, s * 0.13, s * 0.1))
    stems = union(rbox(cx - s * 0.1, cy - s * 0.04, s * 0.035, s * 0.3, 1),
                  rbox(cx + s * 0.32, cy - s * 0.12, s * 0.035, s * 0.3, 1))
    beam = polygon([(cx - s * 0.135, cy - s * 0.34), (cx + s * 0.355, cy - s * 0.46),
                    (cx + s * 0.355, cy - s * 0.34), (cx - s * 0.135, cy - s * 0.22)])
    return union(heads, stems, beam)


def speaker(cx, cy, s):
    return polygon([(cx - s * 0.36, cy - s * 0.13), (cx - s * 0.16, cy - s * 0.13), (cx + s * 0.08, cy - s * 0.34),
                    (cx + s * 0.08, cy + s * 0.34), (cx - s * 0.16, cy + s * 0.13), (cx - s * 0.36, cy + s * 0.13)])


def switch_icon(symbol, on):
    """The music or sound switch's face, drawn over the blue button: white when on; grey and struck
    through when off."""
    def draw(img):
        w, h = img.w, img.h
        cx, cy, s = w / 2, h / 2, h * 0.86
        color = WHITE if on else (150, 156, 168)
        if symbol == "music":
            shape = note(cx - s * 0.05, cy, s)
        else:
            shape = speaker(cx - s * 0.12, cy, s)
            if on:
                for r in (0.22, 0.36):
                    shape = union(shape, arc(cx - s * 0.06, cy, s * r, s * 0.06, -45, 45))
        img.fill(inset(shape, -s * 0.03), solid(*INK, 120))
        img.fill(shape, solid(*color))
        if not on:
            slash = capsule(cx - s * 0.38, cy - s * 0.38, cx + s * 0.38, cy + s * 0.38, s * 0.05)
            img.fill(inset(slash, -s * 0.03), solid(*INK, 200))
            img.fill(slash, solid(*RED))
    return draw


def icon_lock(img):
    """The lock over a world that is not open yet: a padlock, its shackle closed."""
    w = img.w
    c = w / 2
    shackle = arc(c, w * 0.42, w * 0.2, w * 0.085, 0, 180)
    legs = union(rbox(c - w * 0.2, w * 0.47, w * 0.0425, w * 0.06, 0), rbox(c + w * 0.2, w * 0.47, w * 0.0425, w * 0.06, 0))
    body = rbox(c, w * 0.66, w * 0.3, w * 0.2, w * 0.06)
    whole = union(shackle, legs, body)
    img.glow(whole, (0, 0, 0, 180), w * 0.06)
    img.fill(union(shackle, legs), vertical((235, 238, 245, 255), (160, 166, 178, 255), w * 0.2, w * 0.5))
    img.fill(body, vertical(WARM + (255,), WARM_DEEP + (255,), w * 0.46, w * 0.86))
    img.fill(stroke(inset(body, 2), 3), solid(255, 240, 190, 200))
    hole = union(circle(c, w * 0.63, w * 0.05), polygon([(c - w * 0.03, w * 0.64), (c + w * 0.03, w * 0.64),
                                                       (c + w * 0.045, w * 0.76), (c - w * 0.045, w * 0.76)]))
    img.fill(hole, solid(*INK, 230))


def icon_star(lit):
    """A rating star: a dim outline, or warm and glowing when chosen."""
    def draw(img):
        w = img.w
        c = w / 2
        shape = star(c, c + w * 0.03, w * 0.42, w * 0.19, 5)
        if lit:
            img.glow(shape, (255, 214, 102, 170), w * 0.08)
            img.fill(shape, vertical((255, 240, 170, 255), WARM_DEEP + (255,), w * 0.1, w * 0.9))
            img.fill(stroke(shape, w * 0.025), solid(255, 250, 220, 230))
        else:
            img.fill(shape, solid(255, 255, 255, 40))
            img.fill(stroke(shape, w * 0.04), solid(*RIM, 230))
    return draw


def input_field(img):
    """A text field: a light, slightly sunken box with a rim (the content tints it dark)."""
    w, h = img.w, img.h
    body = rbox(w / 2, h / 2, w / 2 - 4, h / 2 - 4, 22)
    img.fill(body, vertical((215, 218, 225, 255), (250, 250, 252, 255), 0, h))
    img.fill(stroke(inset(body, 5), 6), vertical((120, 124, 134, 140), (255, 255, 255, 0), 0, h * 0.6))  # sunken
    img.fill(stroke(inset(body, 1.5), 3), solid(255, 255, 255, 255))


def frame_preview(img):
    """The frame round the level preview: a warm rim, and the preview's edges sunk into the dark so the
    picture reads as a window onto the night; clear in the middle. Its corners are rounded only so far
    that the square preview under it does not show past them."""
    w = img.w
    outer = rbox(w / 2, w / 2, w / 2 - 4, w / 2 - 4, w * 0.025)
    inner = inset(outer, w * 0.022)

    def vignette(x, y):
        d = -inner(x, y)  # distance inwards from the rim
        k = max(0.0, 1 - d / (w * 0.12))
        return (4, 6, 10, int(200 * k * k))
    img.fill(inner, vignette)
    img.fill(subtract(outer, inner), vertical((255, 228, 150, 255), WARM_DEEP + (255,), 0, w))
    img.fill(stroke(inset(outer, 1.5), 3), solid(255, 245, 210, 200))
    img.fill(stroke(inner, 2.5), solid(*INK, 200))


def button_red(img):
    wide_button((232, 96, 80), RED_DEEP, (255, 190, 175, 200))(img)


def tile_survival(img):
    """The survival tile: a night road past a lit gas station on the right, shapes coming in from the
    dark on the left; the middle stays calm for the label."""
    w, h = img.w, img.h
    m = 6
    body = panel(img, m, m, w - m, h - m - 6, 34, (40, 30, 40), (12, 10, 16), shadow=8, highlight=False)
    sky = vertical((46, 30, 44, 255), (14, 12, 20, 255), m, h * 0.75)
    img.fill(inset(body, 3), sky)
    r = Rand(11)
    for i in range(30):
        x, y = r.range(w * 0.04, w * 0.96), r.range(h * 0.1, h * 0.45)
        img.fill(circle(x, y, r.range(0.6, 1.4)), solid(255, 255, 255, int(r.range(70, 170))))
    ground = h * 0.78
    img.fill(rbox(w / 2, (ground + h) / 2 - 6, w / 2 - m - 3, (h - ground) / 2 - 4, 0), solid(8, 8, 12))
    # the gas station on the right: canopy on posts, a lit shop behind
    gx = w * 0.84
    img.glow(rbox(gx, h * 0.5, w * 0.1, h * 0.12, 4), (255, 120, 60, 120), h * 0.3)
    img.fill(rbox(gx + w * 0.05, h * 0.6, w * 0.07, h * 0.18, 2), solid(18, 16, 20))
    img.fill(rbox(gx + w * 0.05, h * 0.6, w * 0.05, h * 0.06, 2), solid(255, 200, 120))
    img.fill(rbox(gx - w * 0.02, h * 0.36, w * 0.12, h * 0.035, 3), solid(230, 70, 50))
    for px in (-0.1, 0.06):
        img.fill(rbox(gx + w * px, h * 0.58, w * 0.006, h * 0.2, 0), solid(30, 28, 32))
    img.fill(ellipse(gx - w * 0.02, ground, w * 0.16, h * 0.05), solid(255, 160, 80, 60), soft=8)
    # figures coming in from the left
    for i, x in enumerate((0.07, 0.13, 0.19)):
        fx, s = w * x, h * (0.26 - i * 0.03)
        fig = union(circle(fx, ground - s * 1.05, s * 0.16),
                    rbox(fx, ground - s * 0.6, s * 0.17, s * 0.32, s * 0.08),
                    capsule(fx - s * 0.08, ground - s * 0.3, fx - s * 0.14, ground, s * 0.06),
                    capsule(fx + s * 0.08, ground - s * 0.3, fx + s * 0.12, ground, s * 0.06),
                    capsule(fx + s * 0.1, ground - s * 0.8, fx + s * 0.5, ground - s * 0.72, s * 0.05))
        img.fill(fig, solid(6, 6, 10))
        for dx in (0.04, 0.1):
            img.fill(circle(fx + s * dx, ground - s * 1.07, s * 0.025), solid(255, 70, 50))
    img.fill(stroke(inset(body, 2), 4), solid(230, 80, 60, 220))


# --- the upgrade lines' icons --------------------------------------------------------------------------------

def upgrade_tile(img):
    """The icons' common base: a slate tile, so the six read as one set beside the power-ups' colours."""
    tile(img, img.w, img.w, (70, 82, 104), (22, 26, 36))


def arrow_up(cx, cy, s):
    return union(rbox(cx, cy + s * 0.12, s * 0.1, s * 0.22, 2),
                 polygon([(cx, cy - s * 0.4), (cx - s * 0.26, cy - s * 0.08), (cx + s * 0.26, cy - s * 0.08)]))


def upgrade_capacity(img):
    """Battery capacity: a bigger battery, full, with a plus."""
    w = img.w
    c = w / 2
    upgrade_tile(img)
    outline, fill = battery(c - w * 0.06, c + w * 0.02, w * 0.66, 1.0)
    img.fill(outline, solid(*WHITE))
    img.fill(fill, vertical((255, 236, 150, 255), WARM_DEEP + (255,), w * 0.25, w * 0.8))
    px, py = c + w * 0.22, w * 0.3
    plus = union(rbox(px, py, w * 0.09, w * 0.03, 2), rbox(px, py, w * 0.03, w * 0.09, 2))
    img.fill(inset(plus, -w * 0.02), solid(*INK, 180))
    img.fill(plus, solid(*WARM))


def upgrade_charging(img):
    """Charging: a battery with a bolt and an arrow up."""
    w = img.w
    c = w / 2
    upgrade_tile(img)
    outline, fill = battery(c - w * 0.08, c + w * 0.02, w * 0.62, 0.55)
    img.fill(outline, solid(*WHITE))
    img.fill(fill, solid(*GREEN))
    img.fill(bolt(c - w * 0.08, c + w * 0.04, w * 0.26), solid(255, 250, 200))
    a = arrow_up(c + w * 0.24, w * 0.4, w * 0.36)
    img.fill(inset(a, -w * 0.02), solid(*INK, 180))
    img.fill(a, solid(150, 240, 140))


def upgrade_discharge(img):
    """Slower drain: a battery with a clock, it lasts longer."""
    w = img.w
    c = w / 2
    upgrade_tile(img)
    outline, fill = battery(c - w * 0.12, c + w * 0.02, w * 0.6, 0.8)
    img.fill(outline, solid(*WHITE))
    img.fill(fill, solid(*COLD))
    cx, cy, r = c + w * 0.18, c + w * 0.12, w * 0.17
    img.fill(circle(cx, cy, r + w * 0.025), solid(*INK, 200))
    img.fill(circle(cx, cy, r), solid(40, 48, 64))
    img.fill(stroke(circle(cx, cy, r), w * 0.03), solid(*WHITE))
    img.fill(capsule(cx, cy, cx, cy - r * 0.62, w * 0.022), solid(*WHITE))
    img.fill(capsule(cx, cy, cx + r * 0.5, cy + r * 0.1, w * 0.022), solid(*WARM))


def beam_cone(img, apex, half_angle, reach, alpha=230):
    ax, ay = apex
    a = math.radians(half_angle)
    left = (ax - math.sin(a) * reach, ay - math.cos(a) * reach)
    right = (ax + math.sin(a) * reach, ay - math.cos(a) * reach)
    img.fill(polygon([apex, left, right]), radial((255, 240, 170, alpha), (255, 200, 90, 30), ax, ay, reach), soft=2)


def upgrade_power(img):
    """Beam power: a hot, bright beam burning."""
    w = img.w
    c = w / 2
    upgrade_tile(img)
    beam_cone(img, (c, w * 0.82), 22, w * 0.62, 250)
    flame = union(circle(c, w * 0.44, w * 0.12),
                  polygon([(c - w * 0.12, w * 0.44), (c, w * 0.16), (c + w * 0.12, w * 0.44)]))
    img.glow(flame, (255, 120, 40, 200), w * 0.08)
    img.fill(flame, vertical((255, 250, 200, 255), (255, 110, 40, 255), w * 0.16, w * 0.56))
    img.fill(rbox(c, w * 0.84, w * 0.07, w * 0.05, 3), solid(*WHITE))


def upgrade_beam_width(img):
    """Beam width: a wide cone with arrows pushing its edges apart."""
    w = img.w
    c = w / 2
    upgrade_tile(img)
    beam_cone(img, (c, w * 0.8), 38, w * 0.6)
    for d in (-1, 1):
        tip = (c + d * w * 0.36, w * 0.36)
        back = (c + d * w * 0.14, w * 0.36)
        arrow = union(capsule(back[0], back[1], tip[0] - d * w * 0.05, tip[1], w * 0.03),
                      polygon([tip, (tip[0] - d * w * 0.12, tip[1] - w * 0.08), (tip[0] - d * w * 0.12, tip[1] + w * 0.08)]))
        img.fill(inset(arrow, -w * 0.02), solid(*INK, 180))
        img.fill(arrow, solid(*WHITE))
    img.fill(rbox(c, w * 0.82, w * 0.06, w * 0.045, 3), solid(*WHITE))


def upgrade_rotation(img):
    """Turning speed: a circular arrow round the torch, with speed lines."""
    w = img.w
    c = w / 2
    upgrade_tile(img)
    r = w * 0.26
    img.fill(arc(c, c, r, w * 0.07, 40, 320), solid(*WARM))
    ang = math.radians(40)
    px, py = c + math.cos(ang) * r, c - math.sin(ang) * r
    t = (-math.sin(ang), -math.cos(ang))  # travel direction at the arrow's start (clockwise end)
    n = (t[1], -t[0])
    img.fill(polygon([(px - t[0] * w * 0.14, py - t[1] * w * 0.14), (px + n[0] * w * 0.11, py + n[1] * w * 0.11),
                      (px - n[0] * w * 0.11, py - n[1] * w * 0.11)]), solid(*WARM))
    img.fill(circle(c, c, w * 0.09), solid(*WHITE))
    img.fill(circle(c, c, w * 0.045), solid(*BLUE))
    for k, a in enumerate((130, 160, 190)):
        ra = math.radians(a)
        r0, r1 = w * 0.36, w * (0.44 - k * 0.02)
        img.fill(capsule(c + math.cos(ra) * r0, c - math.sin(ra) * r0, c + math.cos(ra) * r1, c - math.sin(ra) * r1,
                         w * 0.015), solid(255, 255, 255, 170))


SPRITES = {
    "icon_settings": Sprite(144, 144, icon_settings),
    "icon_badge": Sprite(69, 69, icon_badge),
    "icon_check": Sprite(66, 66, icon_check),
    "icon_music_on": Sprite(165, 111, switch_icon("music", True)),
    "icon_music_off": Sprite(165, 111, switch_icon("music", False)),
    "icon_sound_on": Sprite(165, 111, switch_icon("sound", True)),
    "icon_sound_off": Sprite(165, 111, switch_icon("sound", False)),
    "icon_lock": Sprite(165, 165, icon_lock),
    "icon_star_off": Sprite(150, 150, icon_star(False)),
    "icon_star_on": Sprite(150, 150, icon_star(True)),
    "button_red": Sprite(630, 165, button_red, border=(48, 48, 48, 48)),
    "input_field": Sprite(750, 144, input_field, border=(36, 36, 36, 36)),
    "frame_preview": Sprite(828, 828, frame_preview),
    "tile_survival": Sprite(996, 210, tile_survival),
    "upgrade_capacity": Sprite(144, 144, upgrade_capacity),
    "upgrade_charging": Sprite(144, 144, upgrade_charging),
    "upgrade_discharge": Sprite(144, 144, upgrade_discharge),
    "upgrade_power": Sprite(144, 144, upgrade_power),
    "upgrade_beam_width": Sprite(144, 144, upgrade_beam_width),
    "upgrade_rotation": Sprite(144, 144, upgrade_rotation),
}
