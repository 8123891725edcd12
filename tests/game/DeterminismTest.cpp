#include "crowd/StickPilot.h"
#include "game/GameUIController.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "tests/common/ShippedScene.h"
#include "tests/common/WorldHash.h"

#include <gtest/gtest.h>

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
