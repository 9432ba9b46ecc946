"""A small software rasterizer to look at the models without the game: contact sheets of every model from
above and from the front, and a whole level scene seen through the game's camera with a flashlight beam.
Back faces are culled with the models' winding rule, so a face wound the wrong way shows as a hole."""
import math

import png


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _norm(a):
    m = math.sqrt(_dot(a, a)) or 1.0
    return (a[0] / m, a[1] / m, a[2] / m)


class Camera:
    """A view: position, forward, right and up axes; orthographic (`ortho` = half height in metres) or
    perspective (`fov` vertical degrees)."""

    def __init__(self, pos, forward, up, ortho=None, fov=60.0):
        self.pos = pos
        self.fwd = _norm(forward)
        self.right = _norm(_cross(up, self.fwd))
        self.up = _cross(self.fwd, self.right)
        self.ortho, self.fov = ortho, fov

    def project(self, p, w, h):
        d = _sub(p, self.pos)
        x, y, z = _dot(d, self.right), _dot(d, self.up), _dot(d, self.fwd)
        if self.ortho:
            s = h / (2 * self.ortho)
            return (w / 2 + x * s, h / 2 - y * s, -z)
        if z <= 0.05:
            return None
        f = h / (2 * math.tan(math.radians(self.fov) / 2))
        # 1/z interpolates linearly across the screen, so depth tests stay right on large triangles.
        return (w / 2 + x * f / z, h / 2 - y * f / z, 1.0 / z)


class Light:
    def __init__(self, ambient=0.35, sun=(0.4, -1.0, 0.6), sun_level=0.65, spot=None):
        self.ambient, self.sun, self.sun_level = ambient, _norm(sun), sun_level
        self.spot = spot  # (position, direction, half angle deg, range, intensity, colour)

    def at(self, p, n):
        level = self.ambient + self.sun_level * max(0.0, -_dot(n, self.sun))
        lit = (level, level, level)
        if self.spot:
            sp, sd, half, rng, inten, col = self.spot
            d = _sub(p, sp)
            dist = math.sqrt(_dot(d, d)) or 1e-6
            cosang = _dot(d, sd) / dist
            edge = math.cos(math.radians(half))
            if cosang > edge and dist < rng:
                soft = min(1.0, (cosang - edge) / 0.04)
                fall = (1 - dist / rng) ** 0.7
                facing = max(0.0, -_dot(n, (d[0] / dist, d[1] / dist, d[2] / dist)))
                k = inten * soft * fall * (0.3 + 0.7 * facing)
                lit = tuple(lit[i] + k * col[i] for i in range(3))
        return lit


class Canvas:
    def __init__(self, w, h, bg=(10, 10, 14)):
        self.w, self.h = w, h
        self.color = [list(bg) for _ in range(w * h)]
        self.depth = [-float("inf")] * (w * h)  # larger is nearer: 1/distance (perspective) or -distance

    def draw(self, mesh, cam, light, transform=None, tint=(1, 1, 1), cull=True):
        """Draws a mesh; `transform` maps model points to the world."""
        w, h = self.w, self.h
        world = [transform(v[:3]) if transform else v[:3] for v in mesh.verts]
        proj = [cam.project(p, w, h) for p in world]
        for a, b, c in mesh.tris:
            pa, pb, pc = world[a], world[b], world[c]
            n = _norm(_cross(_sub(pb, pa), _sub(pc, pa)))
            mid = ((pa[0] + pb[0] + pc[0]) / 3, (pa[1] + pb[1] + pc[1]) / 3, (pa[2] + pb[2] + pc[2]) / 3)
            view = cam.fwd if cam.ortho else _norm(_sub(mid, cam.pos))
            if cull and _dot(n, view) >= 0:
                continue
            qa, qb, qc = proj[a], proj[b], proj[c]
            if not (qa and qb and qc):
                continue
            lit = light.at(mid, n)
            cols = []
            for i in (a, b, c):
                v = mesh.verts[i]
                cols.append(tuple(min(255, int(255 * v[3 + k] * tint[k] * lit[k])) for k in range(3)))
            self._raster(qa, qb, qc, cols)

    def _raster(self, a, b, c, cols):
        w, h = self.w, self.h
        x0, x1 = max(0, int(min(a[0], b[0], c[0]))), min(w - 1, int(max(a[0], b[0], c[0])) + 1)
        y0, y1 = max(0, int(min(a[1], b[1], c[1]))), min(h - 1, int(max(a[1], b[1], c[1])) + 1)
        area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
        if abs(area) < 1e-9 or x0 > x1 or y0 > y1:
            return
        inv = 1.0 / area
        for y in range(y0, y1 + 1):
            py = y + 0.5
            row = y * w
            for x in range(x0, x1 + 1):
                px = x + 0.5
                w0 = ((b[0] - px) * (c[1] - py) - (b[1] - py) * (c[0] - px)) * inv
                w1 = ((c[0] - px) * (a[1] - py) - (c[1] - py) * (a[0] - px)) * inv
                w2 = 1 - w0 - w1
                if w0 < 0 or w1 < 0 or w2 < 0:
                    continue
                z = w0 * a[2] + w1 * b[2] + w2 * c[2]
                i = row + x
                if z > self.depth[i]:
                    self.depth[i] = z
                    self.color[i] = [int(w0 * cols[0][k] + w1 * cols[1][k] + w2 * cols[2][k]) for k in range(3)]

    def rows(self):
        out = []
        for y in range(self.h):
            r = bytearray()
            for x in range(self.w):
                r.extend(self.color[y * self.w + x])
            out.append(r)
        return out

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if 0 <= ox + x < self.w and 0 <= oy + y < self.h:
                    self.color[(oy + y) * self.w + ox + x] = other.color[y * other.w + x]


def model_views(mesh, size=180):
    """Top and front views of one model, side by side, fitted to its bounds."""
    (x0, y0, z0), (x1, y1, z1) = mesh.bounds()
    cx, cy, cz = (x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2
    ext = max(x1 - x0, y1 - y0, z1 - z0) * 0.58 + 0.05
    light = Light()
    top = Canvas(size, size)
    top.draw(mesh, Camera((cx, y1 + 10, cz), (0, -1, 0), (0, 0, 1), ortho=ext), light)
    front = Canvas(size, size)
    # From ahead and a little above, as the game's camera sees things at the screen's edge.
    eye = (cx + ext * 0.8, cy + ext * 1.2, z1 + ext * 3)
    front.draw(mesh, Camera(eye, _sub((cx, cy, cz), eye), (0, 1, 0), ortho=ext), light)
    sheet = Canvas(size * 2 + 4, size, bg=(40, 40, 48))
    sheet.blit(top, 0, 0)
    sheet.blit(front, size + 4, 0)
    return sheet


def contact_sheet(named_meshes, path, columns=4, size=160):
    """Every model's views in a grid, labelled by position in `named_meshes` (the caller prints the legend)."""
    cell_w, cell_h = size * 2 + 12, size + 8
    rows = (len(named_meshes) + columns - 1) // columns
    sheet = Canvas(cell_w * columns, cell_h * rows, bg=(24, 24, 30))
    for i, (name, mesh) in enumerate(named_meshes):
        v = model_views(mesh, size)
        sheet.blit(v, (i % columns) * cell_w + 4, (i // columns) * cell_h + 4)
    png.write(path, sheet.w, sheet.h, sheet.rows(), channels=3)


def euler_transform(position, rotation, scale=(1, 1, 1)):
    """The engine's transform of a point: scale, then rotation z, x, y (degrees), then position."""
    rx, ry, rz = (math.radians(a) for a in rotation)
    cx, sx = math.cos(rx), math.sin(rx)
    cy, sy = math.cos(ry), math.sin(ry)
    cz, sz = math.cos(rz), math.sin(rz)

    def f(p):
        x, y, z = p[0] * scale[0], p[1] * scale[1], p[2] * scale[2]
        x, y = x * cz - y * sz, x * sz + y * cz
        y, z = y * cx - z * sx, y * sx + z * cx
        x, z = x * cy + z * sy, -x * sy + z * cy
        return (x + position[0], y + position[1], z + position[2])

    return f


def compose(outer, inner):
    return lambda p: outer(inner(p))
