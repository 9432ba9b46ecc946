"""Low-poly mesh building for the game's models: primitives with per-vertex colours, transforms, and the OBJ
writer (v x y z r g b; triangles; no normals, no materials).

Coordinates are the engine's: metres, +Y up, +X right, +Z forward. Faces are wound so that
cross(b - a, c - a) points out of the solid; the renderer's flat normals follow from that.
"""
import math

from rand import Rand


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def shade(color, k):
    """The colour scaled by k, each channel kept in [0, 1]."""
    return tuple(max(0.0, min(1.0, c * k)) for c in color)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Mesh:
    """Triangles with a colour per vertex. Vertices with the same position and colour are shared."""

    def __init__(self):
        self.verts = []  # (x, y, z, r, g, b)
        self.index = {}
        self.tris = []

    # --- raw building -------------------------------------------------------------------------------
    def vertex(self, p, c):
        key = (round(p[0], 3), round(p[1], 3), round(p[2], 3), round(c[0], 3), round(c[1], 3), round(c[2], 3))
        i = self.index.get(key)
        if i is None:
            i = len(self.verts)
            self.verts.append(key)
            self.index[key] = i
        return i

    def tri(self, a, b, c, color, colors=None):
        """One triangle; `colors` gives each corner its own colour."""
        ca, cb, cc = colors if colors else (color, color, color)
        ia, ib, ic = self.vertex(a, ca), self.vertex(b, cb), self.vertex(c, cc)
        if len({ia, ib, ic}) == 3:
            self.tris.append((ia, ib, ic))

    def quad(self, a, b, c, d, color, colors=None):
        """A quad a-b-c-d (wound like a triangle: cross(b - a, d - a) is its outside)."""
        if colors:
            self.tri(a, b, c, color, (colors[0], colors[1], colors[2]))
            self.tri(a, c, d, color, (colors[0], colors[2], colors[3]))
        else:
            self.tri(a, b, c, color)
            self.tri(a, c, d, color)

    def poly(self, points, color):
        """A convex polygon as a fan (points wound like a quad's)."""
        for i in range(1, len(points) - 1):
            self.tri(points[0], points[i], points[i + 1], color)

    def merge(self, other):
        for t in other.tris:
            vs = [other.verts[i] for i in t]
            self.tri(vs[0][:3], vs[1][:3], vs[2][:3], None, tuple(v[3:] for v in vs))
        return self

    # --- transforms (in place; return self so calls chain) -----------------------------------------
    def _map(self, f):
        old_verts, old_tris = self.verts, self.tris
        self.verts, self.index, self.tris = [], {}, []
        for t in old_tris:
            vs = [old_verts[i] for i in t]
            ps = [f(v[:3]) for v in vs]
            self.tri(ps[0], ps[1], ps[2], None, tuple(v[3:] for v in vs))
        return self

    def translate(self, dx, dy, dz):
        return self._map(lambda p: (p[0] + dx, p[1] + dy, p[2] + dz))

    def scale(self, sx, sy=None, sz=None):
        sy = sx if sy is None else sy
        sz = sx if sz is None else sz
        mirrored = sx * sy * sz < 0
        self._map(lambda p: (p[0] * sx, p[1] * sy, p[2] * sz))
        if mirrored:  # a mirror turns faces inside out: wind them back
            self.tris = [(a, c, b) for a, b, c in self.tris]
        return self

    def rotate_y(self, deg):
        """Turns about +Y like the engine does: positive angles turn +Z towards +X."""
        c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
        return self._map(lambda p: (p[0] * c + p[2] * s, p[1], -p[0] * s + p[2] * c))

    def rotate_x(self, deg):
        """Positive angles turn +Y towards +Z (a forward pitch of the top)."""
        c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
        return self._map(lambda p: (p[0], p[1] * c - p[2] * s, p[1] * s + p[2] * c))

    def rotate_z(self, deg):
        """Positive angles turn +X towards +Y."""
        c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
        return self._map(lambda p: (p[0] * c - p[1] * s, p[0] * s + p[1] * c, p[2]))

    def recolor(self, f):
        """Replaces each vertex colour with f(position, colour)."""
        old_verts, old_tris = self.verts, self.tris
        self.verts, self.index, self.tris = [], {}, []
        for t in old_tris:
            vs = [old_verts[i] for i in t]
            self.tri(vs[0][:3], vs[1][:3], vs[2][:3], None, tuple(f(v[:3], v[3:]) for v in vs))
        return self

    def fix_outward(self):
        """Winds every triangle so its normal points away from the mesh's centre (for convex pieces)."""
        if not self.verts:
            return self
        n = len(self.verts)
        c = tuple(sum(v[i] for v in self.verts) / n for i in range(3))
        fixed = []
        for a, b, cc in self.tris:
            pa, pb, pc = (self.verts[i][:3] for i in (a, b, cc))
            nrm = _cross(_sub(pb, pa), _sub(pc, pa))
            mid = tuple((pa[i] + pb[i] + pc[i]) / 3 for i in range(3))
            fixed.append((a, b, cc) if _dot(nrm, _sub(mid, c)) >= 0 else (a, cc, b))
        self.tris = fixed
        return self

    def face_up(self):
        """Winds every triangle of a flat piece to face +Y."""
        fixed = []
        for a, b, c in self.tris:
            pa, pb, pc = (self.verts[i][:3] for i in (a, b, c))
            fixed.append((a, b, c) if _cross(_sub(pb, pa), _sub(pc, pa))[1] >= 0 else (a, c, b))
        self.tris = fixed
        return self

    def double_sided(self):
        """Adds a back face to every triangle (for thin flat things seen from both sides)."""
        self.tris = self.tris + [(a, c, b) for a, b, c in self.tris]
        return self

    def bounds(self):
        xs = [v[0] for v in self.verts]
        ys = [v[1] for v in self.verts]
        zs = [v[2] for v in self.verts]
        return (min(xs), min(ys), min(zs)), (max(xs), max(ys), max(zs))

    # --- output -------------------------------------------------------------------------------------
    def obj(self, name, decimals=3):
        f = "%%.%df" % decimals
        lines = ["# %s: nightbeam model, generated by tools/art (do not edit by hand)" % name,
                 "# %d vertices, %d triangles; v x y z r g b" % (len(self.verts), len(self.tris))]
        for v in self.verts:
            lines.append("v " + " ".join(_trim(f % x) for x in v[:3]) + " " +
                         " ".join(_trim("%.3f" % x) for x in v[3:]))
        for a, b, c in self.tris:
            lines.append("f %d %d %d" % (a + 1, b + 1, c + 1))
        return "\n".join(lines) + "\n"


def _trim(s):
    """'1.500' -> '1.5', '-0.000' -> '0': smaller files, same numbers."""
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# ---------------------------------------------------------------------------------------------------------
# Primitives. Each returns a new Mesh; sizes in metres. `top`/`side` shading makes faces read from above:
# tops keep the colour, sides are darker, bottoms darker still.

TOP, SIDE, BOTTOM = 1.0, 0.78, 0.55


def box(size, color, center=(0, 0, 0), shades=(TOP, SIDE, BOTTOM)):
    """An axis-aligned box; `center` is the centre of its bottom face."""
    sx, sy, sz = size[0] / 2, size[1], size[2] / 2
    cx, cy, cz = center
    p = [(cx + x, cy + y, cz + z) for x in (-sx, sx) for y in (0, sy) for z in (-sz, sz)]
    # p index: x*4 + y*2 + z over (-,+)
    m = Mesh()
    top, side, bottom = (shade(color, k) for k in shades)
    front = shade(color, shades[1] * 1.06)
    m.quad(p[2], p[3], p[7], p[6], top)          # +y
    m.quad(p[0], p[4], p[5], p[1], bottom)       # -y
    m.quad(p[1], p[5], p[7], p[3], front)        # +z
    m.quad(p[0], p[2], p[6], p[4], side)         # -z
    m.quad(p[4], p[6], p[7], p[5], side)         # +x
    m.quad(p[0], p[1], p[3], p[2], side)         # -x
    return m.fix_outward()


def prism(radius, height, sides, color, center=(0, 0, 0), top_radius=None, phase=0.0,
          shades=(TOP, SIDE, BOTTOM), caps=True):
    """A vertical n-sided prism (a cylinder when sides is large, a cone when top_radius is 0)."""
    tr = radius if top_radius is None else top_radius
    cx, cy, cz = center
    m = Mesh()
    ring = []
    for i in range(sides):
        a = phase + 2 * math.pi * i / sides
        ring.append((math.sin(a), math.cos(a)))
    top_c, side_c, bottom_c = (shade(color, k) for k in shades)
    for i in range(sides):
        (s0, c0), (s1, c1) = ring[i], ring[(i + 1) % sides]
        b0 = (cx + s0 * radius, cy, cz + c0 * radius)
        b1 = (cx + s1 * radius, cy, cz + c1 * radius)
        t0 = (cx + s0 * tr, cy + height, cz + c0 * tr)
        t1 = (cx + s1 * tr, cy + height, cz + c1 * tr)
        # Faces turned to the front (+z) a little lighter, so round things read as round.
        mid = (s0 + s1) / 2, (c0 + c1) / 2
        k = 0.9 + 0.12 * mid[1] + 0.04 * mid[0]
        col = shade(side_c, k)
        if tr > 1e-6:
            m.quad(b0, b1, t1, t0, col)
        else:
            m.tri(b0, b1, t0, col)
    if caps:
        if tr > 1e-6:
            m.poly([(cx + s * tr, cy + height, cz + c * tr) for s, c in ring], top_c)
        m.poly([(cx + s * radius, cy, cz + c * radius) for s, c in ring], bottom_c)
    return m.fix_outward()


def sphere(radius, color, center=(0, 0, 0), rings=4, sides=8, squash=1.0):
    """A low-poly ball (latitude rings); `center` is its middle; squash scales its height."""
    cx, cy, cz = center
    m = Mesh()
    pts = []
    for r in range(rings + 1):
        lat = math.pi * r / rings
        y = math.cos(lat) * radius * squash
        rr = math.sin(lat) * radius
        pts.append([(cx + math.sin(2 * math.pi * i / sides) * rr, cy + y,
                     cz + math.cos(2 * math.pi * i / sides) * rr) for i in range(sides)])
    for r in range(rings):
        k = 1.0 - 0.45 * (r / rings)  # lit from above
        col = shade(color, k)
        for i in range(sides):
            j = (i + 1) % sides
            a, b, c, d = pts[r][i], pts[r][j], pts[r + 1][j], pts[r + 1][i]
            if r == 0:
                m.tri(a, d, c, col)
            elif r == rings - 1:
                m.tri(a, d, b, col)
            else:
                m.quad(a, d, c, b, col)
    return m.fix_outward()


def _area(outline):
    return sum(outline[i][0] * outline[(i + 1) % len(outline)][1] - outline[(i + 1) % len(outline)][0] *
               outline[i][1] for i in range(len(outline))) / 2


def triangulate(outline):
    """Ear-clipping triangulation of a simple polygon given counter-clockwise; index triples."""
    idx = list(range(len(outline)))
    out = []

    def inside(p, a, b, c):
        def side(p1, p2, p3):
            return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
        d1, d2, d3 = side(p, a, b), side(p, b, c), side(p, c, a)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))

    guard = 0
    while len(idx) > 3 and guard < 10000:
        guard += 1
        for k in range(len(idx)):
            i0, i1, i2 = idx[k - 1], idx[k], idx[(k + 1) % len(idx)]
            a, b, c = outline[i0], outline[i1], outline[i2]
            if (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) <= 1e-12:
                continue  # reflex corner
            if any(inside(outline[j], a, b, c) for j in idx if j not in (i0, i1, i2)):
                continue
            out.append((i0, i1, i2))
            idx.pop(k)
            break
        else:
            break
    if len(idx) == 3:
        out.append(tuple(idx))
    return out


def extrude(outline, height, color, base=0.0, shades=(TOP, SIDE, BOTTOM), top=True, bottom=True):
    """A polygon outline in the ground plane [(x, z), ...] (either winding, convex or not) raised from
    `base` by `height`."""
    if _area(outline) < 0:
        outline = list(reversed(outline))
    m = Mesh()
    n = len(outline)
    top_c, side_c, bottom_c = (shade(color, k) for k in shades)
    for i in range(n):
        x0, z0 = outline[i]
        x1, z1 = outline[(i + 1) % n]
        m.quad((x0, base, z0), (x0, base + height, z0), (x1, base + height, z1), (x1, base, z1), side_c)
    # Counter-clockwise in (x, z) is clockwise seen from above in these coordinates: the top runs backwards.
    for a, b, c in triangulate(outline):
        pa, pb, pc = outline[a], outline[b], outline[c]
        if top:
            m.tri((pa[0], base + height, pa[1]), (pc[0], base + height, pc[1]), (pb[0], base + height, pb[1]),
                  top_c)
        if bottom:
            m.tri((pa[0], base, pa[1]), (pb[0], base, pb[1]), (pc[0], base, pc[1]), bottom_c)
    return m


def profile(points, width, color, axis="x", shades=(TOP, SIDE, BOTTOM)):
    """A side profile [(u, y), ...] extruded `width` across, centred: with axis "x" the profile lies in the
    z-y plane (u = z) and is extruded along x (a car seen from the side); with axis "z" it lies in the x-y
    plane (u = x) and is extruded along z (a roof's gable). Faces are lit by their direction."""
    m = extrude([(p[0], p[1]) for p in points], width, color, base=-width / 2, shades=(1, 1, 1))
    # The extrusion went up y with the outline in x-z: turn it so the outline stands in the wanted plane.
    if axis == "x":
        m._map(lambda p: (p[1], p[2], p[0]))
    else:
        m._map(lambda p: (p[0], p[2], -p[1]))
    return relight(m, color, shades)


def relight(m, color, shades=(TOP, SIDE, BOTTOM)):
    """Recolours every face of `m` by which way it faces: up, sideways, down (a cheap baked light)."""
    out = Mesh()
    for a, b, c in m.tris:
        pa, pb, pc = (m.verts[i][:3] for i in (a, b, c))
        n = _cross(_sub(pb, pa), _sub(pc, pa))
        ln = math.sqrt(_dot(n, n)) or 1.0
        ny = n[1] / ln
        k = shades[1] + (shades[0] - shades[1]) * max(0.0, ny) + (shades[2] - shades[1]) * max(0.0, -ny)
        k *= 1.0 + 0.06 * (n[2] / ln)
        out.tri(pa, pb, pc, shade(color, k))
    return out


def slab(p0, p1, width, thickness, color, up=(0, 1, 0)):
    """A flat bar from p0 to p1 (a plank, a pipe, a limb), `width` across and `thickness` along `up`."""
    d = _sub(p1, p0)
    length = math.sqrt(_dot(d, d))
    if length < 1e-6:
        return Mesh()
    axis = tuple(x / length for x in d)
    side = _cross(up, axis)
    sl = math.sqrt(_dot(side, side))
    if sl < 1e-6:
        side = _cross((1, 0, 0), axis)
        sl = math.sqrt(_dot(side, side))
    side = tuple(x / sl for x in side)
    upv = _cross(axis, side)
    w, t = width / 2, thickness / 2
    corners = []
    for p in (p0, p1):
        for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            corners.append(tuple(p[i] + side[i] * w * sx + upv[i] * t * sy for i in range(3)))
    m = Mesh()
    a, b = corners[:4], corners[4:]
    top, sidec, bottom = shade(color, TOP), shade(color, SIDE), shade(color, BOTTOM)
    faces = [((0, 1), sidec), ((1, 2), sidec), ((2, 3), top), ((3, 0), sidec)]
    for (i, j), col in faces:
        m.quad(a[i], a[j], b[j], b[i], col)
    m.poly([a[3], a[2], a[1], a[0]], bottom)
    m.poly([b[0], b[1], b[2], b[3]], sidec)
    m.fix_outward()
    return m




def ring(inner, outer, color, y=0.0, sides=24, height=0.0):
    """A flat annulus lying on the ground (both faces up when height is 0), or a low tube when raised."""
    m = Mesh()
    for i in range(sides):
        a0, a1 = 2 * math.pi * i / sides, 2 * math.pi * (i + 1) / sides
        p = lambda r, a, h: (math.sin(a) * r, y + h, math.cos(a) * r)
        m.quad(p(inner, a0, height), p(outer, a0, height), p(outer, a1, height), p(inner, a1, height), color)
        if height > 0:
            m.quad(p(outer, a0, 0), p(outer, a1, 0), p(outer, a1, height), p(outer, a0, height),
                   shade(color, SIDE))
            m.quad(p(inner, a0, 0), p(inner, a0, height), p(inner, a1, height), p(inner, a1, 0),
                   shade(color, SIDE * 0.9))
    return m


def ground_quad(x0, z0, x1, z1, color, y=0.0, colors=None):
    """A flat rectangle facing up."""
    m = Mesh()
    m.quad((x0, y, z0), (x0, y, z1), (x1, y, z1), (x1, y, z0), color, colors)
    return m


def jitter_colors(mesh, seed, amount):
    """Scatters each vertex colour's brightness a little, for a hand-painted, uneven look."""
    r = Rand(seed)
    cache = {}

    def f(p, c):
        key = (p, c)
        if key not in cache:
            cache[key] = shade(c, 1 + r.range(-amount, amount))
        return cache[key]

    return mesh.recolor(f)


def combine(*meshes):
    m = Mesh()
    for x in meshes:
        m.merge(x)
    return m
