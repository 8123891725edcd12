// Each shipped level, autoplayed from a fixed seed to its result, must end in exactly the state
// recorded here: every object's placement, both scores, both crowds and the race's state. Any
// change of behaviour shows as a new hash; when the change is meant, run the test, read the new
// value from its message and update the table in the same commit.
#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "platform/core/World.h"
#include "tests/common/ShippedScene.h"
#include "tests/common/WorldHash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace platform;
using namespace Tovrin::Game;

namespace {

// Stays undecided with hash 0 when the level does not load or a controller is absent.
struct Ending {
    std::uint64_t hash = 0;
    int playerTotal = 0, rivalTotal = 0;
    bool decided = false;
};

Ending PlayToTheResult(const std::string& level, std::uint64_t seed) {
    ShippedScene scene(level, ShippedScene::Setup::Bare, seed);
    World& world = scene.world;
    Ending e;
    if (!scene.loaded) return e;
    StickPilot::EngageAll(world);
    auto logic = GameLogicController::Instance();
    auto ui = GameUIController::Instance();
    if (!logic || !ui) return e;
    ui->StartGame();
    logic->OnGameSuccess.Subscribe(&e, [&e] { e.decided = true; });
    logic->OnGameFail.Subscribe(&e, [&e] { e.decided = true; });
    for (int frame = 0; frame < 60 * 120 && !e.decided; ++frame) world.Tick(1.0f / 60.0f);
    world.Run(1.0f, 1.0f / 60.0f);  // the result screen settles

    WorldHash h;
    h.MixObjects(world);
    e.playerTotal = logic->playerCar ? logic->playerCar->total : -1;
    e.rivalTotal = logic->AICar ? logic->AICar->total : -1;
    h.Mix(e.playerTotal);
    h.Mix(e.rivalTotal);
    h.Mix(logic->player ? logic->player->followers.size() : 0);
    h.Mix(logic->AIplayer ? logic->AIplayer->followers.size() : 0);
    h.Mix(logic->statu());
    h.Mix(ui->statu());
    h.Mix(world.time.frameCount);
    e.hash = h.value;
    return e;
}

struct Golden {
    const char* level;
    std::uint64_t seed;
    std::uint64_t hash;
};

class GoldenRace : public testing::TestWithParam<Golden> {};

}  // namespace

TEST_P(GoldenRace, EndsInTheRecordedState) {
    const Golden& g = GetParam();
    const Ending e = PlayToTheResult(g.level, g.seed);
    ASSERT_TRUE(e.decided) << g.level;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llxull", static_cast<unsigned long long>(e.hash));
    EXPECT_EQ(e.hash, g.hash) << g.level << " seed " << g.seed << " now ends in " << hex << " (player "
                              << e.playerTotal << ", rival " << e.rivalTotal << ")";
}

// The browser build's C library rounds the last bit of some arc cosines and sines otherwise than
// the desktop's (the first turn of a crowd's agent, math::RotateTowards, already differs), so its
// races end elsewhere from the same seed: it keeps its own recorded ends.
#if defined(__EMSCRIPTEN__)
constexpr Golden kEnds[] = {{"race1", 1, 0x32252171438d9100ull},
                            {"race2", 1, 0x4db4b41708e5909bull},
                            {"race3", 1, 0x70eaff711d8e0f6cull}};
#else
constexpr Golden kEnds[] = {{"race1", 1, 0xf9e916b52d351ca8ull},
                            {"race2", 1, 0x5c3553c12ba3712cull},
                            {"race3", 1, 0x9d133adc50b51680ull}};
#endif

INSTANTIATE_TEST_SUITE_P(ShippedLevels, GoldenRace, testing::ValuesIn(kEnds),
                         [](const testing::TestParamInfo<Golden>& info) {
                             return std::string(info.param.level);
                         });
