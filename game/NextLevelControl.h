#pragma once
// The result screen's "next level" control: loads the next scene of the build order (wrapping to
// the first) through the UI's asynchronous load, which hands the new level's actors to the logic
// controller and brings the menus back, so every level of the cycle is playable.

#include "platform/core/Component.h"

namespace Tovrin::Game {

class NextLevelControl : public platform::Component {
public:
    /// Starts the load of the next level; does nothing while one is under way.
    void Go();

    /// How many scenes at the start of the build order are race levels; the cycle wraps after the
    /// last of them, so the other modes further on are reached from the menu only. 0: every scene.
    int levelCount = 0;

    /// The result screen shows again for the next race.
    void OnEnabled() override { loading = false; }

private:
    bool loading = false;
};

}  // namespace Tovrin::Game
