/*
 * Moves a character by dragging the pointer and plays its fall into the water. In each frame with
 * `keyboard` on, the drag from the press point becomes a horizontal velocity and a facing,
 * provided the state is Accept. Animation events arrive through SwitchAnim, which can put the
 * state back to Accept. The weight of the "Stand" layer follows along, 0 while moving and 1 when
 * standing. Touching the ocean starts a tween that ends by raising OnDrown, leaving what happens
 * next to its listeners.
 */
#include "controllers/InputSysController.h"

#include "kit/AnimEvent.h"
#include "platform/anim/Animator.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/tween/Tweens.h"

using namespace platform;
using Controller = Tovrin::InputSys::BaseController;

// Two carriers share the class name; data files name this one "InputSys.BaseController".
PLATFORM_COMPONENT(Controller) {
    TypeInfoOf<Controller>().name = "InputSys.BaseController";
    type.Field("keyboard", &Controller::keyboard);
    type.Field("speed", &Controller::speed);
    type.Field("animator", &Controller::animator);
    type.Field("drowny", &Controller::drowny);
    type.Method("DisableRigAndActiveAnim", &Controller::DisableRigAndActiveAnim);
    type.Method("ActiveRigAndDisableAnim", &Controller::ActiveRigAndDisableAnim);
}

namespace Tovrin::InputSys {

void BaseController::OnCreate() {
    rgbody.Reset(GetComponent<RigidBody>());
    capsule.Reset(GetComponent<CapsuleCollider>());
    if (animator) ae.Reset(animator->GetComponent<Tool::AnimEvent>());
}

void BaseController::OnStart() {
    if (ae) ae->OnTriggerPointWithStr.Subscribe(this, &BaseController::SwitchAnim);
}

// Does nothing without an animator or when the animator has no "Stand" layer, so callers need not
// check either.
void BaseController::SetStand(float weight) {
    if (!animator) return;
    const int layer = animator->GetLayerIndex("Stand");
    if (layer >= 0) animator->SetLayerWeight(layer, weight);
}

void BaseController::OnFrame() {
    StandFix();
    if (keyboard) InputCheck();
}

// Without steering and out of Accept this would hold "Stand" only in Accept: it never changes
// anything, and characters without steering keep whatever weight their animator gives.
void BaseController::StandFix() {
    if (keyboard || state == STATE::Accept) return;
    if (animator && animator->GetLayerIndex("Stand") >= 0 && state == STATE::Accept) SetStand(1);
}

void BaseController::InputCheck() {
    if (!Present(*this, rgbody, "rgbody (a RigidBody on the character)")) return;
    const Input& input = world().Module<Input>();
    const Vector2 pointer = input.pointerPosition();
    // Stays fixed until the next press, so the drag is measured from where the finger went down,
    // not from the last frame.
    if (input.GetPointerDown()) pressPosition3 = Vector3(pointer, 0);
    const Vector3 v = rgbody->velocity();
    if (input.GetPointerHeld()) {
        dir3 = Vector3(pointer, 0) - pressPosition3;
        // The drag direction is still updated above, but a character that is not in Accept gets
        // neither velocity nor a turn from it.
        if (state != STATE::Accept) return;
        SetStand(0);
        // Screen up becomes world +z, and normalizing drops the drag's length. A drag of (30, 40)
        // gives (0.6, 0, 0.8), which at speed 5 means 3 along x and 4 along z. The vertical speed
        // is kept so that gravity still works.
        const Vector3 h = math::Normalized(Vector3(dir3.x, 0, dir3.y));
        rgbody->SetVelocity(Vector3(h.x * speed, v.y, h.z * speed));
        rgbody->interpolation = BodyInterpolation::Interpolate;
        // A press without a drag has no direction to look in, so the character keeps its facing.
        if (h != Vector3(0)) {
            face = math::LookRotation(h);
            Tweens::Turn(transform(), face, 0.1f);
        }
    } else if (input.GetPointerUp()) {
        // Sideways motion stops on release in any state, while the standing pose returns only in
        // Accept.
        rgbody->SetVelocity(Vector3(0, v.y, 0));
        if (state == STATE::Accept) SetStand(1);
    }
}

void BaseController::OnTriggerBegin(Collider& other) {
    if (!other.sceneObject().CompareTag("Ocean")) return;
    // With gravity on or speed left over, the body would work against the tween that sets its
    // height.
    if (rgbody) {
        rgbody->useGravity = false;
        rgbody->SetVelocity(Vector3(0));
    }
    Ref<BaseController> self(this);
    Tweens::Sequence(world())
        .Append(Tweens::MoveAxis(transform(), Tweens::Axis::Y, drowny, 0.3f))
        .OnComplete([self] {
            // Raised once the character has reached `drowny`, 0.3 seconds after the touch, and
            // only if it still exists.
            if (self) self->OnDrown.Raise();
        });
}

void BaseController::SwitchAnim(const std::string& trigger) {
    // Other triggers leave the state as it is.
    if (trigger == "StandUp" || trigger == "SquatStandDone") state = STATE::Accept;
}

// Hands the character over to an animation: no gravity, no motion, and a turn to zero rotation the
// short way round. ActiveRigAndDisableAnim is the counterpart that gives it back to physics.
void BaseController::DisableRigAndActiveAnim() {
    if (rgbody) {
        rgbody->useGravity = false;
        rgbody->SetVelocity(Vector3(0));
    }
    SetStand(0);
    Tweens::Turn(transform(), Vector3(0), 0.2f, Tweens::TurnMode::Shortest);
}

void BaseController::ActiveRigAndDisableAnim() {
    if (rgbody) {
        rgbody->useGravity = true;
        // Clears sideways speed so the character does not slide off when physics takes over, but
        // leaves the vertical part alone.
        rgbody->SetVelocity(Vector3(0, rgbody->velocity().y, 0));
    }
    SetStand(1);
}

}  // namespace Tovrin::InputSys
