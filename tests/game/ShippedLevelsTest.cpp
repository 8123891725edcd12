#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/Timer.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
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
    const Level levels[] = {{"Level 1: Market Square", "textures/previews/race1-preview.png", 40},
                            {"Level 2: Two Warehouses", "textures/previews/race2-preview.png", 45},
                            {"Level 3: The Big Yard", "textures/previews/race3-preview.png", 55}};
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
        world.Run(1.2f);  // the result card counts both scores up
        EXPECT_GT(logic->playerCar->total, 0) << level.title;
        EXPECT_GT(logic->AICar->total, 0) << level.title;
        EXPECT_TRUE(crowdChanged) << level.title << ": no pad changed a crowd";
        EXPECT_TRUE(ui->accountMenu->activeSelf()) << level.title;
        EXPECT_EQ(ui->accountPScore->text, livePlayer) << level.title;
        EXPECT_EQ(ui->accountAIScore->text, liveRival) << level.title;
        EXPECT_NE(ui->accountPScore->text, "0") << level.title;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << level.title;

        // After a win the main button moves on; after a loss the second one does.
        SceneObject* next = world.Find("NextButton");
        TapControl(world, next && next->activeInHierarchy() ? "NextButton" : "SkipButton");
        world.Run(0.2f);
    }
    // The cycle wraps to the first level.
    auto ui = GameUIController::Instance();
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->levelName->text, levels[0].title);
    EXPECT_EQ(GameLogicController::Instance()->timer->totalSecond, levels[0].seconds);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

namespace {

// Where the race's actors stand: each leader and the middle of its crowd. (Followers may shuffle
// into their places round a standing leader; a crowd that runs off moves its middle.)
std::vector<Vector3> RacePositions(GameLogicController& logic) {
    std::vector<Vector3> out;
    for (PlayerSignController* leader : {logic.player.Get(), logic.AIplayer.Get()}) {
        out.push_back(leader->transform().position());
        Vector3 sum(0);
        int n = 0;
        for (auto& f : leader->followers)
            if (f) sum = sum + f->transform().position(), ++n;
        out.push_back(n > 0 ? sum / static_cast<float>(n) : sum);
    }
    return out;
}

// Plays the loaded level to its result, the player's side declared the winner (a won race is
// the one that leaves the controller's state at Running).
void WinTheRace(World& world) {
    auto logic = GameLogicController::Instance();
    logic->timer->totalSecond = 4;  // a short race: what follows it is the point
    TapControl(world, "StartButton");
    logic->GameStatuChange();
    bool won = false;
    logic->OnGameSuccess.Subscribe(&won, [&] { won = true; });
    for (int frame = 0; frame < 60 * 20 && !won; ++frame) world.Tick(1.0f / 60.0f);
    logic->OnGameSuccess.Unsubscribe(&won);
    ASSERT_TRUE(won);
    world.Run(0.5f);
}

}  // namespace

// After a won race, whatever brings the next race (the next level, the same level again, the
// pause menu's way back to the level's menu) brings it standing still: the menu may wait as long
// as the player likes, nothing of the race runs until Start, and then both sides set off
// together.
TEST(ShippedLevels, NothingOfTheNextRaceRunsBeforeStartHoweverLongTheMenuWaits) {
    struct Case {
        const char* how;
        const char* control;
        bool throughPause;
    };
    const Case cases[] = {{"next level", "NextButton", false}, {"pause menu", "PauseMenuButton", true}};
    for (const Case& c : cases) {
        GameTestWorld w;
        World& world = w.world;
        world.screen = {540, 960};
        world.Module<Input>();
        ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("race1"));
        world.Tick(1.0f / 60.0f);
        WinTheRace(world);
        if (c.throughPause) {
            // A won race, then the next one started and left through the pause menu mid-race.
            TapControl(world, "AgainButton");
            world.Run(0.3f);
            auto logic = GameLogicController::Instance();
            const Vector3 rivalAtStart = logic->AIplayer->transform().position();
            world.Run(1.0f);  // within the first level's start delay of 4 s
            EXPECT_LT(math::Magnitude(logic->AIplayer->transform().position() - rivalAtStart), 0.3f)
                << "play again: the rival kept its start delay";
            EXPECT_EQ(logic->AICar->total, 0);
            TapControl(world, "PauseButton");
        }
        TapControl(world, c.control);
        // The crowds gather round their leaders, as on a first launch (a gathering crowd may
        // nudge its leader a step or two before it settles).
        world.Run(20.0f);
        auto logic = GameLogicController::Instance();
        auto ui = GameUIController::Instance();
        ASSERT_TRUE(ui->mainMenu->activeInHierarchy()) << c.how;
        const std::size_t crowd = logic->player->followers.size() + logic->AIplayer->followers.size();
        const std::vector<Vector3> before = RacePositions(*logic);
        const std::string count = logic->timer->bindText->text;
        world.Run(30.0f);
        EXPECT_EQ(logic->playerCar->total, 0) << c.how;
        EXPECT_EQ(logic->AICar->total, 0) << c.how;
        EXPECT_EQ(logic->timer->bindText->text, count) << c.how << ": the countdown ran on the menu";
        EXPECT_EQ(logic->player->followers.size() + logic->AIplayer->followers.size(), crowd) << c.how;
        const std::vector<Vector3> after = RacePositions(*logic);
        for (std::size_t k = 0; k < after.size(); ++k)
            EXPECT_LT(math::Magnitude(after[k] - before[k]), 0.5f) << c.how << ": actor " << k << " moved";
        auto* agent = logic->AIplayer->GetComponent<NavAgent>();
        ASSERT_TRUE(agent) << c.how;
        EXPECT_LT(math::Magnitude(agent->velocity()), 0.01f) << c.how;

        // Start: the rival keeps its own start delay, counted from now.
        const Vector3 rivalAtStart = logic->AIplayer->transform().position();
        TapControl(world, "StartButton");
        world.Run(0.5f);
        EXPECT_LT(math::Magnitude(logic->AIplayer->transform().position() - rivalAtStart), 0.3f) << c.how;
        EXPECT_EQ(logic->AICar->total, 0) << c.how;
    }
}
