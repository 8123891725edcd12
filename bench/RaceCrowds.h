#pragma once
// Both race crowds grown to `perTeam` followers through the leaders' own calls (the ones math
// pads make), past the game's crowd limit when a benchmark asks for more.

#include "crowd/PlayerSignController.h"
#include "game/GameLogicController.h"

#include <algorithm>

namespace bench {

inline void GrowCrowds(int perTeam) {
    auto logic = Tovrin::Game::GameLogicController::Instance();
    for (PlayerSignController* leader : {logic->player.Get(), logic->AIplayer.Get()}) {
        leader->crowdLimit = std::max(leader->crowdLimit, perTeam);  // the game stops at 1 000
        leader->AddFollowers(perTeam - static_cast<int>(leader->followers.size()));
    }
}

}  // namespace bench
