/*
 * Drives a rigid body by setting its velocity and, in each physics step, turns the transform
 * toward where that velocity points. OnCreate and OnStart collect the body, agent and tree from
 * the same object. ForceRepal raises isForceMove, which stops the turning until GetControll clears
 * it; a character with an agent is not turned here at all.
 */
#include "controllers/PlayerController.h"

#include "platform/bt/BehaviourTree.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/RigidBody.h"

#include <cmath>

using namespace platform;

PLATFORM_ENUM(PlayerController::Mode, {"Force", 0}, {"Velocity", 1}, {"Transform", 2});

PLATFORM_COMPONENT(PlayerController) {
    type.Field("test", &PlayerController::test);
    type.Field("mode", &PlayerController::mode);
    type.Field("speed", &PlayerController::speed);
    type.Field("rotate", &PlayerController::rotate);
    type.Field("delay", &PlayerController::delay);
    type.Field("timer", &PlayerController::timer);
    type.Field("duration", &PlayerController::duration);
    type.Field("isMove", &PlayerController::isMove);
    type.Field("navspeed", &PlayerController::navspeed);
    type.Field("isDown", &PlayerController::isDown);
    type.Method("GetControll", &PlayerController::GetControll);
}

void PlayerController::OnCreate() {
    rgbody.Reset(GetComponent<RigidBody>());
    if (rgbody) rgbody->interpolation = BodyInterpolation::Interpolate;
}

void PlayerController::OnStart() {
    agent.Reset(GetComponent<NavAgent>());
    bt.Reset(GetComponent<BehaviourTree>());
}

void PlayerController::OnFrame() {
    if (!test) return;
    const Input& input = world().Module<Input>();
    Move(Vector2(input.GetAxis("Horizontal"), input.GetAxis("Vertical")));
}

// Sets all three components, so each call also zeroes the vertical speed. With speed 2, a direct
// of (0.5, 1) gives (1, 0, 2).
void PlayerController::Move(const Vector2& direct) {
    if (Present(*this, rgbody, "rgbody (a RigidBody on the character)"))
        rgbody->SetVelocity(Vector3(direct.x * speed, 0, direct.y * speed));
}

void PlayerController::OnPhysicsStep() {
    if (!rgbody || agent || isForceMove) return;
    const Vector3 v = rgbody->velocity();
    if (v == Vector3(0)) return;
    // Straight up or down there is no heading to turn to.
    if (v.x * v.x + v.z * v.z < 1e-12f) return;
    const Quaternion q = math::LookRotation(v);
    // The turn about the vertical axis alone, made a unit rotation before it is interpolated.
    Quaternion goal(q.w, 0, q.y, 0);
    // Dropping x and z leaves a length under 1 when the heading is tilted, so w and y are divided
    // by it; the check below keeps a near-zero length out of that division.
    const float length = std::sqrt(goal.w * goal.w + goal.y * goal.y);
    if (length < 1e-6f) return;
    goal = Quaternion(goal.w / length, 0, goal.y / length, 0);
    const Quaternion current = transform().rotation();
    if (timer < delay && math::Angle(current, goal) > 1e-3f) {
        // The factor is a share of the angle still left, so the turn slows as it nears the goal:
        // with rotate 5 and a 0.02 s step, each step covers a tenth of it.
        transform().SetRotation(math::Slerp(current, goal, world().time.fixedDeltaTime * rotate));
    }
}

void PlayerController::ForceRepal(const Vector3& origin) {
    isForceMove = true;
    // Clears the running speed first, so that it does not add to the impulse below.
    if (rgbody) rgbody->SetVelocity(Vector3(0));
    if (agent) {
        agent->SetEnabled(false);
        if (bt) bt->SetEnabled(false);
    }
    const Vector3 p = transform().position();
    // From straight above or below there is no way away along the ground: the unit vector of a
    // zero offset is zero, and so is the push.
    Vector3 d = math::Normalized(Vector3(p.x - origin.x, 0, p.z - origin.z));
    // The tilt is about world x, so the lift depends on the heading: (0, 0, 1) becomes about (0,
    // 0.5, 0.87), while a push along x stays level.
    d = math::AngleAxis(-30, math::Right()) * d;
    if (rgbody) rgbody->AddForce(d * 35.0f, ForceKind::Impulse);
}

void PlayerController::GetControll() {
    isForceMove = false;
    curStep = Vector3(0);
}
