/*
 * Turns one stick reading into one velocity order for the leader's body and a heading for its
 * model. The velocity goes out first, even for a released stick, because that zero is what brings
 * the leader to a halt.
 */
#include "crowd/JoystickController.h"

#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/OnScreenStick.h"

using namespace platform;

PLATFORM_COMPONENT(JoystickController) {
    type.Field("speed", &JoystickController::speed);
    type.Field("joystick", &JoystickController::joystick);
    type.Field("rb", &JoystickController::rb);
    type.Field("model", &JoystickController::model);
    type.Field("canMove", &JoystickController::canMove);
    type.Method("MakeStep", &JoystickController::MakeStep);
}

void JoystickController::MakeStep() {
    // While canMove is off no velocity is written at all, so the body keeps the one it had.
    if (!canMove) return;
    if (!Present(*this, joystick, "joystick") || !Present(*this, rb, "rb")) return;
    // Not normalised: half a deflection is half the speed.
    const Vector3 d(joystick->Horizontal(), 0, joystick->Vertical());
    rb->SetVelocity(d * speed);
    if (math::SqrMagnitude(d) == 0) return;  // released: the model keeps its last heading
    if (Present(*this, model, "model")) model->SetForward(d);
}
