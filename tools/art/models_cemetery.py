"""Models of world 2 (the cemetery) and the training world (the backyard): stones, ruins, a dead tree, the
shed, targets and the barn. Centred on the object's position, on the ground at y = 0, front towards +Z."""
import math

from mesh import Mesh, box, combine, extrude, ground_quad, prism, profile, shade, slab, sphere
from models_world import WOOD, place
from rand import Rand

STONE = (0.92, 0.92, 0.9)
IRON = (0.55, 0.55, 0.6)
EARTH = (0.55, 0.45, 0.38)
DARKNESS = (0.08, 0.08, 0.1)


def headstone(kind, seed):
    """One grave marker, round-topped, cross or obelisk, with a low mound in front of it."""
    r = Rand(seed)
    tone = shade(STONE, r.range(0.8, 1.05))
    if kind == 0:
        w, h = r.range(0.5, 0.7), r.range(0.7, 1.0)
        pts = [(-w / 2, 0), (w / 2, 0), (w / 2, h - w / 2)]
        for i in range(1, 6):
            a = math.pi * i / 6
            pts.append((math.cos(a) * w / 2, h - w / 2 + math.sin(a) * w / 2))
        pts.append((-w / 2, h - w / 2))
        m = profile(pts, 0.14, tone, axis="z")
    elif kind == 1:
        m = combine(box((0.14, 1.1, 0.12), tone), box((0.6, 0.13, 0.12), tone, center=(0, 0.7, 0)))
    else:
        m = combine(box((0.45, 0.25, 0.45), tone), prism(0.17, 1.2, 4, tone, center=(0, 0.25, 0),
                                                          top_radius=0.07, phase=math.pi / 4),
                    prism(0.09, 0.15, 4, tone, center=(0, 1.45, 0), top_radius=0.0, phase=math.pi / 4))
    m.rotate_z(r.range(-9, 9)).rotate_x(r.range(-7, 7))  # the ground has shifted under them
    m.merge(box((0.8, 0.12, 1.6), EARTH, center=(0, 0, 0.95)))  # the mound
    return m.rotate_y(r.range(-6, 6))


def grave_rows():
    """Rows of graves either side of a clear central path (x = 0), their stones facing the path's way."""
    m = Mesh()
    seed = 1
    for side in (-1, 1):
        for row in range(3):
            for col in range(3):
                x = side * (2.6 + col * 1.8)
                z = -4 + row * 3.4
                kind = (row * 3 + col + (side > 0)) % 3
                m.merge(headstone(kind, seed).translate(x, 0, z))
                seed += 1
    for z in (-5.5, 5.5):  # low kerbs at the ends of the rows
        for side in (-1, 1):
            m.merge(box((5.6, 0.2, 0.25), shade(STONE, 0.8), center=(side * 4.4, 0, z)))
    return m


def cemetery_gate():
    """The way in: two stone pillars, an iron gate with one wing swung open, low walls either side."""
    m = Mesh()
    for x in (-3.0, 3.0):
        m.merge(box((0.8, 2.8, 0.8), STONE, center=(x, 0, 0)))
        m.merge(prism(0.5, 0.35, 4, STONE, center=(x, 2.8, 0), top_radius=0.0, phase=math.pi / 4))
        m.merge(box((6.0, 1.1, 0.5), shade(STONE, 0.85), center=(x * 2.0, 0, 0)))
    wing = Mesh()
    for i in range(8):  # bars of the closed wing
        wing.merge(box((0.05, 2.2, 0.05), IRON, center=(0.15 + i * 0.34, 0, 0)))
    wing.merge(box((2.6, 0.08, 0.06), IRON, center=(1.3, 0.3, 0)))
    wing.merge(box((2.6, 0.08, 0.06), IRON, center=(1.3, 2.0, 0)))
    m.merge(combine(Mesh(), wing).translate(-2.6, 0, 0))
    m.merge(place(wing, (0.0, 0, 0), rot_y=-70).translate(0.2, 0, 0.1))  # the open wing
    for i in range(9):  # the iron arch
        a0, a1 = math.pi * i / 9, math.pi * (i + 1) / 9
        p0 = (-2.6 * math.cos(a0), 2.8 + 0.9 * math.sin(a0), 0)
        p1 = (-2.6 * math.cos(a1), 2.8 + 0.9 * math.sin(a1), 0)
        m.merge(slab(p0, p1, 0.07, 0.07, IRON))
    return m


def statue_angel():
    """A weeping angel on a plinth: robe, bowed head, wings swept back (the wings read from above)."""
    m = combine(box((1.1, 0.9, 1.1), STONE), box((1.3, 0.15, 1.3), shade(STONE, 0.85), center=(0, 0.9, 0)))
    m.merge(prism(0.42, 1.3, 8, STONE, center=(0, 1.05, 0), top_radius=0.18))
    m.merge(sphere(0.17, STONE, center=(0, 2.5, 0.08), rings=3, sides=7))
    m.merge(slab((0, 2.2, 0.1), (0, 1.9, 0.35), 0.4, 0.12, STONE))  # arms folded, head in the hands
    for side in (-1, 1):
        wing = extrude([(0, 0), (0.25, 0.1), (0.9, 0.9), (1.1, 1.6), (0.7, 1.3), (0.3, 0.7)], 0.08, STONE)
        # built flat in x-z; stand it up behind the shoulders, swept back and out
        wing.rotate_x(-90)
        if side < 0:
            wing.scale(-1, 1, 1)
        m.merge(wing.rotate_y(30 * side).translate(side * 0.12, 1.7, -0.15))
    return m


def chapel_ruin():
    """The roofless shell of a chapel, long along z: broken walls of uneven height, an empty window, rubble
    and two roof beams that held."""
    r = Rand(21)
    wall = (0.9, 0.85, 0.78)
    m = Mesh()
    w, length, t = 8.0, 12.0, 0.6

    def broken_run(p0, p1, seed):
        rr = Rand(seed)
        run = Mesh()
        n = 6
        for i in range(n):
            a = [p0[k] + (p1[k] - p0[k]) * i / n for k in range(2)]
            b = [p0[k] + (p1[k] - p0[k]) * (i + 1) / n for k in range(2)]
            h = rr.range(1.2, 4.2) if i % 3 else rr.range(0.4, 1.0)
            cx, cz = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
            sx, sz = abs(b[0] - a[0]) or t, abs(b[1] - a[1]) or t
            run.merge(box((sx, h, sz), shade(wall, rr.range(0.85, 1.05)), center=(cx, 0, cz)))
        return run

    m.merge(broken_run((-w / 2, -length / 2), (-w / 2, length / 2), 1))
    m.merge(broken_run((w / 2, -length / 2), (w / 2, length / 2), 2))
    m.merge(broken_run((-w / 2, -length / 2), (w / 2, -length / 2), 3))
    for x in (-w / 2 + 1.2, w / 2 - 1.2):  # the front, each side of the doorway
        m.merge(box((2.4, 5.0, t), wall, center=(x, 0, length / 2)))
    m.merge(box((1.2, 1.2, t + 0.05), DARKNESS, center=(-w / 2 + 1.2, 2.8, length / 2)))  # empty window
    for z in (-2.0, 2.5):
        m.merge(slab((-w / 2, 4.0, z), (w / 2, 4.3, z + 0.4), 0.3, 0.3, shade(WOOD, 0.6)))
    for i in range(14):
        rock = box((r.range(0.3, 0.8), r.range(0.2, 0.5), r.range(0.3, 0.8)), shade(wall, 0.8))
        m.merge(place(rock, (r.range(-3.2, 3.2), 0, r.range(-5, 5)), rot_y=r.range(0, 90)))
    m.merge(ground_quad(-w / 2, -length / 2, w / 2, length / 2, (0.7, 0.65, 0.6), y=0.02))  # the old floor
    return m


def crypt_open():
    """A small stone crypt, its door slab pushed aside and dark steps going down inside."""
    m = box((3.0, 2.4, 4.0), STONE)
    m.merge(profile([(-1.8, 0), (1.8, 0), (0, 1.0)], 4.4, shade(STONE, 0.9), axis="z").translate(0, 2.4, 0))
    m.merge(box((1.2, 1.9, 0.1), DARKNESS, center=(0, 0, 2.0)))           # the open doorway
    for i in range(3):
        m.merge(box((1.3, 0.12, 0.35), shade(STONE, 0.7 - 0.15 * i), center=(0, -0.12 * i, 2.2 - 0.3 * i)))
    m.merge(place(box((1.2, 0.15, 1.9), shade(STONE, 0.95)), (1.7, 0, 2.8), rot_y=25))  # the door slab
    m.merge(box((0.6, 0.4, 0.08), shade(STONE, 0.7), center=(0, 2.5, 2.22)))           # name plate
    return m


def tree_dead_large():
    """A big dead tree: a thick crooked trunk and bare branches spreading wide."""
    bark = (0.85, 0.75, 0.65)
    r = Rand(31)
    m = prism(0.5, 3.6, 7, bark, top_radius=0.28)
    for i in range(6):
        a = 2 * math.pi * i / 6 + r.range(-0.3, 0.3)
        start = (0, 2.6 + 0.3 * i % 1.0, 0)
        mid = (math.sin(a) * 1.8, 4.2 + r.range(-0.3, 0.5), math.cos(a) * 1.8)
        tip = (math.sin(a) * 3.6, 5.0 + r.range(-0.5, 1.0), math.cos(a) * 3.6)
        m.merge(slab(start, mid, 0.28, 0.24, bark))
        m.merge(slab(mid, tip, 0.15, 0.13, bark))
        twig = (mid[0] + math.sin(a + 1.1) * 1.2, mid[1] + 1.2, mid[2] + math.cos(a + 1.1) * 1.2)
        m.merge(slab(mid, twig, 0.1, 0.09, bark))
    for i in range(5):  # roots over the ground
        a = 2 * math.pi * i / 5 + 0.4
        m.merge(slab((0, 0.25, 0), (math.sin(a) * 1.4, 0.0, math.cos(a) * 1.4), 0.25, 0.18, bark))
    return m


def mausoleum():
    """A family mausoleum: steps, four columns under a pediment, a bronze door."""
    m = combine(box((6.4, 0.3, 7.0), shade(STONE, 0.85)), box((6.0, 0.3, 6.6), shade(STONE, 0.9), center=(0, 0.3, 0)))
    m.merge(box((5.0, 3.2, 4.6), STONE, center=(0, 0.6, -0.8)))
    for x in (-2.1, -0.75, 0.75, 2.1):
        m.merge(prism(0.25, 3.0, 8, STONE, center=(x, 0.6, 2.2)))
    m.merge(box((5.6, 0.4, 6.2), STONE, center=(0, 3.6, -0.3)))
    m.merge(profile([(-2.9, 0), (2.9, 0), (0, 1.2)], 6.3, shade(STONE, 0.95), axis="z").translate(0, 4.0, -0.3))
    m.merge(box((1.4, 2.3, 0.1), (0.55, 0.5, 0.35), center=(0, 0.6, 1.52)))
    return m


# --- the training world --------------------------------------------------------------------------------------

def shed_wooden():
    """A small garden shed with a pitched roof, plank walls and a door."""
    m = box((3.0, 2.3, 2.4), WOOD)
    for i in range(7):  # planks
        m.merge(box((0.04, 2.3, 2.42), shade(WOOD, 0.75), center=(-1.5 + i * 0.5, 0, 0)))
    m.merge(profile([(-1.45, 0), (1.45, 0), (0, 1.0)], 3.4, (0.6, 0.55, 0.5), axis="x").translate(0, 2.3, 0))
    m.merge(box((0.9, 1.9, 0.06), shade(WOOD, 0.6), center=(0.4, 0, 1.22)))
    m.merge(box((0.7, 0.7, 0.7), shade(WOOD, 0.9), center=(-1.9, 0, 0.6)))  # a crate by the wall
    return m


def training_dummies():
    """Three straw dummies on posts with painted targets, set in a row to practise on."""
    straw = (1.0, 0.92, 0.65)
    m = Mesh()
    for i, x in enumerate((-2.2, 0.0, 2.2)):
        d = box((0.12, 1.9, 0.12), shade(WOOD, 0.8))
        d.merge(box((1.0, 0.1, 0.1), shade(WOOD, 0.8), center=(0, 1.45, 0)))
        d.merge(prism(0.26, 0.7, 7, straw, center=(0, 0.85, 0), top_radius=0.22))
        d.merge(sphere(0.17, straw, center=(0, 1.75, 0), rings=3, sides=7))
        for k, rad in enumerate((0.2, 0.13, 0.06)):
            disc = prism(rad, 0.02, 10, (1.0, 0.35, 0.3) if k % 2 == 0 else (1, 1, 1))
            d.merge(disc.rotate_x(90).translate(0, 1.15, 0.27 + 0.005 * k))
        m.merge(d.rotate_y(-10 + 10 * i).translate(x, 0, 0))
    return m


def barn_red():
    """A barn with a gambrel roof and a through aisle: both end doors stand open, so the way runs inside."""
    red = (1.0, 0.95, 0.92)
    trim = (1.0, 1.0, 1.0)
    w, length, h = 10.0, 12.0, 4.2
    m = Mesh()
    for x in (-w / 2, w / 2):
        m.merge(box((0.3, h, length), red, center=(x, 0, 0)))
    for z in (-length / 2, length / 2):
        for x in (-3.25, 3.25):
            m.merge(box((3.5, h, 0.3), red, center=(x, 0, z)))
        m.merge(box((3.0, h - 3.6, 0.3), red, center=(0, 3.6, z)))  # above the doorway
        m.merge(place(box((1.5, 3.5, 0.1), shade(red, 0.8)), (-2.3, 0, z + (0.9 if z > 0 else -0.9)), rot_y=60))
        m.merge(place(box((1.5, 3.5, 0.1), shade(red, 0.8)), (2.3, 0, z + (0.9 if z > 0 else -0.9)), rot_y=-60))
        for x in (-1.5, 1.5):
            m.merge(box((0.12, 3.6, 0.32), trim, center=(x, 0, z)))
    roof = [(-w / 2 - 0.4, 0), (w / 2 + 0.4, 0), (w / 2 - 1.2, 2.0), (2.0, 3.4), (-2.0, 3.4), (-w / 2 + 1.2, 2.0)]
    m.merge(profile(roof, length + 0.6, (0.55, 0.5, 0.5), axis="z").translate(0, h, 0))
    m.merge(ground_quad(-w / 2, -length / 2, w / 2, length / 2, (0.9, 0.8, 0.6), y=0.045))  # straw-strewn floor, over the path
    for i in range(5):
        bale = box((1.2, 0.6, 0.7), (1.0, 0.9, 0.6))
        m.merge(place(bale, (-3.8, 0.6 * (i // 3), -4 + 1.5 * (i % 3)), rot_y=5 * i))
    return m


MODELS = {
    "grave_rows": grave_rows,
    "cemetery_gate": cemetery_gate,
    "statue_angel": statue_angel,
    "chapel_ruin": chapel_ruin,
    "crypt_open": crypt_open,
    "tree_dead_large": tree_dead_large,
    "mausoleum": mausoleum,
    "shed_wooden": shed_wooden,
    "training_dummies": training_dummies,
    "barn_red": barn_red,
}
