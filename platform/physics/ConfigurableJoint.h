#pragma once
// ConfigurableJoint: ties its own rigid body to another (or to the world) with each of the six
// motions locked, limited or free. Locked on all six it is a weld (a hand holding a good).

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {

class RigidBody;

namespace physics_detail {
struct JointState;
struct Access;
}  // namespace physics_detail

enum class JointMotion { Locked, Limited, Free };

class ConfigurableJoint : public Component {
public:
    /// The other body; empty ties the body to its place in the world.
    Ref<RigidBody> connectedBody;
    /// Where the joint sits, in the own body's object space (scaled with it).
    Vector3 anchor{0};
    JointMotion xMotion = JointMotion::Free;
    JointMotion yMotion = JointMotion::Free;
    JointMotion zMotion = JointMotion::Free;
    JointMotion angularXMotion = JointMotion::Free;
    JointMotion angularYMotion = JointMotion::Free;
    JointMotion angularZMotion = JointMotion::Free;
    /// Limited linear motions move at most this far either way. [>= 0] units
    float linearLimit = 0;
    /// Limited angular motions turn at most this far either way. [0, 180] degrees
    float angularXLimit = 0;
    float angularYLimit = 0;
    float angularZLimit = 0;

    /// Locks all six motions.
    void LockAll();
    /// The joint holds in the simulation (both bodies are there).
    bool isActive() const;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Access;
    physics_detail::JointState* state_ = nullptr;
};

}  // namespace platform

PLATFORM_ENUM(platform::JointMotion, {"Locked", 0}, {"Limited", 1}, {"Free", 2});
