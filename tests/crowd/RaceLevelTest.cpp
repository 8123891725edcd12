#include "tests/common/GameTestWorld.h"

#include "game/GameLogicController.h"
#include "platform/data/SceneLoader.h"

using namespace platform;

// The test level runs a whole race by itself: both leaders walk their routes, stickmen grab goods
// and carry them into their cars, and the countdown ends it with a result.
TEST(RaceLevel, RunsFromStartToResultWithGoodsScoredThroughBothCars) {
    GameTestWorld w;
    World& world = w.world;
    const LogCapture& log = w.log;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("crowd_test"));
    auto* logic = Tovrin::Game::GameLogicController::Instance().Get();
    ASSERT_NE(logic, nullptr);
    int results = 0;
    logic->OnGameSuccess.Subscribe(&results, [&] { ++results; });
    logic->OnGameFail.Subscribe(&results, [&] { ++results; });

    int grabbedAtOnce = 0;
    for (int frame = 0; frame < 30 * 60; ++frame) {
        world.Tick(1.0f / 60);
        if (frame % 30 == 0)
            grabbedAtOnce = std::max(grabbedAtOnce, int(world.FindObjectsWithTag("Grabbed").size()));
    }
    EXPECT_EQ(results, 1);
    EXPECT_GT(grabbedAtOnce, 0);
    EXPECT_GT(logic->playerCar->total, 0);
    EXPECT_GT(logic->AICar->total, 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // The punch's clip events wait for the animation-event relay; nothing else may complain.
    for (const auto& line : log.Lines())
        if (line.level != LogLevel::Info && line.text.find("clip event") == std::string::npos)
            ADD_FAILURE() << line.text;
    std::printf("player %d, rival %d\n", logic->playerCar->total, logic->AICar->total);
}
