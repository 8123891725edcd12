/*
 * Loads a scene from data instead of building one in code, and follows a single race from its
 * automatic start to the account menu, checking that nothing was logged as an error.
 */
#include "crowd/CollectorArea.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/ui/Text.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace Tovrin::Game;

// The shipped race-frame scene: it starts by itself, counts down five seconds and shows the
// result menu with both scores.
TEST(FrameScene, CountsDownToTheResultMenuWithBothScores) {
    GameTestWorld w;
    World& world = w.world;
    const LogCapture& log = w.log;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("frame"));
    world.Run(1.0f);
    auto ui = GameUIController::Instance();
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->statu(), GAME_STATU::Running);
    EXPECT_FALSE(ui->mainMenu->activeSelf());

    auto* cars = world.Find("Car0")->GetComponent<CollectorArea>();
    auto* rivalCar = world.Find("Car1")->GetComponent<CollectorArea>();
    // Both the total and the text are set, because the total decides the winner and the text is
    // what the account menu shows.
    cars->total = 700;
    cars->linked_text->text = "700";
    rivalCar->total = 300;
    rivalCar->linked_text->text = "300";
    // Five seconds of countdown, 2 s after zero and 1.5 s to the decision; the second already run
    // is the margin.
    world.Run(5.0f + 2.0f + 1.5f);
    EXPECT_TRUE(ui->accountMenu->activeSelf());
    EXPECT_EQ(ui->accountPScore->text, "700");
    EXPECT_EQ(ui->accountAIScore->text, "300");
    EXPECT_TRUE(world.Find("Canvas/AccountMenu/Win") != nullptr);
    EXPECT_EQ(world.Find("Canvas/AccountMenu/Lose"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}
