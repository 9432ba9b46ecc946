// Quaternion operations behind math.h.
#include "platform/math.h"

namespace nb {

// Builds, blends, applies and takes apart rotations held as quaternions. AngleAxis makes the
// single-axis turns that Euler multiplies together, and EulerAngles undoes that product through
// rotation matrix terms. LookRotation hands three perpendicular axes to FromBasis, or falls back
// to FromToRotation when `up` gives no sideways axis. Euler and both blends end in Normalized,
// because rotating a vector assumes a unit quaternion.
Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 a = axis.Normalized();
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // z first, then x, then y: q = qy * qx * qz.
    Quaternion qx = AngleAxis(xDeg, {1, 0, 0});
    Quaternion qy = AngleAxis(yDeg, {0, 1, 0});
    Quaternion qz = AngleAxis(zDeg, {0, 0, 1});
    return (qy * qx * qz).Normalized();
}

Quaternion Quaternion::Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    // A length near zero holds no direction to keep, and dividing by it would give infinities or
    // NaN.
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = q v q*, expanded.
    Vector3 u{x, y, z};
    // A 90 degree turn about y takes (0, 0, 1) to t = (1.414, 0, 0) and the result (1, 0, 0).
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

static Quaternion FromBasis(Vector3 xa, Vector3 ya, Vector3 za) {
    // Columns of the rotation matrix are the basis vectors.
    float m00 = xa.x, m01 = ya.x, m02 = za.x;
    float m10 = xa.y, m11 = ya.y, m12 = za.y;
    float m20 = xa.z, m21 = ya.z, m22 = za.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by four times a component that is well away from zero. A half turn about
    // y has trace -1 and m11 = 1, so s = 4 and q = (0, 1, 0, 0).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

static Quaternion FromToRotation(Vector3 from, Vector3 to) {
    Vector3 f = from.Normalized(), t = to.Normalized();
    float d = Vector3::Dot(f, t);
    if (d >= 1.0f - 1e-6f) return Quaternion::Identity();
    // Opposite directions have a vanishing cross product, so a perpendicular axis is picked; the
    // second try covers f lying along x.
    if (d <= -1.0f + 1e-6f) {
        Vector3 axis = Vector3::Cross({1, 0, 0}, f);
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross({0, 1, 0}, f);
        return Quaternion::AngleAxis(180, axis);
    }
    Vector3 c = Vector3::Cross(f, t);
    // At 90 degrees c has length 1 and w is 1, which normalises to the sine and cosine of 45
    // degrees.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 z = forward.Normalized();
    // Normalized returns exact zero for a tiny vector, so comparing with 0 is enough.
    if (z.SqrMagnitude() == 0) return Identity();
    Vector3 xa = Vector3::Cross(up, z);
    if (xa.SqrMagnitude() < 1e-10f) return FromToRotation({0, 0, 1}, z);  // looking along `up`
    xa = xa.Normalized();
    Vector3 ya = Vector3::Cross(z, xa);
    return FromBasis(xa, ya, z);
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = mathf::Clamp01(t);
    // b and -b are the same rotation; the flip makes the blend take the shorter way round.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}
        .Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = mathf::Clamp01(t);
    float d = Dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // The division by sin(theta) below loses precision as theta nears 0, where the linear blend is
    // almost identical.
    if (d > 0.9995f) return Lerp(a, b, t);
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as equal, and the cap keeps rounding from pushing acos
    // outside its domain.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative such as -1e-6 rounds to exactly 360, which must become 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vector3 Quaternion::EulerAngles() const {
    Quaternion q = Normalized();
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float sx = mathf::Clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    // Near 90 degrees of pitch, the terms used here all shrink towards zero and their angles
    // become noise.
    if (std::fabs(sx) < 0.9999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {  // gimbal lock: fold roll into yaw
        // Only the combined turn is left to read: Euler(90, 50, 20) comes back as about (90, 30,
        // 0).
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {Wrap360(ex * kRad2Deg), Wrap360(ey * kRad2Deg), Wrap360(ez * kRad2Deg)};
}

}  // namespace nb
