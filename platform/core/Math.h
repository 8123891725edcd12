#pragma once
// Geometry of the game world: Y up, Z forward, X right; angles in degrees at the API,
// Euler angles applied Z first, then X, then Y (a yaw of +90 turns forward into right).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace platform {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

/// A colour with r, g, b, a in 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static Color Lerp(const Color& a, const Color& b, float t);
};

/// A half-line: origin and (normalised) direction.
struct Ray {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

namespace math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr Vector3 Zero() { return {0, 0, 0}; }
inline constexpr Vector3 One() { return {1, 1, 1}; }
inline constexpr Vector3 Up() { return {0, 1, 0}; }
inline constexpr Vector3 Down() { return {0, -1, 0}; }
inline constexpr Vector3 Forward() { return {0, 0, 1}; }
inline constexpr Vector3 Back() { return {0, 0, -1}; }
inline constexpr Vector3 Right() { return {1, 0, 0}; }
inline constexpr Vector3 Left() { return {-1, 0, 0}; }
inline Quaternion Identity() { return Quaternion(1, 0, 0, 0); }

/// Rotation from Euler angles in degrees (Z, then X, then Y).
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }
/// Euler angles in degrees of a rotation, each in [0, 360).
Vector3 EulerAngles(const Quaternion& q);
/// Rotation by `degrees` about `axis`.
Quaternion AngleAxis(float degrees, const Vector3& axis);
/// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Up());
/// Angle between two rotations in degrees [0, 180].
float Angle(const Quaternion& a, const Quaternion& b);
/// Unsigned angle between two vectors in degrees [0, 180].
float Angle(const Vector3& a, const Vector3& b);
/// Signed angle from `from` to `to` about `axis` in degrees (-180, 180].
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
/// Spherical interpolation, t clamped to 0..1.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
/// Turns `from` toward `to` by at most `maxDegrees`.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);

float Distance(const Vector3& a, const Vector3& b);
float Magnitude(const Vector3& v);
float SqrMagnitude(const Vector3& v);
/// The unit vector along v, or zero for a (near) zero vector.
Vector3 Normalized(const Vector3& v);
Vector2 Normalized(const Vector2& v);
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal);
float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
/// Where `v` lies between a and b, clamped to 0..1.
float InverseLerp(float a, float b, float v);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
float MoveTowards(float current, float target, float maxDelta);
/// Shortest difference between two angles in degrees (-180, 180].
float DeltaAngle(float current, float target);
bool Approximately(float a, float b);

}  // namespace math

std::string ToString(const Vector3& v);
std::string ToString(const Quaternion& q);
std::string ToString(const Color& c);

}  // namespace platform
