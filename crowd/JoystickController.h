#pragma once
// Drives the player's leader from the on-screen stick: every physics step the stick's reading
// becomes a velocity on the ground plane (stick up is world +z, right is +x) and the leader's
// model turns to face the way it moves.

#include "platform/core/Component.h"

namespace platform {
class OnScreenStick;
class RigidBody;
}  // namespace platform

class JoystickController : public platform::Component {
public:
    /// Ground speed at full deflection. [units per second]
    float speed = 0;
    platform::Ref<platform::OnScreenStick> joystick;
    platform::Ref<platform::RigidBody> rb;
    /// The leader's visible model, turned to face the movement.
    platform::Ref<platform::Transform> model;
    bool canMove = true;

    void MakeStep();
    void OnPhysicsStep() override { MakeStep(); }
};
