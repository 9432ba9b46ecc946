// 4×4 matrices for drawing: column-major (as GL reads them), built from the engine's transforms and cameras.
#pragma once

#include <array>
#include <cmath>

#include "platform/math.h"

namespace nb::fe {

struct Mat4 {
    std::array<float, 16> m{};  // column-major: m[col * 4 + row]

    static Mat4 Identity() {
        Mat4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
    Vector3 TransformPoint(Vector3 p) const {
        return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
    }
    // The homogeneous image of a point: x, y, z, w.
    std::array<float, 4> Project(Vector3 p) const {
        std::array<float, 4> r{};
        for (int i = 0; i < 4; ++i) r[i] = at(i, 0) * p.x + at(i, 1) * p.y + at(i, 2) * p.z + at(i, 3);
        return r;
    }
    Vector3 TransformDirection(Vector3 d) const {
        return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z,
                at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
                at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
    }
};

// Translation × rotation × scale.
inline Mat4 TRS(Vector3 t, Quaternion q, Vector3 s) {
    Vector3 x = q * Vector3{1, 0, 0}, y = q * Vector3{0, 1, 0}, z = q * Vector3{0, 0, 1};
    Mat4 r = Mat4::Identity();
    r.at(0, 0) = x.x * s.x, r.at(1, 0) = x.y * s.x, r.at(2, 0) = x.z * s.x;
    r.at(0, 1) = y.x * s.y, r.at(1, 1) = y.y * s.y, r.at(2, 1) = y.z * s.y;
    r.at(0, 2) = z.x * s.z, r.at(1, 2) = z.y * s.z, r.at(2, 2) = z.z * s.z;
    r.at(0, 3) = t.x, r.at(1, 3) = t.y, r.at(2, 3) = t.z;
    return r;
}

// A camera's view: its right, up and forward become the view's x, y and -z (GL looks down -z), so what lies
// ahead of the camera (+z in the engine's frame) is in front of it on screen.
inline Mat4 ViewMatrix(Vector3 position, Quaternion rotation) {
    Vector3 r = rotation * Vector3{1, 0, 0}, u = rotation * Vector3{0, 1, 0}, f = rotation * Vector3{0, 0, 1};
    Mat4 v = Mat4::Identity();
    v.at(0, 0) = r.x, v.at(0, 1) = r.y, v.at(0, 2) = r.z, v.at(0, 3) = -Vector3::Dot(r, position);
    v.at(1, 0) = u.x, v.at(1, 1) = u.y, v.at(1, 2) = u.z, v.at(1, 3) = -Vector3::Dot(u, position);
    v.at(2, 0) = -f.x, v.at(2, 1) = -f.y, v.at(2, 2) = -f.z, v.at(2, 3) = Vector3::Dot(f, position);
    return v;
}

// GL's perspective projection; vertical field of view in degrees.
inline Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
    float f = 1.0f / std::tan(fovYDeg * kDeg2Rad / 2);
    Mat4 p;
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    p.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
    p.at(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
    p.at(3, 2) = -1;
    return p;
}

// GL's orthographic projection of the box [l, r] × [b, t] × [-n, -f].
inline Mat4 Ortho(float l, float r, float b, float t, float n, float f) {
    Mat4 p = Mat4::Identity();
    p.at(0, 0) = 2 / (r - l), p.at(0, 3) = -(r + l) / (r - l);
    p.at(1, 1) = 2 / (t - b), p.at(1, 3) = -(t + b) / (t - b);
    p.at(2, 2) = -2 / (f - n), p.at(2, 3) = -(f + n) / (f - n);
    return p;
}

}  // namespace nb::fe
