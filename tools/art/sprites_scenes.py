"""Pictures: the game's logo, the window icon, and the world pictures of the world selection
("LocationIcons/" + the world's WorldIcon)."""
from raster import (arc, capsule, circle, ellipse, inset, polygon, radial, rbox, solid, stroke, subtract, union,
                    vertical)
from rand import Rand
from sprites_common import INK, WHITE, Sprite

# A bold stroke alphabet for the logo: strokes in a unit box (x right, y down), each a polyline or an arc.
GLYPHS = {
    "N": [[(0, 1), (0, 0), (1, 1), (1, 0)]],
    "I": [[(0.5, 0), (0.5, 1)]],
    "G": [("arc", 0.5, 0.5, 0.5, 40, 330), [(1, 0.62), (1, 1)], [(0.6, 0.62), (1, 0.62)]],
    "H": [[(0, 0), (0, 1)], [(1, 0), (1, 1)], [(0, 0.5), (1, 0.5)]],
    "T": [[(0, 0), (1, 0)], [(0.5, 0), (0.5, 1)]],
    "B": [[(0, 0), (0, 1), (0.62, 1)], [(0, 0), (0.55, 0)], [(0, 0.48), (0.6, 0.48)],
          ("arc", 0.55, 0.24, 0.24, -90, 90), ("arc", 0.62, 0.74, 0.26, -90, 90)],
    "E": [[(1, 0), (0, 0), (0, 1), (1, 1)], [(0, 0.5), (0.8, 0.5)]],
    "A": [[(0, 1), (0.5, 0), (1, 1)], [(0.22, 0.62), (0.78, 0.62)]],
    "M": [[(0, 1), (0, 0), (0.5, 0.55), (1, 0), (1, 1)]],
}
WIDTH = {"I": 0.0, "M": 1.15, "G": 1.0}


def text_shape(text, x, y, height, thickness, spacing=0.34):
    """The union of the glyph strokes of `text` with its top-left corner at (x, y)."""
    parts = []
    for ch in text:
        w = WIDTH.get(ch, 0.82) * height
        for s in GLYPHS[ch]:
            if s[0] == "arc":
                _, cx, cy, r, a0, a1 = s
                parts.append(arc(x + cx * w if w else x, y + cy * height, r * height, thickness, a0, a1))
            else:
                for (ax, ay), (bx, by) in zip(s, s[1:]):
                    parts.append(capsule(x + ax * w, y + ay * height, x + bx * w, y + by * height, thickness / 2))
        x += w + spacing * height
    return union(*parts)


def text_width(text, height, spacing=0.34):
    return sum(WIDTH.get(ch, 0.82) * height for ch in text) + spacing * height * (len(text) - 1)


def logo(img):
    """NIGHTBEAM in warm capitals, a flashlight's beam sweeping across it from the lower left."""
    w, h = img.w, img.h
    apex = (w * 0.04, h * 0.96)
    beam = polygon([apex, (w * 1.02, h * 0.02), (w * 1.02, h * 0.62)])
    img.fill(beam, radial((255, 230, 150, 150), (255, 214, 102, 0), apex[0], apex[1], w * 1.05), soft=6)
    lh = min(h * 0.3, w * 0.88 / text_width("NIGHTBEAM", 1.0))
    th = lh * 0.25
    tw = text_width("NIGHTBEAM", lh)
    x0, y0 = (w - tw) / 2, h * 0.28
    word = text_shape("NIGHTBEAM", x0, y0, lh, th)
    img.glow(word, (0, 0, 0, 200), h * 0.06)
    img.fill(inset(word, -h * 0.012), solid(*INK))
    img.fill(word, vertical((255, 240, 190, 255), (240, 160, 50, 255), y0, y0 + lh))
    img.fill(rbox(w / 2, h * 0.74, tw / 2, h * 0.008, 2), solid(255, 214, 102, 160))
    # a pair of eyes in the dark under the title
    for dx in (-0.025, 0.025):
        img.glow(ellipse(w * (0.5 + dx), h * 0.86, h * 0.018, h * 0.01), (255, 60, 40, 200), h * 0.03)
        img.fill(ellipse(w * (0.5 + dx), h * 0.86, h * 0.014, h * 0.008), solid(255, 90, 60))


def app_icon(img):
    """The window icon, and the desktop's at every size: a torch's beam cutting the dark, a pair of eyes caught
    in it. The margins, the rim and the beam's soft edge keep their share of the picture at any size."""
    w = img.w
    px = w / 256
    img.fill(rbox(w / 2, w / 2, w / 2 - 4 * px, w / 2 - 4 * px, w * 0.2),
             vertical((24, 30, 44, 255), (6, 8, 12, 255), 0, w))
    apex = (w * 0.2, w * 0.86)
    beam = polygon([apex, (w * 0.62, w * 0.1), (w * 0.96, w * 0.46)])
    img.fill(intersect_box(beam, w), radial((255, 236, 160, 240), (255, 214, 102, 30), apex[0], apex[1], w * 0.85),
             soft=3 * px)
    for dx in (-0.07, 0.07):
        img.fill(ellipse(w * (0.66 + dx), w * 0.38, w * 0.045, w * 0.025), solid(200, 40, 30))
    img.fill(capsule(w * 0.1, w * 0.96, w * 0.22, w * 0.84, w * 0.06), solid(*WHITE))
    img.fill(stroke(rbox(w / 2, w / 2, w / 2 - 6 * px, w / 2 - 6 * px, w * 0.2), max(1.0, 4 * px)),
             solid(255, 214, 102, 200))


def intersect_box(shape, w):
    from raster import intersect
    return intersect(shape, rbox(w / 2, w / 2, w / 2 - 8, w / 2 - 8, w * 0.18))


def night_frame(img, sky_top, sky_bottom, seed):
    """The shared frame of the world pictures: a rounded night sky with stars and a moon."""
    w, h = img.w, img.h
    frame = rbox(w / 2, h / 2, w / 2 - 6, h / 2 - 6, 36)
    img.fill(frame, vertical(sky_top + (255,), sky_bottom + (255,), 0, h))
    r = Rand(seed)
    for i in range(40):
        x, y = r.range(20, w - 20), r.range(20, h * 0.5)
        img.fill(circle(x, y, r.range(0.6, 1.6)), solid(255, 255, 255, int(r.range(90, 220))))
    img.glow(circle(w * 0.76, h * 0.2, w * 0.07), (220, 230, 255, 120), w * 0.1)
    img.fill(subtract(circle(w * 0.76, h * 0.2, w * 0.07), circle(w * 0.8, h * 0.18, w * 0.06)),
             solid(235, 240, 255))
    return frame


def frame_rim(img, frame):
    img.fill(stroke(inset(frame, 2), 5), solid(255, 214, 102, 220))


def location_neighborhood(img):
    w, h = img.w, img.h
    frame = night_frame(img, (22, 30, 58), (60, 54, 80), 1)
    ground = h * 0.78
    houses = [(0.16, 0.6, 0.22, 0.5), (0.44, 0.55, 0.2, 0.46), (0.74, 0.62, 0.26, 0.56)]
    for cx, top, hw, roof in houses:
        x0, x1 = w * (cx - hw / 2), w * (cx + hw / 2)
        body = polygon([(x0, ground), (x0, h * top), (w * cx, h * (top - 0.14)), (x1, h * top), (x1, ground)])
        img.fill(body, solid(14, 16, 24))
        img.fill(rbox(w * cx, h * (top + 0.07), w * 0.025, h * 0.03, 2), solid(255, 200, 110))
    img.fill(capsule(w * 0.6, ground, w * 0.6, h * 0.42, w * 0.01), solid(20, 22, 30))
    img.glow(circle(w * 0.62, h * 0.42, w * 0.02), (255, 214, 102, 160), w * 0.08)
    img.fill(rbox(w / 2, (ground + h) / 2, w / 2, (h - ground) / 2, 0), solid(10, 12, 16))
    img.fill(polygon([(w * 0.42, h), (w * 0.58, h), (w * 0.52, ground), (w * 0.48, ground)]), solid(40, 40, 46))
    frame_rim(img, frame)
    clip_outside(img, frame)


def location_cemetery(img):
    w, h = img.w, img.h
    frame = night_frame(img, (18, 26, 40), (52, 64, 70), 2)
    ground = h * 0.8
    img.fill(rbox(w / 2, (ground + h) / 2, w / 2, (h - ground) / 2 + 2, 0), solid(10, 14, 14))
    # a dead tree on the left
    img.fill(capsule(w * 0.2, ground, w * 0.22, h * 0.5, w * 0.025), solid(12, 14, 18))
    for ax, ay, bx, by in ((0.22, 0.55, 0.1, 0.4), (0.22, 0.6, 0.34, 0.42), (0.17, 0.47, 0.12, 0.34),
                           (0.3, 0.47, 0.36, 0.36)):
        img.fill(capsule(w * ax, h * ay, w * bx, h * by, w * 0.01), solid(12, 14, 18))
    r = Rand(9)
    for i, x in enumerate((0.38, 0.52, 0.66, 0.8)):
        sh = r.range(0.1, 0.16)
        top = ground - h * sh
        if i % 2 == 0:
            stone = union(rbox(w * x, (top + ground) / 2 + h * 0.02, w * 0.045, (ground - top) / 2, 2),
                          circle(w * x, top + w * 0.045, w * 0.045))
        else:
            stone = union(rbox(w * x, (top + ground) / 2, w * 0.012, (ground - top) / 2, 1),
                          rbox(w * x, top + h * 0.04, w * 0.04, h * 0.01, 1))
        img.fill(stone, solid(70, 76, 84))
        img.fill(stroke(stone, 2), solid(20, 22, 26))
    img.fill(ellipse(w * 0.55, h * 0.86, w * 0.5, h * 0.035), solid(180, 200, 210, 40), soft=6)  # mist
    frame_rim(img, frame)
    clip_outside(img, frame)


def location_tutorial(img):
    w, h = img.w, img.h
    frame = night_frame(img, (26, 36, 60), (70, 70, 90), 3)
    ground = h * 0.78
    img.fill(rbox(w / 2, (ground + h) / 2, w / 2, (h - ground) / 2 + 2, 0), solid(14, 20, 14))
    shed = polygon([(w * 0.1, ground), (w * 0.1, h * 0.56), (w * 0.22, h * 0.46), (w * 0.34, h * 0.56),
                    (w * 0.34, ground)])
    img.fill(shed, solid(16, 16, 20))
    img.fill(rbox(w * 0.24, h * 0.7, w * 0.035, h * 0.08, 2), solid(30, 26, 24))
    for i in range(6):  # the fence
        x = w * (0.4 + i * 0.1)
        img.fill(rbox(x, ground - h * 0.06, w * 0.012, h * 0.07, 1), solid(18, 18, 22))
    img.fill(rbox(w * 0.65, ground - h * 0.09, w * 0.27, h * 0.008, 0), solid(18, 18, 22))
    # a target dummy caught in a torch beam
    beam = polygon([(w * 0.02, h * 0.98), (w * 0.9, h * 0.4), (w * 0.98, h * 0.75)])
    img.fill(beam, radial((255, 230, 150, 120), (255, 214, 102, 0), w * 0.02, h * 0.98, w * 1.0), soft=4)
    img.fill(capsule(w * 0.72, ground, w * 0.72, h * 0.5, w * 0.012), solid(60, 45, 30))
    img.fill(ellipse(w * 0.72, h * 0.6, w * 0.07, h * 0.09), solid(190, 160, 90))
    img.fill(stroke(circle(w * 0.72, h * 0.6, w * 0.04), w * 0.012), solid(200, 50, 40))
    img.fill(circle(w * 0.72, h * 0.6, w * 0.012), solid(200, 50, 40))
    frame_rim(img, frame)
    clip_outside(img, frame)


def location_coming_soon(img):
    """A world still to come: a road running off into fog, a sign with a question mark beside it. The
    content tints it grey."""
    w, h = img.w, img.h
    frame = night_frame(img, (24, 28, 40), (70, 74, 86), 4)
    ground = h * 0.72
    img.fill(rbox(w / 2, (ground + h) / 2, w / 2, (h - ground) / 2 + 2, 0), solid(16, 18, 22))
    img.fill(polygon([(w * 0.3, h), (w * 0.7, h), (w * 0.53, ground), (w * 0.47, ground)]), solid(44, 46, 52))
    for k in range(4):  # the centre line, shrinking into the distance
        y0 = h - (h - ground) * (k * 0.27)
        y1 = y0 - (h - ground) * 0.14
        hw = w * (0.012 - k * 0.0025)
        img.fill(polygon([(w / 2 - hw, y0), (w / 2 + hw, y0), (w / 2 + hw * 0.7, y1), (w / 2 - hw * 0.7, y1)]),
                 solid(220, 200, 120, 200))
    for y, a in ((0.7, 130), (0.64, 90), (0.58, 60)):  # fog banks over the far end
        img.fill(ellipse(w * 0.5, h * y, w * 0.55, h * 0.06), solid(190, 196, 206, a), soft=10)
    post = rbox(w * 0.76, h * 0.66, w * 0.012, h * 0.14, 1)
    board = rbox(w * 0.76, h * 0.46, w * 0.11, h * 0.09, 8)
    img.fill(post, solid(60, 50, 40))
    img.fill(board, solid(230, 190, 80))
    img.fill(stroke(board, 4), solid(*INK))
    mark = union(arc(w * 0.76, h * 0.435, w * 0.04, w * 0.022, -60, 180),
                 capsule(w * 0.78, h * 0.46, w * 0.76, h * 0.49, w * 0.011))
    img.fill(mark, solid(*INK))
    img.fill(circle(w * 0.76, h * 0.52, w * 0.014), solid(*INK))
    frame_rim(img, frame)
    clip_outside(img, frame)


def clip_outside(img, frame):
    """Clears what was painted outside the rounded frame."""
    for y in range(img.h):
        row = img.px[y]
        for x in range(img.w):
            if row[x][3] and frame(x + 0.5, y + 0.5) > 0.5:
                row[x] = (0, 0, 0, 0)


SPRITES = {
    "logo_nightbeam": Sprite(780, 450, logo),
    "app_icon": Sprite(256, 256, app_icon),
    "LocationIcons/neighborhood": Sprite(400, 400, location_neighborhood),
    "LocationIcons/cemetery": Sprite(400, 400, location_cemetery),
    "LocationIcons/tutorial": Sprite(400, 400, location_tutorial),
    "LocationIcons/coming_soon": Sprite(400, 400, location_coming_soon),
}

# The desktop's icon (share/icons/hicolor/<size>x<size>/apps/nightbeam.png), drawn afresh at each size so the
# small ones stay sharp instead of being scaled down from a large one.
ICON_SIZES = (48, 64, 128, 256, 512)
ICONS = {size: Sprite(size, size, app_icon) for size in ICON_SIZES}
