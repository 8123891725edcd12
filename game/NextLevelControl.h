#pragma once
// The result screen's "next level" control: loads the next scene of the build order (wrapping to
// the first) through the UI's asynchronous load, which hands the new level's actors to the logic
// controller and brings the menus back, so every level of the cycle is playable.

#include "platform/core/Component.h"

#include <memory>

namespace platform {
class SceneLoad;
}

namespace Tovrin::Game {

class NextLevelControl : public platform::Component {
public:
    /// Starts the load of the next level; does nothing while one is under way. A level that
    /// cannot be loaded is logged at every press, and the result screen stays.
    void Go();

    /// How many scenes at the start of the build order are race levels; the cycle wraps after the
    /// last of them, so the other modes further on are reached from the menu only. 0: every scene.
    int levelCount = 0;

private:
    std::shared_ptr<const platform::SceneLoad> load;
};

}  // namespace Tovrin::Game
