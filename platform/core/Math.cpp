/*
 * Vector, rotation and colour helpers on top of glm, free of shared state. Angles go in and out in
 * degrees and become radians just around the trigonometry. Rotations are built by AngleAxis, Euler
 * and LookRotation and taken apart again by EulerAngles, which must keep to the axis order Euler
 * uses. Several functions lean on Normalized giving a zero vector, not NaN, for a very short
 * input.
 */
#include "platform/core/Math.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace platform {

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace math {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis));
}

Quaternion Euler(const Vector3& d) {
    // Applied to a vector: Z first, then X, then Y.
    return AngleAxis(d.y, Up()) * AngleAxis(d.x, Right()) * AngleAxis(d.z, Forward());
}

// Brings an angle into 0 to 360, with 360 itself excluded: -90 gives 270 and 725 gives 5. Values a
// hair under 360 become 0, so rounding noise around zero does not show as a full turn.
static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 359.9999f) a = 0;
    return a;
}

// The angles may differ from those given to Euler while meaning the same rotation, since asin
// keeps x within 90 degrees of zero: (100, 0, 0) comes back as (80, 180, 180).
Vector3 EulerAngles(const Quaternion& qIn) {
    const Quaternion q = glm::normalize(qIn);
    const glm::mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
    // With R = Ry * Rx * Rz: R[1][2] (row 1, col 2) = -sin(x).
    const float m12 = m[2][1];
    float x, y, z;
    // Rounding can push the entry slightly past 1, where asin would return NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    x = std::asin(sx);
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put everything into y.
        y = std::atan2(-m[0][2], m[0][0]);
        // With x at about 90 degrees up or down, y and z turn about the same line, so z can be
        // fixed at 0.
        z = 0;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    Vector3 f = Normalized(forwardIn);
    if (SqrMagnitude(f) < 1e-12f) return Identity();
    Vector3 r = glm::cross(upIn, f);
    // Also taken when up is zero. The substitute axis is chosen by f.z so that it is never nearly
    // parallel to f.
    if (SqrMagnitude(r) < 1e-12f) {
        // Looking straight along up: pick any right.
        r = glm::cross(std::fabs(f.z) < 0.9f ? Forward() : Right(), f);
    }
    r = glm::normalize(r);
    // Up is worked out again because upIn need not be perpendicular to the view direction; the
    // matrix columns must be.
    const Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped; the result stays within 0 to 180.
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

float Angle(const Vector3& a, const Vector3& b) {
    const float denom = std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
    if (denom < 1e-15f) return 0;
    return std::acos(std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    const float unsignedAngle = Angle(from, to);
    // From (1, 0, 0) to (0, 1, 0) is +90 about (0, 0, 1) and -90 about (0, 0, -1). Parallel or
    // opposite vectors count as positive.
    const float sign = glm::dot(axis, glm::cross(from, to)) < 0 ? -1.0f : 1.0f;
    return unsignedAngle * sign;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    const float angle = Angle(from, to);
    // Returning the target here also keeps the division below away from zero.
    if (angle < 1e-4f) return to;
    // With 90 degrees to go and 30 allowed, t is one third; the cap at 1 prevents overshooting.
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
float Magnitude(const Vector3& v) { return glm::length(v); }
float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
Vector3 Normalized(const Vector3& v) {
    const float m = glm::length(v);
    return m > 1e-5f ? v / m : Vector3(0);
}
Vector2 Normalized(const Vector2& v) {
    const float m = glm::length(v);
    return m > 1e-5f ? v / m : Vector2(0);
}
Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    const float m = glm::length(v);
    return m > maxLength && m > 0 ? v * (maxLength / m) : v;
}
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    const Vector3 d = target - current;
    const float m = glm::length(d);
    // The zero test matters when maxDelta is negative, where d / m would otherwise be NaN.
    if (m <= maxDelta || m == 0) return target;
    return current + d / m * maxDelta;
}
// Dividing by the squared length lets the normal have any length: (3, 4, 0) with normal (0, 2, 0)
// gives 8 / 4 = 2, leaving (3, 0, 0).
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
    const float n2 = glm::dot(normal, normal);
    if (n2 < 1e-15f) return v;
    return v - normal * (glm::dot(v, normal) / n2);
}
float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The ends may be in falling order: from 10 to 0, the value 2.5 gives 0.75. Equal ends give 0.
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// Shortest signed turn, above -180 and up to 180: from 350 to 10, the raw -340 becomes 20.
float DeltaAngle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}
bool Approximately(float a, float b) {
    // The tolerance is 8e-6 up to magnitude 8 and grows with the larger value beyond that,
    // reaching 0.001 at 1000.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8);
}

}  // namespace math

std::string ToString(const Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }
std::string ToString(const Quaternion& q) {
    return fmt::format("({:.3f}, {:.3f}, {:.3f}, {:.3f})", q.x, q.y, q.z, q.w);
}
std::string ToString(const Color& c) {
    return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", c.r, c.g, c.b, c.a);
}

}  // namespace platform
