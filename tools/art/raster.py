"""2D drawing for the sprites: shapes as signed distance functions (negative inside, in pixels), filled with
a colour or a gradient, antialiased from the distance, composited with straight alpha.

    img = Image(128, 128)
    img.fill(circle(64, 64, 40), solid(255, 214, 102))
    img.fill(stroke(circle(64, 64, 40), 4), solid(255, 255, 255, 200))
"""
import math

import png


class Image:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]  # rows of (r, g, b, a), 0..255

    def fill(self, sdf, paint, bbox=None, soft=1.0, opacity=1.0):
        """Paints where sdf < 0; `soft` widens the antialiased edge (pixels) for blurred shapes."""
        x0, y0, x1, y1 = bbox or sdf.bbox or (0, 0, self.w, self.h)
        pad = int(soft) + 2
        x0, y0 = max(0, int(x0) - pad), max(0, int(y0) - pad)
        x1, y1 = min(self.w, int(math.ceil(x1)) + pad), min(self.h, int(math.ceil(y1)) + pad)
        edge = soft * 0.5 + 0.5
        # Blocks of 8 x 8 pixels: a distance function changes by at most one per pixel, so one sample at a
        # block's centre tells whether the whole block is outside, wholly inside, or needs every pixel.
        B = 8
        reach = B * 0.7072 + edge + 0.5
        for by in range(y0, y1, B):
            for bx in range(x0, x1, B):
                ex, ey = min(bx + B, x1), min(by + B, y1)
                dc = sdf((bx + ex) / 2, (by + ey) / 2)
                if dc > reach:
                    continue
                inside = dc < -reach
                for y in range(by, ey):
                    row = self.px[y]
                    py = y + 0.5
                    for x in range(bx, ex):
                        if inside:
                            cover = 1.0
                        else:
                            d = sdf(x + 0.5, py)
                            if d >= edge:
                                continue
                            cover = 1.0 if d <= -edge else 0.5 - d / (soft + 1.0)
                        r, g, b, a = paint(x + 0.5, py)
                        sa = a / 255.0 * cover * opacity
                        if sa <= 0:
                            continue
                        dr, dg, db, da = row[x]
                        dA = da / 255.0
                        oa = sa + dA * (1 - sa)
                        k = dA * (1 - sa)
                        row[x] = (int((r * sa + dr * k) / oa + 0.5), int((g * sa + dg * k) / oa + 0.5),
                                  int((b * sa + db * k) / oa + 0.5), int(oa * 255 + 0.5))

    def glow(self, sdf, color, radius, strength=1.0):
        """A soft light (or shadow) spreading `radius` pixels out from the shape."""
        bb = sdf.bbox or (0, 0, self.w, self.h)
        grown = Shape(lambda x, y: sdf(x, y) - radius, (bb[0] - radius, bb[1] - radius, bb[2] + radius, bb[3] + radius))
        r, g, b, a = color

        def paint(x, y):
            d = max(0.0, sdf(x, y))
            k = max(0.0, 1 - d / radius) ** 2 * strength
            return (r, g, b, int(a * k))

        self.fill(grown, paint)

    def rows(self):
        out = []
        for row in self.px:
            line = bytearray()
            for p in row:
                line.extend(p)
            out.append(line)
        return out

    def save(self, path):
        png.write(path, self.w, self.h, self.rows())


class Shape:
    """A signed distance function with a bounding box (x0, y0, x1, y1) to limit the work."""

    def __init__(self, f, bbox):
        self.f, self.bbox = f, bbox

    def __call__(self, x, y):
        return self.f(x, y)


def _union_box(a, b):
    if a is None or b is None:
        return None
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


# --- shapes ----------------------------------------------------------------------------------------------

def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, rx, ry):
    def f(x, y):
        k = math.hypot((x - cx) / rx, (y - cy) / ry)
        return (k - 1) * min(rx, ry)
    return Shape(f, (cx - rx, cy - ry, cx + rx, cy + ry))


def rbox(cx, cy, hw, hh, r=0.0):
    """A rectangle centred at (cx, cy), half sizes hw, hh, corner radius r."""
    def f(x, y):
        qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return Shape(f, (cx - hw, cy - hh, cx + hw, cy + hh))


def capsule(ax, ay, bx, by, r):
    """A thick line with round ends."""
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy or 1e-9

    def f(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - r
    return Shape(f, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def polygon(points):
    """Any simple polygon (even-odd inside test)."""
    n = len(points)

    def f(x, y):
        d = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            ll = ex * ex + ey * ey or 1e-9
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / ll))
            d = min(d, math.hypot(x - ax - ex * t, y - ay - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey or 1e-9):
                inside = not inside
        return -d if inside else d
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return Shape(f, (min(xs), min(ys), max(xs), max(ys)))


def arc(cx, cy, r, width, a0, a1):
    """A ring segment of the given width from angle a0 to a1 (degrees, 0 = right, counter-clockwise on
    screen, i.e. towards -y), with round ends."""
    a0r, a1r = math.radians(a0), math.radians(a1)
    span = (a1r - a0r) % (2 * math.pi)
    e0 = (cx + math.cos(a0r) * r, cy - math.sin(a0r) * r)
    e1 = (cx + math.cos(a1r) * r, cy - math.sin(a1r) * r)

    def f(x, y):
        ang = (math.atan2(-(y - cy), x - cx) - a0r) % (2 * math.pi)
        if ang <= span:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        return min(math.hypot(x - e0[0], y - e0[1]), math.hypot(x - e1[0], y - e1[1])) - width / 2
    pad = r + width
    return Shape(f, (cx - pad, cy - pad, cx + pad, cy + pad))


def _box_distance(bb, x, y):
    if bb is None:
        return 0.0
    dx = max(bb[0] - x, 0.0, x - bb[2])
    dy = max(bb[1] - y, 0.0, y - bb[3])
    return math.hypot(dx, dy)


def union(*shapes):
    bb = shapes[0].bbox
    for s in shapes[1:]:
        bb = _union_box(bb, s.bbox)

    def f(x, y):
        # A part can only be nearer than its bounding box: parts whose box is farther than the best
        # distance so far are skipped (this is what keeps long unions, like the logo's strokes, quick).
        best = float("inf")
        for s in shapes:
            if _box_distance(s.bbox, x, y) >= best:
                continue
            best = min(best, s(x, y))
        return best
    return Shape(f, bb)


def subtract(a, b):
    return Shape(lambda x, y: max(a(x, y), -b(x, y)), a.bbox)


def intersect(a, b):
    return Shape(lambda x, y: max(a(x, y), b(x, y)), a.bbox)


def stroke(shape, width):
    """The outline of a shape, `width` pixels thick, centred on its edge."""
    bb = shape.bbox
    pad = width
    return Shape(lambda x, y: abs(shape(x, y)) - width / 2,
                 (bb[0] - pad, bb[1] - pad, bb[2] + pad, bb[3] + pad) if bb else None)


def inset(shape, by):
    """The shape shrunk by `by` pixels (grown when negative)."""
    bb = shape.bbox
    return Shape(lambda x, y: shape(x, y) + by,
                 (bb[0] - min(0, by), bb[1] - min(0, by), bb[2] + min(0, by), bb[3] + min(0, by)) if bb else None)


def transform(shape, dx=0.0, dy=0.0, angle=0.0, cx=0.0, cy=0.0):
    """The shape turned by `angle` degrees (counter-clockwise on screen) about (cx, cy), then moved."""
    a = math.radians(angle)
    c, s = math.cos(a), math.sin(a)

    def f(x, y):
        x, y = x - dx - cx, y - dy - cy
        return shape(cx + x * c - y * s, cy + x * s + y * c)
    return Shape(f, None)


# --- paints ------------------------------------------------------------------------------------------------

def solid(r, g, b, a=255):
    c = (r, g, b, a)
    return lambda x, y: c


def vertical(top, bottom, y0, y1):
    """A gradient from `top` at y0 to `bottom` at y1 (RGBA tuples)."""
    def f(x, y):
        t = max(0.0, min(1.0, (y - y0) / ((y1 - y0) or 1)))
        return tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(4))
    return f


def radial(inner, outer, cx, cy, r):
    def f(x, y):
        t = max(0.0, min(1.0, math.hypot(x - cx, y - cy) / r))
        return tuple(int(inner[i] + (outer[i] - inner[i]) * t) for i in range(4))
    return f


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)
