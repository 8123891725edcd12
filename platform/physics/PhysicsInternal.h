#pragma once
// What the physics components and the physics world share behind their public headers. Only the
// module's .cpp files include it (it brings in Bullet).

#include "platform/core/SceneObject.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/RigidBody.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::physics_detail {

struct BodyState;

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// Tags on Bullet objects' user index: what their user pointer is.
enum OwnerKind : int { kOwnerCollider = 1, kOwnerBody = 2 };

struct ColliderState {
    Collider* collider = nullptr;
    Ref<Collider> ref;
    std::uint32_t serial = 0;
    bool removed = false;          // out of the simulation; kept until its last contacts are reported
    std::uint64_t removedEpoch = 0;
    bool trigger = false;
    bool controller = false;

    // Attachment.
    Ref<RigidBody> attached;
    BodyState* body = nullptr;     // the built body whose shape holds this collider (solid only)
    Transform* parentSeen = nullptr;
    bool needsResolve = true;
    bool needsShape = true;

    // Cached settings, compared each step to see edits.
    int layer = 0;
    Vector4 params{0};
    Vector3 center{0};
    Vector3 scale{1};
    ColliderShape local;

    // Bullet: the shape in the object's scale; a static solid collider or a controller has its own
    // object in the world; a trigger's object stays outside it (rays only).
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    bool inBullet = false;
    std::uint32_t bulletVersion = 0;  // transform version the Bullet object was placed from
    bool needsReAdd = false;
    std::size_t slot = 0;             // index in the live list
    btTransform childLocal = btTransform::getIdentity();  // in its body's object space (compound child)
    int childIndex = -1;

    // World shape for triggers and queries.
    std::uint32_t shapeVersion = 0;
    ColliderShape world;
    std::uint32_t stamp = 0;
    int cellMin[3] = {0, 0, 0};
    int cellMax[3] = {0, 0, 0};
    bool large = false;
    int prevTriggerPairs = 0;

    std::uint32_t layerBit() const { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
};

struct BodyState {
    RigidBody* body = nullptr;
    Ref<RigidBody> ref;
    std::uint32_t serial = 0;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<ColliderState*> solids;     // in compound child order
    std::vector<ColliderState*> attachedAll;
    btTransform offset = btTransform::getIdentity();  // object pose * offset = body pose
    bool inWorld = false;
    bool needsShape = true;
    bool needsReAdd = false;

    // Applied settings.
    float mass = -1;
    bool kinematic = false;
    bool gravity = true;
    FreezeAxes constraints = FreezeAxes::None;
    float drag = -1, angularDrag = -1;
    std::uint32_t layerBits = 0, collideMask = 0;

    std::uint32_t writtenVersion = 0;
    std::size_t slot = 0;
    Transform* parentSeen = nullptr;
    int depth = 0;
    Vector3 stepStartVelocity{0};
};

struct JointState {
    ConfigurableJoint* joint = nullptr;
    Ref<ConfigurableJoint> ref;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    const btRigidBody* builtA = nullptr;
    const btRigidBody* builtB = nullptr;
    std::uint64_t signature = 0;
};

// The one door from the module's code to the components' simulation state.
struct Access {
    static ColliderState*& Of(Collider& c) { return c.state_; }
    static BodyState*& Of(RigidBody& b) { return b.state_; }
    static JointState*& Of(ConfigurableJoint& j) { return j.state_; }
    static Vector3& PendingVelocity(RigidBody& b) { return b.pendingVelocity_; }
    static Vector3& PendingAngularVelocity(RigidBody& b) { return b.pendingAngularVelocity_; }
    static bool& Grounded(CharacterController& c) { return c.grounded_; }
};

}  // namespace platform::physics_detail
