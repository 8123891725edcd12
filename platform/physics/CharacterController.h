#pragma once
// CharacterController: an upright capsule moved by code, not by forces. It slides along walls,
// climbs steps up to `stepOffset`, walks slopes up to `slopeLimit` and stands on the ground;
// bodies bump into it and trigger volumes sense it like any collider.

#include "platform/physics/Collider.h"

namespace platform {

/// Which sides of the capsule touched something during a move (flags).
enum class MoveContacts : int { None = 0, Sides = 1, Above = 2, Below = 4 };
inline constexpr bool HasFlag(MoveContacts set, MoveContacts flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

class CharacterController : public Collider {
public:
    /// [> 0]
    float radius = 0.5f;
    /// Full height, caps included. [>= 2 * radius]
    float height = 2;
    /// Steepest ground it walks up, in degrees. [0, 90]
    float slopeLimit = 45;
    /// Highest step it climbs without jumping. [>= 0] units
    float stepOffset = 0.3f;
    /// Gap kept between the capsule and what it touches. [> 0] units
    float skinWidth = 0.02f;

    /// Moves by `velocity` (its vertical part ignored) over this step's time, with gravity
    /// pulling; true when the capsule stands on ground afterwards.
    bool SimpleMove(const Vector3& velocity);
    /// Moves by `delta` world units, sliding along what it meets.
    MoveContacts Move(const Vector3& delta);
    /// Stood on ground at the end of the last move.
    bool isGrounded() const { return grounded_; }
    /// Speed of the last move, units per second.
    Vector3 velocity() const { return velocity_; }
    /// What the last move touched.
    MoveContacts lastContacts() const { return lastContacts_; }

    ColliderShape LocalShape() const override;
    Vector4 ShapeParameters() const override { return {radius, height, 0, 0}; }

private:
    friend struct physics_detail::Access;
    bool grounded_ = false;
    float fallSpeed_ = 0;
    Vector3 velocity_{0};
    MoveContacts lastContacts_ = MoveContacts::None;
};

}  // namespace platform
