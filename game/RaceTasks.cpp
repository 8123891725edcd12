/*
 * Lets a behaviour tree ask whether the race is live; with no controller the answer is Failure.
 */
#include "game/RaceTasks.h"

#include "game/GameLogicController.h"

using namespace platform;
using Tovrin::Game::IsRaceRunning;

PLATFORM_TASK(IsRaceRunning) {}

TaskStatus IsRaceRunning::OnUpdate() {
    auto logic = GameLogicController::Instance();
    return logic && logic->isRaceLive() ? TaskStatus::Success : TaskStatus::Failure;
}
