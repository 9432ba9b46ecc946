// GJK distance between two convex cores (point, upright segment, box, prism), in double precision.
//
// Every core is a polytope, so GJK ends in a few iterations with the exact distance; the only care needed
// is with flat simplices, which are reduced by looking at their faces instead of trusting a zero volume.
#include <cmath>

#include "platform/physics/shapes.h"

namespace nb::physics {

namespace {

struct V {
    double x = 0, y = 0, z = 0;
};
V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator-(V a) {
    return {-a.x, -a.y, -a.z};
}
V operator*(V a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V Of(Vector3 v) {
    return {v.x, v.y, v.z};
}

// The point of a core farthest along d.
V Support(const Shape& s, V d) {
    switch (s.kind) {
        case ShapeKind::Sphere:
            return Of(s.center);
        case ShapeKind::Capsule:
            return {s.center.x, d.y >= 0 ? s.y1 : s.y0, s.center.z};
        case ShapeKind::Box: {
            V p = Of(s.center);
            const double h[3] = {s.half.x, s.half.y, s.half.z};
            for (int i = 0; i < 3; ++i) {
                V a = Of(s.axis[i]);
                p = p + a * (Dot(a, d) >= 0 ? h[i] : -h[i]);
            }
            return p;
        }
        case ShapeKind::Prism: {
            std::size_t best = 0;
            double bestDot = -1e300;
            for (std::size_t i = 0; i < s.outline.size(); ++i) {
                double v = d.x * s.outline[i].x + d.z * s.outline[i].y;
                if (v > bestDot) bestDot = v, best = i;
            }
            Vector2 p = s.outline.empty() ? Vector2{} : s.outline[best];
            return {p.x, d.y >= 0 ? s.y1 : s.y0, p.y};
        }
    }
    return {};
}

// A simplex of up to four points of the Minkowski difference.
struct Simplex {
    V p[4];
    int n = 0;
};

// Closest point to the origin on segment ab; keeps in `out` the corners that span it.
V ClosestOnSegment(V a, V b, Simplex& out) {
    V ab = b - a;
    double len2 = Dot(ab, ab);
    double t = len2 > 0 ? -Dot(a, ab) / len2 : 0;
    if (t <= 0) {
        out.p[0] = a, out.n = 1;
        return a;
    }
    if (t >= 1) {
        out.p[0] = b, out.n = 1;
        return b;
    }
    out.p[0] = a, out.p[1] = b, out.n = 2;
    return a + ab * t;
}

// Closest point to the origin on triangle abc, by its Voronoi regions (Ericson, Real-Time Collision
// Detection 5.1.5).
V ClosestOnTriangle(V a, V b, V c, Simplex& out) {
    V ab = b - a, ac = c - a, ap = -a;
    double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) {
        out.p[0] = a, out.n = 1;
        return a;
    }
    V bp = -b;
    double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) {
        out.p[0] = b, out.n = 1;
        return b;
    }
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0 && d1 - d3 > 0) {
        out.p[0] = a, out.p[1] = b, out.n = 2;
        return a + ab * (d1 / (d1 - d3));
    }
    V cp = -c;
    double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) {
        out.p[0] = c, out.n = 1;
        return c;
    }
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0 && d2 - d6 > 0) {
        out.p[0] = a, out.p[1] = c, out.n = 2;
        return a + ac * (d2 / (d2 - d6));
    }
    double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0 && (d4 - d3) + (d5 - d6) > 0) {
        out.p[0] = b, out.p[1] = c, out.n = 2;
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    double sum = va + vb + vc;
    if (sum <= 1e-300) {
        // A flat (collinear) triangle: the nearest of its edges.
        const V ends[3][2] = {{a, b}, {a, c}, {b, c}};
        V best;
        double bestDist = 1e300;
        for (const auto& e : ends) {
            Simplex s;
            V q = ClosestOnSegment(e[0], e[1], s);
            if (Dot(q, q) < bestDist) bestDist = Dot(q, q), best = q, out = s;
        }
        return best;
    }
    double v = vb / sum, w = vc / sum;
    out.p[0] = a, out.p[1] = b, out.p[2] = c, out.n = 3;
    return a + ab * v + ac * w;
}

// Closest point to the origin on tetrahedron abcd; out.n == 4 when the origin is inside.
V ClosestOnTetrahedron(V a, V b, V c, V d, Simplex& out) {
    const V faces[4][4] = {{a, b, c, d}, {a, c, d, b}, {a, d, b, c}, {b, d, c, a}};
    double volume = std::fabs(Dot(d - a, Cross(b - a, c - a)));
    double scale = Dot(b - a, b - a) + Dot(c - a, c - a) + Dot(d - a, d - a);
    const bool flat = volume <= 1e-12 * scale * std::sqrt(scale);
    bool outsideAny = false;
    double best = 1e300;
    V bestPoint;
    for (const auto& f : faces) {
        V n = Cross(f[1] - f[0], f[2] - f[0]);
        double sideOrigin = Dot(-f[0], n), sideOther = Dot(f[3] - f[0], n);
        // A flat simplex has no inside to speak of: every face is a candidate.
        if (!flat && sideOrigin * sideOther >= 0) continue;
        outsideAny = true;
        Simplex s;
        V q = ClosestOnTriangle(f[0], f[1], f[2], s);
        if (Dot(q, q) < best) best = Dot(q, q), bestPoint = q, out = s;
    }
    if (!outsideAny) {
        out.p[0] = a, out.p[1] = b, out.p[2] = c, out.p[3] = d, out.n = 4;
        return {};
    }
    return bestPoint;
}

V Closest(Simplex& s) {
    Simplex out;
    V v;
    switch (s.n) {
        case 1:
            return s.p[0];
        case 2:
            v = ClosestOnSegment(s.p[0], s.p[1], out);
            break;
        case 3:
            v = ClosestOnTriangle(s.p[0], s.p[1], s.p[2], out);
            break;
        default:
            v = ClosestOnTetrahedron(s.p[0], s.p[1], s.p[2], s.p[3], out);
            break;
    }
    s = out;
    return v;
}

}  // namespace

double CoreDistanceGjk(const Shape& a, const Shape& b) {
    auto support = [&](V d) { return Support(a, d) - Support(b, -d); };
    V v = support({1, 0, 0});
    Simplex simplex;
    for (int iteration = 0; iteration < 64; ++iteration) {
        double vv = Dot(v, v);
        if (vv <= 1e-24) return 0;
        V w = support(-v);
        // No support point gets nearer than v: v is the closest point (to rounding).
        if (vv - Dot(v, w) <= 1e-12 * vv) break;
        bool repeated = false;
        for (int i = 0; i < simplex.n; ++i) {
            V e = simplex.p[i] - w;
            repeated |= Dot(e, e) <= 1e-24;
        }
        if (repeated) break;
        simplex.p[simplex.n++] = w;
        v = Closest(simplex);
        if (simplex.n == 4) return 0;  // the origin is inside: the cores overlap
    }
    return std::sqrt(Dot(v, v));
}

}  // namespace nb::physics
