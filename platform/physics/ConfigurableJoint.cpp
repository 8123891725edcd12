/*
 * Holds a joint's settings and signs it in and out of the world's PhysicsWorld as it is enabled
 * and disabled; the constraint itself lives in the simulation record behind `state_`.
 */
#include "platform/physics/ConfigurableJoint.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

// Writes only the six motion settings; the limits keep their values, and no constraint is touched
// here.
void ConfigurableJoint::LockAll() {
    xMotion = yMotion = zMotion = JointMotion::Locked;
    angularXMotion = angularYMotion = angularZMotion = JointMotion::Locked;
}

// A record alone is not enough: it can exist while its constraint is still null.
bool ConfigurableJoint::isActive() const { return state_ && state_->constraint != nullptr; }

void ConfigurableJoint::OnEnabled() { world().Module<PhysicsWorld>().AddJoint(*this); }

// Looks the module up and skips the removal when the lookup gives null.
void ConfigurableJoint::OnDisabled() {
    if (auto* p = world().FindModule<PhysicsWorld>()) p->RemoveJoint(*this);
}

// `state_` is left out, being simulation state and not a setting.
PLATFORM_COMPONENT(ConfigurableJoint) {
    type.Field("connectedBody", &ConfigurableJoint::connectedBody);
    type.Field("anchor", &ConfigurableJoint::anchor);
    type.Field("xMotion", &ConfigurableJoint::xMotion);
    type.Field("yMotion", &ConfigurableJoint::yMotion);
    type.Field("zMotion", &ConfigurableJoint::zMotion);
    type.Field("angularXMotion", &ConfigurableJoint::angularXMotion);
    type.Field("angularYMotion", &ConfigurableJoint::angularYMotion);
    type.Field("angularZMotion", &ConfigurableJoint::angularZMotion);
    type.Field("linearLimit", &ConfigurableJoint::linearLimit);
    type.Field("angularXLimit", &ConfigurableJoint::angularXLimit);
    type.Field("angularYLimit", &ConfigurableJoint::angularYLimit);
    type.Field("angularZLimit", &ConfigurableJoint::angularZLimit);
}

}  // namespace platform
