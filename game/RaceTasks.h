#pragma once
// Behaviour-tree conditions about the race itself, so computer-driven leaders wait on the
// starting line while the menu shows and begin with the countdown.

#include "platform/bt/Task.h"

namespace Tovrin::Game {

/// Succeeds while a race is running (started and not yet ended), fails otherwise.
class IsRaceRunning : public platform::Task {
public:
    platform::TaskStatus OnUpdate() override;
};

}  // namespace Tovrin::Game
