#pragma once
// The leader of one team (the "sign" its crowd runs after): the player's is steered by the stick,
// the rival's by its behaviour tree. It carries out the end-of-race orders for its crowd.

#include "platform/core/Component.h"

namespace platform {
class RigidBody;
}

class PlayerSignController : public platform::Component {
public:
    /// The leader's team index.
    int queueIndex = 0;
    /// The leader's team car; its object carries the car's CollectorArea.
    platform::Ref<platform::Transform> car;

    /// Every follower stops at once and hands what it carries to the car at half score.
    void StopAllFollower();
    /// The leader's body stops and is frozen in place for the rest of the level.
    void SelfStop();
    /// Every follower dances.
    void SetSuccessPos();
    /// Every follower takes the defeat pose.
    void SetFailPos();
    void AllShowHappyFace();
    void AllShowSadFace();

    void OnCreate() override;

private:
    platform::Ref<platform::RigidBody> rig;
};
