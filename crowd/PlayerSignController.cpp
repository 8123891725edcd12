#include "crowd/PlayerSignController.h"

#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/RigidBody.h"

using namespace platform;

PLATFORM_COMPONENT(PlayerSignController) {
    type.Field("queueIndex", &PlayerSignController::queueIndex);
    type.Field("car", &PlayerSignController::car);
    type.Method("StopAllFollower", &PlayerSignController::StopAllFollower);
    type.Method("SelfStop", &PlayerSignController::SelfStop);
    type.Method("SetSuccessPos", &PlayerSignController::SetSuccessPos);
    type.Method("SetFailPos", &PlayerSignController::SetFailPos);
    type.Method("AllShowHappyFace", &PlayerSignController::AllShowHappyFace);
    type.Method("AllShowSadFace", &PlayerSignController::AllShowSadFace);
}

void PlayerSignController::OnCreate() { rig.Reset(GetComponent<RigidBody>()); }

// The crowd's followers join the leader with the stickman; until a level gives the leader
// followers, the orders for them have nobody to reach.
void PlayerSignController::StopAllFollower() {}
void PlayerSignController::SetSuccessPos() {}
void PlayerSignController::SetFailPos() {}
void PlayerSignController::AllShowHappyFace() {}
void PlayerSignController::AllShowSadFace() {}

void PlayerSignController::SelfStop() {
    if (!Present(*this, rig, "rig")) return;
    rig->SetVelocity(Vector3(0));
    rig->constraints = FreezeAxes::All;
}
