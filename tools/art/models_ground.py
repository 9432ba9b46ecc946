"""The ground of each level scene: a large terrain with uneven colour, and the way the player runs (street,
path or lot) laid along the scene's own level points, read from assets/scenes/<scene>.json. When a level
designer moves the points, `./dev art` lays the way again.

Ground colours are light; the scenes tint the ground very dark, so only the beam shows it properly.
"""
import json
import math
import os

from mesh import Mesh, ground_quad, mix, shade
from rand import Rand, fbm

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
MARGIN = 26.0  # beyond the outermost level point: more than the camera sees around a point
STEP = 2.5     # terrain grid spacing


def level_points(scene):
    """The scene's level points in order, as (x, z)."""
    with open(os.path.join(ASSETS, "scenes", scene + ".json")) as f:
        data = json.load(f)
    for obj in data["objects"]:
        if obj.get("name") == "LevelPoints":
            return [(c.get("position", [0, 0, 0])[0], c.get("position", [0, 0, 0])[2])
                    for c in obj.get("children", [])]
    return [(0.0, 0.0)]


def terrain(points, colour_at, seed):
    """A grid over the points' bounds plus the margin, each vertex coloured by colour_at(x, z, noise)."""
    xs, zs = [p[0] for p in points], [p[1] for p in points]
    x0, x1 = min(xs) - MARGIN, max(xs) + MARGIN
    z0, z1 = min(zs) - MARGIN, max(zs) + MARGIN
    nx, nz = int(math.ceil((x1 - x0) / STEP)), int(math.ceil((z1 - z0) / STEP))
    m = Mesh()
    col = {}
    for i in range(nx + 1):
        for j in range(nz + 1):
            x, z = x0 + i * STEP, z0 + j * STEP
            col[i, j] = colour_at(x, z, fbm(x * 0.08, z * 0.08, seed))
    for i in range(nx):
        for j in range(nz):
            xa, xb = x0 + i * STEP, x0 + (i + 1) * STEP
            za, zb = z0 + j * STEP, z0 + (j + 1) * STEP
            m.quad((xa, 0, za), (xa, 0, zb), (xb, 0, zb), (xb, 0, za), None,
                   (col[i, j], col[i, j + 1], col[i + 1, j + 1], col[i + 1, j]))
    return m


def along(points, width, colour, y, extend=0.0, seed=0, variation=0.0, extend_start=None):
    """A band of the given width along the polyline through the points (square joins at the corners),
    reaching `extend` beyond the last point and `extend_start` (default: `extend`) before the first."""
    m = Mesh()
    r = Rand(seed)
    half = width / 2
    for k in range(len(points) - 1):
        (ax, az), (bx, bz) = points[k], points[k + 1]
        dx, dz = bx - ax, bz - az
        length = math.hypot(dx, dz) or 1.0
        ux, uz = dx / length, dz / length
        e0 = (extend if extend_start is None else extend_start) if k == 0 else half
        e1 = extend if k == len(points) - 2 else half
        ax, az, bx, bz = ax - ux * e0, az - uz * e0, bx + ux * e1, bz + uz * e1
        px, pz = -uz * half, ux * half
        c = shade(colour, 1 + r.range(-variation, variation))
        quad = [(ax + px, y, az + pz), (bx + px, y, bz + pz), (bx - px, y, bz - pz), (ax - px, y, az - pz)]
        m.poly(quad, c)
    if len(points) == 1:
        x, z = points[0]
        m.merge(ground_quad(x - half, z - extend, x + half, z + extend, colour, y))
    return m.face_up()


def dashes(points, colour, y, dash=1.6, gap=1.6, width=0.14, extend=0.0, extend_start=0.0):
    """A dashed line along the polyline."""
    m = Mesh()
    for k in range(len(points) - 1):
        (ax, az), (bx, bz) = points[k], points[k + 1]
        length = math.hypot(bx - ax, bz - az) or 1.0
        ux, uz = (bx - ax) / length, (bz - az) / length
        start = -extend_start if k == 0 else 4.0
        stop = length + (extend if k == len(points) - 2 else -4.0)
        t = start
        while t + dash <= stop:
            p0 = (ax + ux * t, az + uz * t)
            p1 = (ax + ux * (t + dash), az + uz * (t + dash))
            m.merge(along([p0, p1], width, colour, y))
            t += dash + gap
    return m


def crack(r, x, z, length, colour, y, width=0.07, heading=None):
    """A crack in tarmac or concrete: a jagged line of short segments, with a branch off its middle."""
    m = Mesh()
    a = r.range(0, 2 * math.pi) if heading is None else heading
    pts = [(x, z)]
    n = max(3, int(length / 0.5))
    for i in range(n):
        a += r.range(-0.7, 0.7)
        px, pz = pts[-1]
        step = length / n
        pts.append((px + math.sin(a) * step, pz + math.cos(a) * step))
    for (ax, az), (bx, bz) in zip(pts, pts[1:]):
        m.merge(along([(ax, az), (bx, bz)], width * r.range(0.6, 1.2), colour, y))
    if n > 4 and length > 1.6:
        bx, bz = pts[n // 2]
        m.merge(crack(r, bx, bz, length * 0.4, colour, y, width * 0.7, a + r.range(0.8, 1.4)))
    return m


def blob(r, x, z, radius, colour, y, sides=7):
    """An irregular patch on the ground: clover in a lawn, bare earth, a puddle of oil."""
    pts = []
    for i in range(sides):
        a = 2 * math.pi * i / sides
        rr = radius * r.range(0.65, 1.15)
        pts.append((x + math.sin(a) * rr, y, z + math.cos(a) * rr))
    m = Mesh()
    m.poly(pts, colour)
    return m.face_up()


def scatter(r, n, area, make):
    """n things made by make(x, z) at random spots of area (x0, z0, x1, z1)."""
    m = Mesh()
    x0, z0, x1, z1 = area
    for _ in range(n):
        m.merge(make(r.range(x0, x1), r.range(z0, z1)))
    return m


def bounds_of(points, margin):
    xs, zs = [p[0] for p in points], [p[1] for p in points]
    return min(xs) - margin, min(zs) - margin, max(xs) + margin, max(zs) + margin


def along_the_way(r, points, offset_lo, offset_hi, extend=0.0):
    """A random spot beside the polyline through the points, offset_lo..offset_hi to either side."""
    k = r.below(max(1, len(points) - 1))
    (ax, az), (bx, bz) = points[k], points[min(k + 1, len(points) - 1)]
    length = math.hypot(bx - ax, bz - az) or 1.0
    ux, uz = (bx - ax) / length, (bz - az) / length
    t = r.range(-extend if k == 0 else 0, length + (extend if k == len(points) - 2 else 0))
    side = r.range(offset_lo, offset_hi) * (1 if r.uniform() < 0.5 else -1)
    return ax + ux * t - uz * side, az + uz * t + ux * side, math.atan2(ux, uz)


GRASS = (0.85, 1.0, 0.78)
DIRT = (1.0, 0.85, 0.7)
ASPHALT = (0.55, 0.55, 0.58)
CONCRETE = (0.9, 0.9, 0.88)
LINE = (1.0, 0.9, 0.55)


def ground_suburb():
    """Lawns, and the streets the player runs along with pavements either side and a dashed centre line."""
    pts = level_points("neighborhood")
    m = terrain(pts, lambda x, z, n: shade(mix(GRASS, DIRT, max(0, n - 0.55) * 2), 0.8 + 0.35 * n), 1)
    # The street starts just behind the first point, in front of the house there.
    m.merge(along(pts, 10.4, CONCRETE, 0.02, extend=16, extend_start=3.2, seed=2, variation=0.03))
    m.merge(along(pts, 7.0, ASPHALT, 0.03, extend=16, extend_start=2.0, seed=3, variation=0.04))
    m.merge(dashes(pts, LINE, 0.04, extend=15))
    r = Rand(4)
    for k in range(len(pts) - 1):  # a patched stretch of tarmac on every street
        (ax, az), (bx, bz) = pts[k], pts[k + 1]
        t = r.range(0.3, 0.7)
        x, z = ax + (bx - ax) * t, az + (bz - az) * t
        m.merge(ground_quad(x - 1.6, z - 1.2, x + 1.1, z + 1.4, shade(ASPHALT, 0.82), y=0.035))
    # The street's edge lines, and cracks across its tarmac and pavements.
    for side in (-3.05, 3.05):
        m.merge(offset_line(pts, side, 0.12, shade(CONCRETE, 0.95), 0.04, extend=15))
    crack_colour = shade(ASPHALT, 0.6)
    for _ in range(70):
        x, z, heading = along_the_way(r, pts, 0.0, 3.2, extend=14)
        m.merge(crack(r, x, z, r.range(0.8, 2.6), crack_colour, 0.05, heading=heading + r.range(-1.2, 1.2)))
    for _ in range(40):  # the pavement's cracked slabs
        x, z, heading = along_the_way(r, pts, 3.8, 5.0, extend=14)
        m.merge(crack(r, x, z, r.range(0.5, 1.2), shade(CONCRETE, 0.6), 0.03, width=0.05, heading=heading + 1.57))
    for k in range(len(pts) - 1):  # a manhole cover on every stretch
        (ax, az), (bx, bz) = pts[k], pts[k + 1]
        x, z = ax + (bx - ax) * 0.72, az + (bz - az) * 0.72
        m.merge(blob(Rand(50 + k), x + 1.5 * (bz - az) / 24, z - 1.5 * (bx - ax) / 24, 0.45, shade(ASPHALT, 0.6), 0.05,
                     sides=8))
    # The lawns: darker clover, dry patches, fallen leaves.
    area = bounds_of(pts, MARGIN - 2)
    lawn = Rand(5)
    m.merge(scatter(lawn, 90, area, lambda x, z: blob(lawn, x, z, lawn.range(0.6, 1.8),
                                                    shade(GRASS, lawn.range(0.72, 0.86)), 0.01)))
    m.merge(scatter(lawn, 50, area, lambda x, z: blob(lawn, x, z, lawn.range(0.4, 1.1),
                                                    shade(mix(GRASS, DIRT, 0.7), lawn.range(0.8, 1.0)), 0.01, sides=6)))
    return m


def offset_line(points, offset, width, colour, y, extend=0.0):
    """A painted line parallel to the polyline through the points, offset to its right (negative: left)."""
    m = Mesh()
    for k in range(len(points) - 1):
        (ax, az), (bx, bz) = points[k], points[k + 1]
        length = math.hypot(bx - ax, bz - az) or 1.0
        ux, uz = (bx - ax) / length, (bz - az) / length
        e0 = extend if k == 0 else 0.0
        e1 = extend if k == len(points) - 2 else 0.0
        p0 = (ax - ux * e0 + uz * offset, az - uz * e0 - ux * offset)
        p1 = (bx + ux * e1 + uz * offset, bz + uz * e1 - ux * offset)
        m.merge(along([p0, p1], width, colour, y))
    return m


def ground_cemetery():
    """Rough grass and bare earth, with a trodden dirt path between the graves along the level points."""
    pts = level_points("Cemetery")
    m = terrain(pts, lambda x, z, n: shade(mix(GRASS, DIRT, max(0, n - 0.45) * 1.6), 0.7 + 0.4 * n), 7)
    # From the gate (6 m behind the first point) on through the graves.
    m.merge(along(pts, 3.6, shade(DIRT, 0.95), 0.02, extend=14, extend_start=6.5, seed=8, variation=0.06))
    m.merge(along(pts, 2.6, shade(DIRT, 0.8), 0.03, extend=14, extend_start=6.5, seed=9, variation=0.06))
    # Gravel and flints trodden into the path, tufts and bare earth in the grass, moss-dark hollows.
    r = Rand(10)
    for _ in range(220):
        x, z, heading = along_the_way(r, pts, 0.0, 1.6, extend=12)
        s = r.range(0.05, 0.13)
        m.merge(blob(r, x, z, s, shade((0.95, 0.93, 0.88), r.range(0.7, 1.0)), 0.04, sides=4))
    area = bounds_of(pts, MARGIN - 2)
    m.merge(scatter(r, 110, area, lambda x, z: blob(r, x, z, r.range(0.5, 1.4), shade(GRASS, r.range(0.7, 0.85)),
                                                0.01)))
    m.merge(scatter(r, 60, area, lambda x, z: blob(r, x, z, r.range(0.3, 0.8),
                                               shade(mix(GRASS, DIRT, 0.6), r.range(0.9, 1.05)), 0.01, sides=6)))
    return m


def ground_backyard():
    """A mown backyard with a worn dirt track down the middle and stepping stones."""
    pts = level_points("Tutorial")
    m = terrain(pts, lambda x, z, n: shade(GRASS, 0.85 + 0.3 * n), 11)
    m.merge(along(pts, 2.8, DIRT, 0.02, extend=12, extend_start=4.5, seed=12, variation=0.05))
    r = Rand(13)
    for (ax, az), (bx, bz) in zip(pts, pts[1:]):
        for k in range(1, 10):
            t = k / 10
            x, z = ax + (bx - ax) * t + r.range(-0.3, 0.3), az + (bz - az) * t + r.range(-0.3, 0.3)
            m.merge(ground_quad(x - 0.35, z - 0.3, x + 0.35, z + 0.3, CONCRETE, y=0.03))
    return m


def ground_asphalt():
    """The gas station's forecourt: cracked tarmac with parking bays and oil stains, weeds at its edges."""
    pts = level_points("Old Gas Station")

    def colour(x, z, n):
        lot = abs(x) < 16 and -18 < z < 9
        return shade(ASPHALT, 0.8 + 0.3 * n) if lot else shade(mix(GRASS, DIRT, n), 0.75 + 0.3 * n)

    m = terrain(pts, colour, 17)
    m.merge(ground_quad(-16, -18, 16, 9, ASPHALT, y=0.02))
    for i in range(6):  # parking bays by the shop
        x = -15 + i * 2.6
        m.merge(ground_quad(x, -8.5, x + 0.12, -3.5, (1, 1, 1), y=0.03))
    r = Rand(18)
    for i in range(9):  # oil stains
        x, z = r.range(-12, 12), r.range(-14, 6)
        s = r.range(0.6, 1.4)
        m.merge(blob(r, x, z, s * 0.7, shade(ASPHALT, 0.85), 0.03))
    # Cracks across the lot with weeds in them, gravel where the tarmac ends.
    for _ in range(30):
        x, z = r.range(-15, 15), r.range(-17, 8)
        m.merge(crack(r, x, z, r.range(1.0, 3.0), shade(ASPHALT, 0.62), 0.04, width=0.05))
        if r.uniform() < 0.5:
            m.merge(blob(r, x, z, r.range(0.15, 0.35), shade(GRASS, 0.6), 0.05, sides=5))
    for _ in range(260):
        x, z = r.range(-19, 19), r.range(-21, 12)
        if abs(x) < 15.6 and -17.6 < z < 8.6:
            continue
        m.merge(blob(r, x, z, r.range(0.06, 0.16), shade((0.95, 0.92, 0.86), r.range(0.6, 0.95)), 0.01, sides=4))
    m.merge(ground_quad(-15.9, 8.6, 15.9, 9.0, shade(CONCRETE, 0.8), y=0.03))  # the kerb by the road
    return m


MODELS = {
    "ground_suburb": ground_suburb,
    "ground_cemetery": ground_cemetery,
    "ground_backyard": ground_backyard,
    "ground_asphalt": ground_asphalt,
}
