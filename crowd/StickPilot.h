#pragma once
// Plays the player's side without a player: a scout on the navigation mesh runs the same kind of
// behaviour tree as the rival (roam for goods, take them to the car), and the pilot steers the
// leader after the scout by pressing and dragging the on-screen stick through the input module,
// exactly as a finger would. Bots and the headless autoplay use it.

#include "platform/core/Component.h"

namespace platform {
class BehaviourTree;
class NavAgent;
class OnScreenStick;
}  // namespace platform

class PlayerSignController;

class StickPilot : public platform::Component {
public:
    /// The stick the leader's joystick steering reads.
    platform::Ref<platform::OnScreenStick> stick;
    /// The scout: an object with a navigation agent and the pilot's behaviour tree.
    platform::Ref<platform::NavAgent> scout;
    /// Distance to the scout at which the stick is fully deflected. [> 0] metres
    float leash = 2.5f;
    /// The scout waits when it is this far ahead of the leader. [> leash] metres
    float waitDistance = 4.0f;
    /// The scout's walking speed while it is not waiting. [> 0] m/s
    float scoutSpeed = 6.0f;

    /// Hands every pilot of the world its stick: pilots switch on and their scouts come out.
    /// Returns how many there are.
    static int EngageAll(platform::World& world);

    void OnStart() override;
    void OnFrame() override;

    /// The stick deflection the pilot gave last. [length <= 1]
    platform::Vector2 deflection() const { return last; }

private:
    void Press(const platform::Vector2& screen);

    platform::Ref<PlayerSignController> leader;
    platform::Ref<platform::BehaviourTree> tree;
    platform::Vector2 last{0, 0};
    bool holding = false;
};
