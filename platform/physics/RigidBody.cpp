/*
 * Routes a body's velocity, force and pose calls to whichever store currently holds its motion.
 * Without a state or Bullet body, velocities wait in the pending fields; with a Bullet body they
 * go straight to it; while the body is outside Bullet's world, the transform and stepStartVelocity
 * lead. Reads go through Live, which builds nothing, whereas changes go through Made or Ready,
 * which may build the Bullet body first. The enable, disable and destroy hooks add the body to
 * PhysicsWorld and remove it.
 */
#include "platform/physics/RigidBody.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
btRigidBody* Live(const physics_detail::BodyState* s) { return s && s->rb ? s->rb.get() : nullptr; }
// For a change: a body built outside Bullet's world gets its Bullet body now, as it would have had.
btRigidBody* Made(physics_detail::BodyState* s) { return s ? physics_detail::BulletBody(*s) : nullptr; }
// A body standing outside Bullet's world without a Bullet body: it would have one, kinematic and still.
bool StillOutside(const physics_detail::BodyState* s) { return s && s->built && !s->rb; }
}  // namespace

// The outside case is tested first, so it wins even when a Bullet body exists.
Vector3 RigidBody::velocity() const {
    if (state_ && state_->outside) return state_->stepStartVelocity;  // as its transform moved
    if (btRigidBody* rb = Live(state_)) return FromBt(rb->getLinearVelocity());
    return pendingVelocity_;
}

void RigidBody::SetVelocity(const Vector3& v) {
    // Let go of since the last step: it enters Bullet's world now, so the velocity reaches it.
    if (state_ && state_->outside && !(isKinematic && gridOnly))
        world().Module<PhysicsWorld>().SyncBody(*this);
    // Tested again because SyncBody may just have changed it.
    if (state_ && state_->outside) {  // what its mover says it moves with, until its next move is seen
        state_->stepStartVelocity = v;
        return;
    }
    if (btRigidBody* rb = Made(state_)) {
        if (isKinematic) return;
        // setLinearVelocity ignores the linear factor, so it is applied here per axis: a factor of
        // (1, 0, 1) turns (2, 5, 3) into (2, 0, 3).
        rb->setLinearVelocity(ToBt(v) * rb->getLinearFactor());
        // Setting a velocity does not wake a sleeping Bullet body, and a sleeping one would not
        // move.
        rb->activate(true);
        return;
    }
    pendingVelocity_ = v;
}

Vector3 RigidBody::angularVelocity() const {
    // Answers zero without building the Bullet body, and before the pending value could be
    // returned.
    if (StillOutside(state_)) return Vector3(0);
    if (btRigidBody* rb = Live(state_)) return FromBt(rb->getAngularVelocity());
    return pendingAngularVelocity_;
}

void RigidBody::SetAngularVelocity(const Vector3& w) {
    if (btRigidBody* rb = Made(state_)) {
        // A kinematic body drops the value; it is not kept as pending either.
        if (isKinematic) return;
        rb->setAngularVelocity(ToBt(w) * rb->getAngularFactor());
        rb->activate(true);
        return;
    }
    pendingAngularVelocity_ = w;
}

namespace {
// A force arriving before the body's first step: built now, so it lands on the right mass.
btRigidBody* Ready(RigidBody& body, physics_detail::BodyState* state) {
    if (!state) return nullptr;
    if (!state->built || state->needsShape) body.world().Module<PhysicsWorld>().Flush();
    return Made(state);
}
}  // namespace

void RigidBody::AddForce(const Vector3& v, ForceKind kind) {
    if (isKinematic) return;
    btRigidBody* rb = Ready(*this, state_);
    // The floor keeps the divisions below finite when mass is zero or negative.
    const float m = std::max(1e-4f, mass);
    if (!rb) {
        // With no Bullet body only the instant kinds are kept: an impulse of 6 on mass 2 adds 3.
        // Force and Acceleration act over a step, and leave nothing here.
        if (kind == ForceKind::Impulse) pendingVelocity_ += v / m;
        else if (kind == ForceKind::VelocityChange) pendingVelocity_ += v;
        return;
    }
    const btVector3 f = ToBt(v);
    switch (kind) {
        case ForceKind::Force: rb->applyCentralForce(f); break;
        // Multiplying by the mass cancels Bullet's own division by it. applyCentralForce applies
        // the linear factor itself, unlike the two velocity cases below.
        case ForceKind::Acceleration: rb->applyCentralForce(f * m); break;
        case ForceKind::Impulse:
            rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor() / m);
            break;
        case ForceKind::VelocityChange:
            rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor());
            break;
    }
    rb->activate(true);
}

void RigidBody::AddTorque(const Vector3& v, ForceKind kind) {
    if (isKinematic) return;
    btRigidBody* rb = Ready(*this, state_);
    // Unlike AddForce, nothing is stored as pending here, whatever the kind.
    if (!rb) return;
    const btVector3 tq = ToBt(v);
    switch (kind) {
        case ForceKind::Force: rb->applyTorque(tq); break;
        // Inverting the world inverse inertia gives the inertia tensor, so the torque produces the
        // requested angular acceleration whatever the body's mass distribution.
        case ForceKind::Acceleration: rb->applyTorque(rb->getInvInertiaTensorWorld().inverse() * tq); break;
        case ForceKind::Impulse: rb->applyTorqueImpulse(tq); break;
        case ForceKind::VelocityChange:
            rb->setAngularVelocity(rb->getAngularVelocity() + tq * rb->getAngularFactor());
            break;
    }
    rb->activate(true);
}

void RigidBody::MovePosition(const Vector3& p) { transform().SetPosition(p); }
void RigidBody::MoveRotation(const Quaternion& q) { transform().SetRotation(q); }

Vector3 RigidBody::position() const {
    if (state_ && state_->outside) return transform().position();  // its transform leads
    // Bullet's transform is the object's pose times offset, so the inverse offset recovers the
    // object's. Unrotated, with an offset of (0, 1, 0), a Bullet origin at (3, 5, 0) gives (3, 4,
    // 0).
    if (btRigidBody* rb = Live(state_))
        return FromBt((rb->getWorldTransform() * state_->offset.inverse()).getOrigin());
    return transform().position();
}

Quaternion RigidBody::rotation() const {
    if (state_ && state_->outside) return transform().rotation();
    // Normalized because the trip through a rotation matrix can leave the quaternion slightly off
    // unit length.
    if (btRigidBody* rb = Live(state_))
        return glm::normalize(FromBt((rb->getWorldTransform() * state_->offset.inverse()).getRotation()));
    return transform().rotation();
}

bool RigidBody::IsSleeping() const {
    btRigidBody* rb = Live(state_);
    return rb && !rb->isActive();
}

void RigidBody::Sleep() {
    if (btRigidBody* rb = Live(state_); rb && !isKinematic) {
        // Velocities are cleared first, otherwise the body would resume its old motion on waking.
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->setActivationState(ISLAND_SLEEPING);
    }
}

void RigidBody::WakeUp() {
    if (btRigidBody* rb = Live(state_)) rb->activate(true);
}

void RigidBody::OnEnabled() { world().Module<PhysicsWorld>().AddBody(*this); }

void RigidBody::OnDisabled() {
    // The lookup may find no physics module, in which case there is nothing to remove from.
    if (auto* p = world().FindModule<PhysicsWorld>()) p->RemoveBody(*this);
}

void RigidBody::OnDestroyed() {
    if (auto* p = world().FindModule<PhysicsWorld>()) p->RemoveBody(*this);
}

// Only the settings are registered; state_ and the pending velocities are runtime state and stay
// out.
PLATFORM_COMPONENT(RigidBody) {
    type.Field("mass", &RigidBody::mass);
    type.Field("drag", &RigidBody::drag);
    type.Field("angularDrag", &RigidBody::angularDrag);
    type.Field("useGravity", &RigidBody::useGravity);
    type.Field("isKinematic", &RigidBody::isKinematic);
    type.Field("gridOnly", &RigidBody::gridOnly);
    type.Field("kinematicContacts", &RigidBody::kinematicContacts);
    type.Field("interpolation", &RigidBody::interpolation);
    type.Field("constraints", &RigidBody::constraints);
    type.Field("solverIterations", &RigidBody::solverIterations);
}

}  // namespace platform
