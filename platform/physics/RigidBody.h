#pragma once
// RigidBody: makes its object (and the colliders on it and its children) move under physics.
// Settings are plain fields; edits take effect at the next physics step (or at once for a
// force, a velocity or a move, which read them first).

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

namespace physics_detail {
struct BodyState;
struct Access;
}  // namespace physics_detail

/// How AddForce and AddTorque treat their vector.
enum class ForceKind {
    Force,           ///< newtons, over the next physics step
    Acceleration,    ///< units per second squared, over the next step, whatever the mass
    Impulse,         ///< a change of momentum now (divided by the mass)
    VelocityChange,  ///< a change of velocity now, whatever the mass
};

/// Axes a body may not move along or turn about (flags, combine with |).
enum class FreezeAxes : int {
    None = 0,
    PositionX = 1 << 1,
    PositionY = 1 << 2,
    PositionZ = 1 << 3,
    RotationX = 1 << 4,
    RotationY = 1 << 5,
    RotationZ = 1 << 6,
    Position = PositionX | PositionY | PositionZ,
    Rotation = RotationX | RotationY | RotationZ,
    All = Position | Rotation,
};
inline constexpr FreezeAxes operator|(FreezeAxes a, FreezeAxes b) {
    return static_cast<FreezeAxes>(static_cast<int>(a) | static_cast<int>(b));
}
inline constexpr bool HasFlag(FreezeAxes set, FreezeAxes flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

/// Whether the drawn pose is smoothed between physics steps.
enum class BodyInterpolation { None, Interpolate };

class RigidBody : public Component {
public:
    /// Kilograms. [> 0; smaller values count as 0.0001]
    float mass = 1;
    /// Slows the velocity by this fraction-rate per second. [>= 0]
    float drag = 0;
    /// Slows the spin by this fraction-rate per second. [>= 0]
    float angularDrag = 0.05f;
    bool useGravity = true;
    /// Moved only by its transform, MovePosition and MoveRotation; pushes dynamic bodies.
    bool isKinematic = false;
    /// With isKinematic: kept out of Bullet's world, so it pushes nothing and costs the solver
    /// nothing. Its colliders still sense and are sensed through the module's grid, still begin
    /// collisions with dynamic bodies they overlap (a hand touching a good), and what its joints
    /// hold rides on it as welded. Rays see it; the character controller's sweep does not.
    bool gridOnly = false;
    /// With isKinematic (in Bullet's world): begins collisions with the other kinematic bodies
    /// that have it too, where their layers collide. Neither pushes the other; both hear the
    /// begin (two carriers bumping while their agents walk them). Kinematic bodies without it
    /// never meet each other or static colliders.
    bool kinematicContacts = false;
    // (Such a body reports the velocity its transform moved with over the last step, or the one
    // last given to SetVelocity since.)
    BodyInterpolation interpolation = BodyInterpolation::None;
    FreezeAxes constraints = FreezeAxes::None;
    /// Solver passes for this body's joints (a joint runs the larger of its two bodies', at most
    /// PhysicsWorld::kMaxSolverIterations); contacts run the world's own count. [>= 1]
    int solverIterations = 6;

    /// Units per second.
    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    /// Radians per second about each world axis.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);
    /// Pushes the body (see ForceKind); frozen axes take none of it.
    void AddForce(const Vector3& v, ForceKind kind = ForceKind::Force);
    void AddTorque(const Vector3& v, ForceKind kind = ForceKind::Force);
    /// Kinematic bodies: where the next physics step takes the body (dynamic bodies: a teleport).
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    /// The body's pose in the simulation (its object's, before the first step).
    Vector3 position() const;
    Quaternion rotation() const;
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;
    physics_detail::BodyState* state_ = nullptr;
    // Values given before the body reached the simulation.
    Vector3 pendingVelocity_{0};
    Vector3 pendingAngularVelocity_{0};
};

}  // namespace platform

PLATFORM_ENUM(platform::ForceKind, {"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3});
PLATFORM_ENUM(platform::BodyInterpolation, {"None", 0}, {"Interpolate", 1});
PLATFORM_ENUM(platform::FreezeAxes, {"None", 0}, {"PositionX", 2}, {"PositionY", 4}, {"PositionZ", 8},
              {"RotationX", 16}, {"RotationY", 32}, {"RotationZ", 64}, {"Position", 14}, {"Rotation", 112},
              {"All", 126});
