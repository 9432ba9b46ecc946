// Vectors, quaternions and colours for a y-up world whose forward is +z; angles in degrees unless named *Rad.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace nb {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = 0.017453292f;
inline constexpr float kRad2Deg = 57.29578f;

namespace mathf {
// Clamps t to [0, 1]; every interpolation factor in the game goes through this.
inline float Clamp01(float t) {
    return std::min(std::max(t, 0.0f), 1.0f);
}
inline float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
// Linear interpolation with the factor clamped to [0, 1].
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
// Moves current towards target by at most maxDelta, never past it.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// a + b held at the int limits instead of overflowing (stored balances must never wrap).
inline int AddSaturated(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}
}  // namespace mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    bool operator==(const Vector2&) const = default;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }

    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    // Exact component equality; see ApproxEqual for the engine's tolerant comparison.
    bool ExactlyEqual(Vector3 o) const { return x == o.x && y == o.y && z == o.z; }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    // Factor clamped to [0, 1].
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * mathf::Clamp01(t); }
    // Moves a towards b by at most maxDistance, never past it.
    static Vector3 MoveTowards(Vector3 a, Vector3 b, float maxDistance) {
        Vector3 d = b - a;
        float m = d.Magnitude();
        if (m <= maxDistance || m == 0.0f) return b;
        return a + d / m * maxDistance;
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};
inline Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

// The engine's vector equality: points closer than 1e-5 (squared distance below 1e-10) are equal.
inline bool operator==(Vector3 a, Vector3 b) {
    return (a - b).SqrMagnitude() < 1e-10f;
}
inline bool operator!=(Vector3 a, Vector3 b) {
    return !(a == b);
}

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
    // Rotation of `degrees` about `axis` (normalised here).
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation from Euler angles in degrees, applied z, then x, then y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    // Normalised linear interpolation, factor clamped to [0, 1].
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations.
    static float Angle(Quaternion a, Quaternion b);

    Quaternion Normalized() const;
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
    // Euler angles in degrees, each in [0, 360).
    Vector3 EulerAngles() const;

    Quaternion operator*(Quaternion o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vector3 operator*(Vector3 v) const;
    bool operator==(const Quaternion& o) const { return Dot(*this, o) > 0.999999f; }
};

// A curve through keys (time, value), linear between keys and flat beyond the first and last.
struct Curve {
    std::vector<Vector2> keys;  // sorted by time (x)
    float Evaluate(float t) const {
        if (keys.empty()) return 0;
        if (t <= keys.front().x) return keys.front().y;
        if (t >= keys.back().x) return keys.back().y;
        for (std::size_t i = 1; i < keys.size(); ++i)
            if (t <= keys[i].x) {
                const Vector2 a = keys[i - 1], b = keys[i];
                float span = b.x - a.x;
                return span > 0 ? a.y + (b.y - a.y) * (t - a.x) / span : b.y;
            }
        return keys.back().y;
    }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color Black(float alpha = 1) { return {0, 0, 0, alpha}; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    bool operator==(const Color&) const = default;
};

}  // namespace nb
