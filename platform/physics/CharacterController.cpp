/*
 * Turns wanted motion into a sweep of the physics world and keeps its result. SimpleMove adds
 * gravity to a walking velocity and goes through Move, which derives the speed from the distance
 * really covered. The fall speed lasts between calls, so SimpleMove is meant to run once per step.
 */
#include "platform/physics/CharacterController.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

namespace platform {

bool CharacterController::SimpleMove(const Vector3& v) {
    const float dt = world().time.deltaTime;
    PhysicsWorld& physics = world().Module<PhysicsWorld>();
    // Gravity builds up while in the air; on the ground a little of it keeps the feet down, so
    // walking off an edge is noticed at once.
    if (grounded_) fallSpeed_ = 0;
    // From the ground, with gravity -9.81 and a step of 0.02 s, this gives -0.196 and a push down
    // of about 0.004 units.
    fallSpeed_ += physics.gravity().y * dt;
    Move(Vector3(v.x * dt, fallSpeed_ * dt, v.z * dt));
    if (grounded_) fallSpeed_ = 0;
    return grounded_;
}

MoveContacts CharacterController::Move(const Vector3& delta) {
    const float dt = world().time.deltaTime;
    int contacts = 0;
    const Vector3 moved = world().Module<PhysicsWorld>().SweepController(*this, delta, contacts);
    velocity_ = dt > 0 ? moved / dt : Vector3(0);
    lastContacts_ = static_cast<MoveContacts>(contacts);
    // A bumped head ends the rise at once.
    if (HasFlag(static_cast<MoveContacts>(contacts), MoveContacts::Above) && fallSpeed_ > 0) fallSpeed_ = 0;
    return static_cast<MoveContacts>(contacts);
}

ColliderShape CharacterController::LocalShape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = std::max(1e-3f, radius);
    // Never shorter than its caps: height 0.5 with radius 0.5 gives a half height of 0.5, a
    // sphere.
    s.halfHeight = std::max(height, 2 * s.radius) * 0.5f;
    s.axis = 1;
    return s;
}

PLATFORM_COMPONENT(CharacterController) {
    type.Base<Collider>();
    type.Field("radius", &CharacterController::radius);
    type.Field("height", &CharacterController::height);
    type.Field("slopeLimit", &CharacterController::slopeLimit);
    type.Field("stepOffset", &CharacterController::stepOffset);
    type.Field("skinWidth", &CharacterController::skinWidth);
}

}  // namespace platform
