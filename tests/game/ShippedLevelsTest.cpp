#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/Timer.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace Tovrin::Game;

namespace {

// A finger on the screen: down and up on the centre of the named control, one frame each.
void TapControl(World& world, const std::string& name) {
    SceneObject* control = world.Find(name);
    ASSERT_TRUE(control && control->activeInHierarchy()) << name << " is not on screen";
    RectTransform* rect = control->GetComponent<RectTransform>();
    ASSERT_TRUE(rect) << name;
    const Rect r = rect->screenRect();
    const Vector2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    auto& input = world.Module<Input>();
    input.ScriptPointer(PointerPhase::Down, centre, world.time.unscaledTime);
    world.Tick(1.0f / 60.0f);
    input.ScriptPointer(PointerPhase::Up, centre, world.time.unscaledTime);
    world.Tick(1.0f / 60.0f);
}

}  // namespace

// The three shipped levels as a player meets them: Start on the main menu, the race with the
// player's side on autopilot (steering through the on-screen stick) and the rival under its tree,
// the result, then "Next level" on the result screen; each level shows its own name, tip picture
// and countdown, and the cycle comes back to the first level.
TEST(ShippedLevels, NextLevelBringsEachLevelWithItsOwnFaceAndEveryRaceIsDecided) {
    struct Level {
        std::string title, tip;
        int seconds;
    };
    const Level levels[] = {{"Level 1: Market Square", "textures/tips/level0.png", 40},
                            {"Level 2: Two Warehouses", "textures/tips/level1.png", 45},
                            {"Level 3: The Big Yard", "textures/tips/level2.png", 55}};
    GameTestWorld w;
    World& world = w.world;
    const LogCapture& log = w.log;
    world.screen = {540, 960};
    world.Module<Input>();
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("race1"));
    world.Tick(1.0f / 60.0f);
    for (const Level& level : levels) {
        auto logic = GameLogicController::Instance();
        auto ui = GameUIController::Instance();
        ASSERT_TRUE(logic && ui) << level.title;
        ASSERT_TRUE(ui->mainMenu->activeInHierarchy()) << level.title;
        EXPECT_EQ(ui->levelName->text, level.title);
        EXPECT_EQ(ui->levelBoard->sprite, level.tip) << level.title;
        ASSERT_TRUE(logic->timer) << level.title;
        EXPECT_EQ(logic->timer->totalSecond, level.seconds) << level.title;

        TapControl(world, "StartButton");
        ASSERT_EQ(StickPilot::EngageAll(world), 1) << level.title;
        world.Tick(1.0f / 60.0f);
        EXPECT_EQ(logic->timer->bindText->text, std::to_string(level.seconds) + "s") << level.title;
        const int startCrowd =
            static_cast<int>(logic->player->followers.size() + logic->AIplayer->followers.size());
        bool crowdChanged = false;
        bool decided = false;
        double decidedAt = 0;
        std::string livePlayer, liveRival;  // the live scores when the result fell
        auto onResult = [&] {
            decided = true;
            decidedAt = world.time.time;
            livePlayer = ui->playerScore->text;
            liveRival = ui->AIScore->text;
        };
        const double startedAt = world.time.time;
        logic->OnGameSuccess.Subscribe(&decided, onResult);
        logic->OnGameFail.Subscribe(&decided, onResult);
        for (int frame = 0; frame < 60 * 90 && !decided; ++frame) {
            world.Tick(1.0f / 60.0f);
            const int crowd =
                static_cast<int>(logic->player->followers.size() + logic->AIplayer->followers.size());
            crowdChanged = crowdChanged || crowd != startCrowd;
        }
        logic->OnGameSuccess.Unsubscribe(&decided);
        logic->OnGameFail.Unsubscribe(&decided);
        ASSERT_TRUE(decided) << level.title;
        // The countdown, its 2 s at zero and the 1.5 s before the comparison.
        EXPECT_NEAR(decidedAt - startedAt, level.seconds + 3.5, 0.2) << level.title;
        world.Run(0.1f);
        EXPECT_GT(logic->playerCar->total, 0) << level.title;
        EXPECT_GT(logic->AICar->total, 0) << level.title;
        EXPECT_TRUE(crowdChanged) << level.title << ": no pad changed a crowd";
        EXPECT_TRUE(ui->accountMenu->activeSelf()) << level.title;
        EXPECT_EQ(ui->accountPScore->text, livePlayer) << level.title;
        EXPECT_EQ(ui->accountAIScore->text, liveRival) << level.title;
        EXPECT_NE(ui->accountPScore->text, "0") << level.title;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << level.title;

        TapControl(world, "NextButton");
        world.Run(0.2f);
    }
    // The cycle wraps to the first level.
    auto ui = GameUIController::Instance();
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->levelName->text, levels[0].title);
    EXPECT_EQ(GameLogicController::Instance()->timer->totalSecond, levels[0].seconds);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}
