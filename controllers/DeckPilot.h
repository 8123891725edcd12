#pragma once
// Plays a player's deck carrier without a player: a scout on the navigation mesh runs the same
// kind of tree as the computer carriers (collect wood, deliver it past a bound, go after a
// carrier with less), and the pilot drags the pointer from the screen's centre toward the scout,
// as a finger would. The headless autoplay and bots use it.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class NavAgent;
class World;
}  // namespace platform

namespace Tovrin {

class BaseController;

class DeckPilot : public platform::Component {
public:
    /// The scout: an object with a navigation agent and the pilot's tree.
    platform::Ref<platform::NavAgent> scout;
    /// The scout waits when it is this far ahead of the carrier. [metres]
    float waitDistance = 2.5f;
    /// The carrier stops pressing when the scout is this close. [metres]
    float closeEnough = 0.25f;
    /// [> 0] m/s
    float scoutSpeed = 4.5f;

    /// Switches every pilot of the world on; how many there are.
    static int EngageAll(platform::World& world);

    void OnStart() override;
    void OnFrame() override;

private:
    void Release();

    platform::Ref<BaseController> carrier;
    bool holding = false;
    bool prepared = false;
};

}  // namespace Tovrin
