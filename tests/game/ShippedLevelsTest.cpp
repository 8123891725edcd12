#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/ui/Text.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace Tovrin::Game;

// Each shipped level played from its start to its result with the player's side on autopilot
// (steering through the on-screen stick) and the rival under its tree.
TEST(ShippedLevels, AnAutoplayedRaceOnEachLevelScoresForBothTeamsAndShowsTheResult) {
    for (const std::string level : {"race1", "race2", "race3"}) {
        GameTestWorld w;
        World& world = w.world;
        const LogCapture& log = w.log;
        ASSERT_TRUE(world.Module<SceneLoader>().LoadScene(level)) << level;
        ASSERT_EQ(StickPilot::EngageAll(world), 1) << level;
        auto logic = GameLogicController::Instance();
        auto ui = GameUIController::Instance();
        ASSERT_TRUE(logic && ui) << level;
        ui->StartGame();
        const int startCrowd = static_cast<int>(logic->player->followers.size() + logic->AIplayer->followers.size());
        bool crowdChanged = false;
        bool decided = false;
        std::string livePlayer, liveRival;  // the live scores when the result fell
        auto onResult = [&] {
            decided = true;
            livePlayer = ui->playerScore->text;
            liveRival = ui->AIScore->text;
        };
        logic->OnGameSuccess.Subscribe(&decided, onResult);
        logic->OnGameFail.Subscribe(&decided, onResult);
        for (int frame = 0; frame < 60 * 90 && !decided; ++frame) {
            world.Tick(1.0f / 60.0f);
            const int crowd = static_cast<int>(logic->player->followers.size() + logic->AIplayer->followers.size());
            crowdChanged = crowdChanged || crowd != startCrowd;
        }
        ASSERT_TRUE(decided) << level;
        world.Run(0.1f);
        EXPECT_GT(logic->playerCar->total, 0) << level;
        EXPECT_GT(logic->AICar->total, 0) << level;
        EXPECT_TRUE(crowdChanged) << level << ": no pad changed a crowd";
        EXPECT_TRUE(ui->accountMenu->activeSelf()) << level;
        EXPECT_EQ(ui->accountPScore->text, livePlayer) << level;
        EXPECT_EQ(ui->accountAIScore->text, liveRival) << level;
        EXPECT_NE(ui->accountPScore->text, "0") << level;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << level;
    }
}
