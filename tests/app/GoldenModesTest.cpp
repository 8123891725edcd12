// The game's two other modes, autoplayed from a fixed seed to their result, must end in exactly
// the state recorded here: every object's placement and active flag and the frame count. When a
// change of behaviour is meant, read the new value from the message and update it on purpose.
#include "platform/core/World.h"
#include "platform/data/GameMode.h"
#include "tests/common/ShippedScene.h"
#include "tests/common/WorldHash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace platform;

namespace {

struct Golden {
    const char* scene;
    std::uint64_t hash;
};

class GoldenMode : public testing::TestWithParam<Golden> {};

// Plays the scene's mode with its bot until its result has shown for a moment (at most 120 s).
bool PlayToTheResult(World& world) {
    PlayedMode mode(world);
    mode.Follow();
    if (!mode || !mode->Autoplay(world)) return false;
    for (int frame = 0; frame < 60 * 120; ++frame) {
        world.Tick(1.0f / 60.0f);
        mode->Frame(world);
        if (mode->Ended(world)) return true;
    }
    return false;
}

}  // namespace

TEST_P(GoldenMode, EndsInTheRecordedState) {
    const Golden& g = GetParam();
    ShippedScene scene(g.scene, ShippedScene::Setup::Bare, 1);
    ASSERT_TRUE(scene.loaded);
    World& world = scene.world;
    ASSERT_TRUE(PlayToTheResult(world)) << g.scene << ": no result in 120 s";
    WorldHash h;
    h.MixObjects(world);
    h.Mix(world.time.frameCount);
    const std::uint64_t hash = h.value;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llxull", static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, g.hash) << g.scene << " now ends in " << hex << " after " << world.time.frameCount
                            << " frames";
}

INSTANTIATE_TEST_SUITE_P(OtherModes, GoldenMode,
                         testing::Values(Golden{"runner1", 0x4b809bd1c3e559b9ull},
                                         Golden{"deck_arena", 0xc61b7a0873c851d9ull}),
                         [](const testing::TestParamInfo<Golden>& info) {
                             return std::string(info.param.scene);
                         });
