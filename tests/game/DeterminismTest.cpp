#include "crowd/PlayerSignController.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "tests/common/ShippedScene.h"
#include "tests/common/WorldHash.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

std::uint64_t PlayRace(std::uint64_t seed) {
    ShippedScene race("race1", ShippedScene::Setup::Bare, seed);
    World& world = race.world;
    StickPilot::EngageAll(world);
    Tovrin::Game::GameUIController::Instance()->StartGame();
    world.Run(8.0f, 1.0f / 60.0f);
    WorldHash h;
    h.MixObjects(world);
    return h.value;
}

}  // namespace

// A seed and a list of frame times replay a race exactly: the same seed twice gives the same
// placement of every object, bodies, agents and tweens included.
TEST(Determinism, TheSameSeedReplaysARaceExactly) {
    const std::uint64_t a = PlayRace(5);
    const std::uint64_t b = PlayRace(5);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, PlayRace(6)) << "the seed reaches the race";
}

namespace {

// The test level's race with both crowds grown to `perTeam`, its frame's passes shared among
// `threads` threads: 8 s of the race (the crowds meet and fight), then its result screen.
std::uint64_t PlayBigRace(int perTeam, int threads) {
    ShippedScene race("crowd_test", ShippedScene::Setup::Bare, 3);
    World& world = race.world;
    world.jobs.SetThreads(threads);
    world.Tick(1.0f / 60.0f);
    auto logic = Tovrin::Game::GameLogicController::Instance();
    for (PlayerSignController* leader : {logic->player.Get(), logic->AIplayer.Get()}) {
        leader->crowdLimit = std::max(leader->crowdLimit, perTeam);
        GameTestWorld::AddFollowers(*leader, perTeam - int(leader->followers.size()));
    }
    world.Run(8.0f, 1.0f / 60.0f);
    logic->CheckGameStatu();  // the race decided now: the faces come up
    world.Run(2.5f, 1.0f / 60.0f);
    WorldHash h;
    h.MixObjects(world);
    h.Mix(logic->player->followers.size());
    h.Mix(logic->AIplayer->followers.size());
    return h.value;
}

}  // namespace

// The frame's passes over the crowds run on worker threads where there are some: a big race and
// its result screen end the same to the bit on one thread and on four.
TEST(Determinism, OneThreadAndFourEndABigRaceAlike) {
    const std::uint64_t one = PlayBigRace(300, 1);
    EXPECT_EQ(PlayBigRace(300, 4), one);
    EXPECT_NE(PlayBigRace(30, 4), one) << "the crowds' size reaches the end state";
}
