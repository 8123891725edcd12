#pragma once
// Colliders: the shapes that bodies push with and trigger volumes sense with. A collider without
// a rigid body on its object or a parent is static and follows its object's transform.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <cstdint>
#include <vector>

namespace platform {

class RigidBody;
class SceneObject;
class Transform;

namespace physics_detail {
struct ColliderState;
struct Access;
}  // namespace physics_detail

/// Which way a capsule's length runs in its object's own axes.
enum class CapsuleAxis { X = 0, Y = 1, Z = 2 };

/// A collider's shape in world space, as of now (scale applied).
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    /// Centre of the shape in world space.
    Vector3 center{0};
    /// World rotation of the shape (a box's axes).
    Quaternion rotation{1, 0, 0, 0};
    /// Box: half of its world size along its own axes.
    Vector3 halfExtents{0};
    /// Sphere and capsule radius in world units. [>= 0]
    float radius = 0;
    /// Capsule: ends of its inner segment (the sphere centres); a sphere has both at `center`.
    Vector3 segmentA{0}, segmentB{0};
    /// Capsule, in an object-space shape only: the axis (0 x, 1 y, 2 z) and half the full length.
    int axis = 1;
    float halfHeight = 0;
    /// World-aligned bounds.
    Vector3 boundsMin{0}, boundsMax{0};
};

/// One point of a solid contact.
struct ContactPoint {
    Vector3 point{0};
    /// Unit normal pointing from the other collider toward this one.
    Vector3 normal{0, 1, 0};
    /// Negative while the shapes overlap, in world units.
    float separation = 0;
};

/// What a component hears when a solid contact of its object begins.
struct Collision {
    /// The other collider; valid during the call.
    Collider* collider = nullptr;
    /// The other collider's rigid body, or nullptr when it is static.
    RigidBody* rigidBody = nullptr;
    std::vector<ContactPoint> contacts;
    /// Velocity of the other side relative to this one, in units per second.
    Vector3 relativeVelocity{0};

    SceneObject& sceneObject() const;
    Transform& transform() const;
};

/// Base of the box, sphere and capsule colliders and of the character controller.
class Collider : public Component {
public:
    /// A trigger volume reports overlaps and never pushes anything.
    bool isTrigger = false;
    /// Centre of the shape in the object's own space (scaled with the object).
    Vector3 center{0};

    /// The rigid body that moves this collider (on its object or the nearest parent), or nullptr.
    RigidBody* attachedRigidbody() const;
    /// No rigid body moves it: it stays where its transform puts it.
    bool isStatic() const { return attachedRigidbody() == nullptr; }
    /// Its shape in world space, from the transform as it is now.
    ColliderShape worldShape() const;
    /// Taking part in the simulation (enabled, on an active object).
    bool inSimulation() const { return state_ != nullptr; }
    /// Order of creation among colliders, the key that keeps contact reports stable. [> 0]
    std::uint32_t serial() const { return serial_; }

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    /// The shape in the object's own space before scale; each kind of collider fills it.
    virtual ColliderShape LocalShape() const = 0;
    /// What the shape parameters are now, to see edits made at run time.
    virtual Vector4 ShapeParameters() const = 0;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;
    void ReportBadShape() const;

    physics_detail::ColliderState* state_ = nullptr;
    std::uint32_t serial_ = 0;
    bool shapeChecked_ = false;
};

class BoxCollider : public Collider {
public:
    /// Full size along the object's own axes, before scale. [>= 0]
    Vector3 size{1, 1, 1};
    ColliderShape LocalShape() const override;
    Vector4 ShapeParameters() const override { return {size, 0}; }
};

class SphereCollider : public Collider {
public:
    /// [>= 0], scaled by the object's largest scale.
    float radius = 0.5f;
    ColliderShape LocalShape() const override;
    Vector4 ShapeParameters() const override { return {radius, 0, 0, 0}; }
};

class CapsuleCollider : public Collider {
public:
    /// [>= 0]
    float radius = 0.5f;
    /// Full length from end to end, both rounded caps included. [>= 2 * radius for a true capsule]
    float height = 2;
    CapsuleAxis direction = CapsuleAxis::Y;
    ColliderShape LocalShape() const override;
    Vector4 ShapeParameters() const override { return {radius, height, static_cast<float>(direction), 0}; }
};

/// Applies the object's scale and placement to a shape given in the object's own space.
ColliderShape ToWorldShape(const ColliderShape& local, const Vector3& position, const Quaternion& rotation,
                           const Vector3& scale);

}  // namespace platform

PLATFORM_ENUM(platform::CapsuleAxis, {"X", 0}, {"Y", 1}, {"Z", 2});
