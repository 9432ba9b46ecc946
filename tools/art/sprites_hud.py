"""The level's interface sprites: buttons and panels, the battery, bars, the round controls, the counters'
icons, the turn arrows on the ground, and the lamp's masks and radar sweep.

Sizes are about 1.5 times the size the HUD lays them out at (on a 720 x 1280 canvas), so they stay crisp
on a phone's screen.
"""
import math

from raster import (arc, capsule, circle, inset, intersect, polygon, radial, rbox, solid, stroke, subtract, union,
                    vertical)
from sprites_common import BLUE_DEEP, GREEN_DEEP, INK, RED, RIM, WARM, WHITE, Sprite, disc_button, panel


# --- panels and buttons ----------------------------------------------------------------------------------

def wide_button(top, bottom, rim):
    def draw(img):
        panel(img, 6, 4, img.w - 6, img.h - 10, 36, top, bottom, rim=rim, rim_width=4, shadow=8)
    return draw


def window_panel(img):
    # Drawn light: the content tints it near-black and almost opaque.
    panel(img, 4, 4, img.w - 4, img.h - 4, 40, (235, 238, 245), (200, 205, 215), rim=(255, 255, 255, 255),
          rim_width=5)
    img.fill(rbox(img.w / 2, 70, img.w / 2 - 60, 2, 1), solid(255, 255, 255, 160))  # a rule under the title


def ability_card(img):
    panel(img, 3, 3, img.w - 3, img.h - 3, 26, (250, 250, 252), (205, 208, 215), rim=(255, 255, 255, 255),
          rim_width=4)
    img.fill(rbox(img.w / 2, img.h * 0.64, img.w / 2 - 24, 1.5, 1), solid(255, 255, 255, 150))


def ability_card_glow(img):
    body = rbox(img.w / 2, img.h / 2, img.w / 2 - 16, img.h / 2 - 16, 30)
    img.glow(body, (255, 255, 255, 220), 14)
    img.fill(stroke(body, 6), solid(255, 255, 255))


def tutorial_frame(img):
    # The tutorial's frame around a HUD control: a bold outline with a soft halo outside, empty inside so the
    # control shows through; tinted warm by the panel.
    body = rbox(img.w / 2, img.h / 2, img.w / 2 - 22, img.h / 2 - 22, 28)
    img.glow(subtract(inset(body, -4), inset(body, 4)), (255, 255, 255, 170), 16)
    img.fill(stroke(body, 8), solid(255, 255, 255))


def tutorial_frame_round(img):
    """The same frame for a round control: a ring with its halo, drawn unsliced so it stays a circle."""
    c = img.w / 2
    ring = circle(c, c, c - 22)
    img.glow(subtract(inset(ring, -4), inset(ring, 4)), (255, 255, 255, 170), 16)
    img.fill(stroke(ring, 8), solid(255, 255, 255))


def battery_frame(img):
    # Tinted grey by the HUD: the outline is white, the empty inside a dim translucent slot.
    body = rbox(img.w / 2, img.h / 2, img.w / 2 - 3, img.h / 2 - 3, 12)
    img.fill(inset(body, 4), solid(255, 255, 255, 70))
    img.fill(stroke(inset(body, 3), 6), solid(255, 255, 255))


def battery_fill(img):
    # Five cells with gaps, so a draining fill reads as a battery losing its cells.
    w, h = img.w, img.h
    cells = 5
    gap = 6
    cw = (w - gap * (cells - 1)) / cells
    for i in range(cells):
        x0 = i * (cw + gap)
        r = 9 if i in (0, cells - 1) else 3
        img.fill(rbox(x0 + cw / 2, h / 2, cw / 2, h / 2, r), vertical((255, 255, 255, 255), (215, 215, 215, 255), 0, h))
        img.fill(rbox(x0 + cw / 2, h * 0.28, cw / 2 - 5, h * 0.1, 3), solid(255, 255, 255, 120))


def bar_frame(img):
    body = rbox(img.w / 2, img.h / 2, img.w / 2 - 2, img.h / 2 - 2, img.h / 2 - 2)
    img.fill(inset(body, 3), solid(255, 255, 255, 60))
    img.fill(stroke(inset(body, 2), 4), solid(255, 255, 255))


def bar_fill(img):
    img.fill(rbox(img.w / 2, img.h / 2, img.w / 2, img.h / 2, img.h / 2),
             vertical((255, 255, 255, 255), (200, 200, 200, 255), 0, img.h))
    img.fill(rbox(img.w / 2, img.h * 0.3, img.w / 2 - img.h / 2, img.h * 0.1, 2), solid(255, 255, 255, 140))


def button_repair(img):
    # Tinted alarm red by the HUD: light body, bold rim and faint hazard stripes behind the label.
    body = panel(img, 8, 6, img.w - 8, img.h - 14, 40, (255, 255, 255), (215, 215, 215), rim=(255, 255, 255, 255),
                 rim_width=6, shadow=10)
    def stripes(x, y):
        return (150, 150, 150, 70) if int((x + y) // 24) % 2 else (0, 0, 0, 0)
    img.fill(inset(body, 14), stripes)


def button_pause(img):
    c = img.w / 2
    disc_button(img, c, c, c - 6)
    for dx in (-0.16, 0.16):
        img.fill(rbox(c + dx * img.w, c, img.w * 0.07, img.w * 0.2, 4), solid(*WHITE))


def rotate_arrow(img, direction):
    """A round control with a circular arrow: direction 1 turns left (counter-clockwise), -1 right."""
    c = img.w / 2
    disc_button(img, c, c, c - 8, alpha=200)
    r, width = img.w * 0.27, img.w * 0.085
    if direction > 0:
        a0, a1, head = -30, 200, 200
    else:
        a0, a1, head = -20, 210, -20
    img.fill(arc(c, c, r, width, a0, a1), solid(*WARM))
    # The arrowhead at the moving end, pointing along the turn.
    ang = math.radians(head)
    px, py = c + math.cos(ang) * r, c - math.sin(ang) * r
    tangent = (-math.sin(ang) * direction, -math.cos(ang) * direction)  # screen-space direction of travel
    normal = (tangent[1], -tangent[0])
    L, W = img.w * 0.13, img.w * 0.12
    tip = (px + tangent[0] * L, py + tangent[1] * L)
    a = (px + normal[0] * W - tangent[0] * L * 0.2, py + normal[1] * W - tangent[1] * L * 0.2)
    b = (px - normal[0] * W - tangent[0] * L * 0.2, py - normal[1] * W - tangent[1] * L * 0.2)
    img.fill(polygon([tip, a, b]), solid(*WARM))
    img.fill(circle(c, c, img.w * 0.06), solid(*WARM, 200))


def flashlight_icon(img, cx, cy, s, look, clip=None):
    """A torch pointing up and to the right: a slim grip, a head flaring out to a wide flat lens (so it never
    reads as a round-headed microphone). `look` is "lit" (warm lens and its beam, kept inside `clip` when
    given), "dark" (grey, a cold lens and only the faint outline of the beam it would throw) or "broken" (a
    cracked lens spitting a spark)."""
    ang = math.radians(45)
    ux, uy = math.cos(ang), -math.sin(ang)   # along the torch, towards the lens
    nx, ny = -uy, ux

    def at(along, across=0.0):
        return (cx + ux * s * along + nx * s * across, cy + uy * s * along + ny * s * across)

    lens_c = at(0.27)
    lens_half = 0.15
    if look == "lit":
        apex = at(0.27)
        far = s * 0.95
        spread = 0.5
        left = (apex[0] + (ux + nx * spread) * far, apex[1] + (uy + ny * spread) * far)
        right = (apex[0] + (ux - nx * spread) * far, apex[1] + (uy - ny * spread) * far)
        a = at(0.27, lens_half)
        b = at(0.27, -lens_half)
        beam = polygon([a, left, right, b])
        if clip:
            beam = intersect(beam, clip)
        img.fill(beam, radial((255, 236, 160, 215), (255, 214, 102, 0), apex[0], apex[1], far * 1.05), soft=3)
    elif look == "dark":
        # Where the beam would be: two faint dashed edges, so the button says "no light" rather than "no lamp".
        for side in (1, -1):
            for k in range(3):
                t0, t1 = 0.34 + k * 0.11, 0.39 + k * 0.11
                p0 = at(t0, side * (lens_half + (t0 - 0.27) * 0.5))
                p1 = at(t1, side * (lens_half + (t1 - 0.27) * 0.5))
                seg = capsule(p0[0], p0[1], p1[0], p1[1], s * 0.018)
                if clip:
                    seg = intersect(seg, clip)
                img.fill(seg, solid(150, 160, 178, 150))
    body = {"lit": WHITE, "dark": (128, 134, 146), "broken": (150, 140, 138)}[look]
    trim = {"lit": WARM, "dark": (92, 98, 110), "broken": (110, 100, 98)}[look]
    # The grip, a collar, and the flared head ending in the lens face.
    g0, g1 = at(-0.34), at(0.04)
    img.fill(capsule(g0[0], g0[1], g1[0], g1[1], s * 0.085), solid(*body))
    for k in (-0.22, -0.14, -0.06):
        r0, r1 = at(k, 0.085), at(k, -0.085)
        img.fill(capsule(r0[0], r0[1], r1[0], r1[1], s * 0.012), solid(*trim, 200))
    head = polygon([at(0.04, 0.095), at(0.04, -0.095), at(0.25, -lens_half - 0.01), at(0.25, lens_half + 0.01)])
    img.fill(head, solid(*body))
    l0, l1 = at(0.255, lens_half + 0.01), at(0.255, -lens_half - 0.01)
    lens_colour = {"lit": (255, 244, 200), "dark": (46, 52, 64), "broken": (40, 44, 54)}[look]
    img.fill(capsule(l0[0], l0[1], l1[0], l1[1], s * 0.035), solid(*lens_colour))
    sw = at(-0.1, 0.085)
    img.fill(circle(sw[0], sw[1], s * 0.03), solid(*(WARM if look == "lit" else INK)))
    if look == "broken":
        # A crack across the lens and the head, and a spark jumping from it.
        crack = [at(0.27, 0.13), at(0.2, 0.05), at(0.23, -0.01), at(0.15, -0.07), at(0.18, -0.12)]
        for p, q in zip(crack, crack[1:]):
            img.fill(capsule(p[0], p[1], q[0], q[1], s * 0.014), solid(*INK))
        bolt = [at(0.33, 0.22), at(0.47, 0.08), at(0.43, 0.19), at(0.6, 0.04)]
        for p, q in zip(bolt, bolt[1:]):
            img.fill(capsule(p[0], p[1], q[0], q[1], s * 0.03), solid(255, 200, 70))


def warning_badge(img, cx, cy, r):
    """A red round badge with a white exclamation mark."""
    img.glow(circle(cx, cy, r), (0, 0, 0, 150), r * 0.25)
    img.fill(circle(cx, cy, r), vertical((236, 84, 66, 255), (170, 36, 30, 255), cy - r, cy + r))
    img.fill(stroke(circle(cx, cy, r - r * 0.06), r * 0.1), solid(255, 255, 255, 230))
    img.fill(capsule(cx, cy - r * 0.5, cx, cy + r * 0.12, r * 0.13), solid(*WHITE))
    img.fill(circle(cx, cy + r * 0.45, r * 0.13), solid(*WHITE))


def lamp_button(look):
    """The lamp switch, in its three looks: lit (a warm glowing rim and the beam), dark (a cold grey rim, no
    light) and broken (a red rim, a cracked torch and a warning badge)."""
    def draw(img):
        c = img.w / 2
        if look == "lit":
            img.glow(circle(c, c, c - 22), (255, 214, 102, 200), 20)
        rim = {"lit": WARM, "dark": (96, 104, 122), "broken": RED}[look]
        top, bottom = ((38, 46, 62), (18, 22, 30)) if look != "broken" else ((58, 30, 32), (26, 14, 16))
        disc_button(img, c, c, c - 14, top=top, bottom=bottom, rim=rim)
        flashlight_icon(img, c - img.w * 0.06, c + img.w * 0.06, img.w * 0.5, look, clip=circle(c, c, c - 24))
        if look == "broken":
            warning_badge(img, img.w * 0.74, img.w * 0.26, img.w * 0.13)
    return draw


def icon_skull(img):
    w = img.w
    c = w / 2
    skull = union(circle(c, w * 0.42, w * 0.34), rbox(c, w * 0.7, w * 0.2, w * 0.14, w * 0.05))
    holes = union(circle(c - w * 0.14, w * 0.45, w * 0.09), circle(c + w * 0.14, w * 0.45, w * 0.09),
                  polygon([(c, w * 0.55), (c - w * 0.05, w * 0.64), (c + w * 0.05, w * 0.64)]))
    img.glow(skull, (0, 0, 0, 160), w * 0.06)
    img.fill(subtract(skull, holes), solid(*WHITE))
    for dx in (-0.08, 0.0, 0.08):
        img.fill(rbox(c + dx * w, w * 0.78, w * 0.012, w * 0.06, 0), solid(60, 60, 60))


def icon_clock(img):
    w = img.w
    c = w / 2
    face = circle(c, c, w * 0.4)
    img.glow(face, (0, 0, 0, 160), w * 0.06)
    img.fill(face, solid(255, 255, 255, 40))
    img.fill(stroke(face, w * 0.08), solid(*WHITE))
    img.fill(capsule(c, c, c, c - w * 0.26, w * 0.045), solid(*WHITE))
    img.fill(capsule(c, c, c + w * 0.18, c + w * 0.06, w * 0.045), solid(*WARM))
    img.fill(circle(c, c, w * 0.06), solid(*WHITE))


def turn_arrow(direction):
    """The arrow painted on the ground at a level point: up the screen, then bending left (1) or right (-1).
    White with a dark outline; the content tints it yellow."""
    def draw(img):
        w = img.w
        c = w / 2
        r = w * 0.26
        cx = c - direction * r * 0.0
        shaft = union(capsule(cx + direction * r, w * 0.86, cx + direction * r, w * 0.5, w * 0.07),
                      arc(cx, w * 0.5, r, w * 0.14, 0 if direction > 0 else 90, 90 if direction > 0 else 180))
        tip_x = cx - direction * w * 0.12
        head = polygon([(tip_x - direction * w * 0.16, w * 0.24), (tip_x + direction * w * 0.04, w * 0.08),
                        (tip_x + direction * w * 0.04, w * 0.40)])
        shape = union(shaft, head)
        img.fill(inset(shape, -w * 0.035), solid(*INK, 220))
        img.fill(shape, solid(*WHITE))
    return draw


# --- the lamp's masks and the radar ----------------------------------------------------------------------

def mask_beam(img):
    """The lit cone, as the lamp's mask transform lays the sprite over the level: the image spans the beam's
    volume, the lamp at the bottom centre, the far end (7 units out) at the top edge, the cone's edges
    running to the top corners. Opaque inside (the darkness is cut away), soft at the edges, fading over
    the last units of reach; every border pixel is clear, so edge-clamped sampling outside stays dark."""
    w, h = img.w, img.h
    for y in range(h):
        v = 1 - (y + 0.5) / h  # 0 at the lamp, 1 at the far end
        row = img.px[y]
        for x in range(w):
            u = abs((x + 0.5) / w * 2 - 1)  # 0 on the axis, 1 at the sides
            if v <= 0:
                continue
            across = u / max(v, 1e-6)  # 1 on the cone's edge
            edge = min(1.0, max(0.0, (1.0 - across) / 0.12))
            reach = min(1.0, max(0.0, (0.97 - v) / 0.2))
            start = min(1.0, v / 0.02)
            a = edge * reach * start
            if x in (0, w - 1) or y in (0, h - 1):
                a = 0
            row[x] = (255, 255, 255, int(255 * a + 0.5))


def mask_off(img):
    """The dark lamp's mask (drawn uninverted): opaque everywhere, so the whole overlay stays dark."""
    for y in range(img.h):
        img.px[y] = [(255, 255, 255, 255)] * img.w


def mask_radar(img):
    """The radar's reveal: a disc, opaque at the middle and fading to clear at its rim (and the borders)."""
    c = img.w / 2
    img.fill(circle(c, c, c * 0.94), radial((255, 255, 255, 255), (255, 255, 255, 0), c, c, c * 0.94))


def radar_sweep(img):
    """The radar's sweep, turned by the game: a bright leading edge pointing up, a fading trail behind it
    (anticlockwise), range rings and a rim. White; the content tints it green."""
    w = img.w
    c = w / 2
    R = c * 0.96
    for y in range(w):
        row = img.px[y]
        for x in range(w):
            dx, dy = x + 0.5 - c, c - (y + 0.5)
            d = math.hypot(dx, dy)
            if d > R:
                continue
            ang = (math.degrees(math.atan2(dy, dx)) - 90) % 360  # 0 at the leading edge, growing behind it
            trail = max(0.0, 1 - ang / 110) ** 1.6 if ang < 110 else 0.0
            a = 200 * trail
            row[x] = (255, 255, 255, int(a))
    img.fill(capsule(c, c, c, c - R, 2.5), solid(255, 255, 255, 255))
    for k in (0.33, 0.66):
        img.fill(stroke(circle(c, c, R * k), 2), solid(255, 255, 255, 90))
    img.fill(stroke(circle(c, c, R - 2), 4), solid(255, 255, 255, 170))


SPRITES = {
    "button_green": Sprite(630, 165, wide_button((92, 196, 110), GREEN_DEEP, (170, 240, 180, 200)),
                           border=(48, 48, 48, 48)),
    "button_blue": Sprite(630, 165, wide_button((90, 145, 225), BLUE_DEEP, (170, 205, 255, 200)),
                          border=(48, 48, 48, 48)),
    "window_panel": Sprite(660, 820, window_panel, border=(56, 56, 56, 56)),
    "ability_card": Sprite(285, 360, ability_card, border=(36, 36, 36, 36)),
    "ability_card_glow": Sprite(303, 378, ability_card_glow, border=(50, 50, 50, 50)),
    "tutorial_frame": Sprite(240, 240, tutorial_frame, border=(60, 60, 60, 60)),
    "tutorial_frame_round": Sprite(300, 300, tutorial_frame_round),
    "battery_frame": Sprite(375, 66, battery_frame, border=(20, 20, 20, 20)),
    "battery_fill": Sprite(363, 54, battery_fill),
    "bar_frame": Sprite(560, 36, bar_frame, border=(18, 16, 18, 16)),
    "bar_fill": Sprite(220, 32, bar_fill, border=(16, 14, 16, 14)),
    "button_repair": Sprite(570, 300, button_repair, border=(60, 60, 60, 60)),
    "button_pause": Sprite(126, 126, button_pause),
    "button_rotate_left": Sprite(315, 315, lambda img: rotate_arrow(img, 1)),
    "button_rotate_right": Sprite(315, 315, lambda img: rotate_arrow(img, -1)),
    "lamp_on": Sprite(285, 285, lamp_button("lit")),
    "lamp_off": Sprite(285, 285, lamp_button("dark")),
    "lamp_broken": Sprite(285, 285, lamp_button("broken")),
    "icon_skull": Sprite(88, 88, icon_skull),
    "icon_clock": Sprite(88, 88, icon_clock),
    "arrow_turn_left": Sprite(165, 165, turn_arrow(1)),
    "arrow_turn_right": Sprite(165, 165, turn_arrow(-1)),
    "mask_beam": Sprite(256, 256, mask_beam),
    "mask_off": Sprite(16, 16, mask_off),
    "mask_radar": Sprite(256, 256, mask_radar),
    "radar_sweep": Sprite(512, 512, radar_sweep),
}
