#include "FrameFixture.h"
#include "game/data/TextureSet.h"
#include "kit/EasyLock.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using Tovrin::Game::GAME_STATU;

namespace {

// Plays a race of `seconds` to its result with the given car totals set just before the end.
void PlayRace(FrameFixture& f, int playerTotal, int rivalTotal) {
    f.ui->StartGame();
    f.Run(static_cast<float>(f.timer->totalSecond) + 1.0f);
    f.playerCar->total = playerTotal;
    f.rivalCar->total = rivalTotal;
    f.Run(1.0f + 1.5f + 1.1f);  // 2 s after zero, the 1.5 s decision, the 1 s camera zoom
}

}  // namespace

TEST(GameLogicController, StartGameDefersTheRaceStartToTheTweenStep) {
    FrameFixture f;
    f.Run(0.05f);
    EXPECT_EQ(f.logic->statu(), GAME_STATU::PreRunning);
    f.ui->StartGame();
    EXPECT_FALSE(f.timer->sceneObject().activeSelf());
    EXPECT_EQ(f.logic->statu(), GAME_STATU::PreRunning);
    EXPECT_TRUE(f.events.empty());
    f.world.Tick(1 / 60.f);
    EXPECT_TRUE(f.timer->sceneObject().activeSelf());
    EXPECT_TRUE(f.TimerCounting());
    EXPECT_TRUE(f.joystick->activeSelf());
    EXPECT_EQ(f.logic->statu(), GAME_STATU::Running);
    EXPECT_EQ(f.ui->statu(), GAME_STATU::Running);
    EXPECT_EQ(f.events, std::vector<std::string>{"running"});
}

TEST(GameLogicController, AutoStartAtStartUpComesAfterInitGame) {
    FrameFixture f(3, /*autoStart=*/true);
    f.world.Tick(1 / 60.f);
    EXPECT_EQ(f.logic->statu(), GAME_STATU::Running);
    EXPECT_FALSE(f.ui->mainMenu->activeSelf());
    EXPECT_TRUE(f.ui->gameMenu->activeSelf());
}

TEST(GameLogicController, ResultNeedsAStrictlyHigherPlayerTotal) {
    struct Case {
        int player, rival;
        const char* event;
        GAME_STATU state;
    };
    for (const Case c :
         {Case{10, 10, "fail", GAME_STATU::Account}, Case{11, 10, "success", GAME_STATU::Running},
          Case{0, 5, "fail", GAME_STATU::Account}}) {
        FrameFixture f(2);
        f.Run(0.05f);
        PlayRace(f, c.player, c.rival);
        EXPECT_EQ(f.events, (std::vector<std::string>{"running", c.event})) << c.player << " vs " << c.rival;
        EXPECT_EQ(f.logic->statu(), c.state);
        EXPECT_EQ(f.cheer->activeSelf(), std::string(c.event) == "success");
        EXPECT_NEAR(f.camera->fieldOfView, 27, 0.01);
        EXPECT_EQ(f.joystick->activeSelf(), false);
        EXPECT_EQ(f.player->GetComponent<RigidBody>()->constraints, FreezeAxes::All);
    }
}

TEST(GameLogicController, TheDecisionTakesTheTotalsOneAndAHalfSecondsAfterTheEnd) {
    FrameFixture f(2);
    f.Run(0.05f);
    f.ui->StartGame();
    f.Run(2.0f + 2.0f + 0.05f);  // countdown and the 2 s after zero: the race has ended
    f.playerCar->total = 3;      // comes in before the decision: counts
    f.Run(1.5f);
    f.rivalCar->total = 100;  // after the decision: changes nothing
    f.Run(0.5f);
    EXPECT_EQ(f.events.back(), "success");
}

TEST(GameLogicController, GameOverInAccountDoesNothingAndGameStatuChangeTurnsALossIntoAWin) {
    {
        FrameFixture f;
        f.Run(0.05f);
        f.logic->GameOver();
        f.logic->GameOver();
        EXPECT_EQ(f.events, std::vector<std::string>{"fail"});
    }
    FrameFixture g(2);  // single-instance components: one race frame at a time
    g.Run(0.05f);
    g.logic->GameStatuChange();
    PlayRace(g, 0, 50);
    EXPECT_EQ(g.events.back(), "success");
    EXPECT_EQ(g.logic->statu(), GAME_STATU::Running);
}

TEST(GameLogicController, ReinitialisingAgainstTheSameTimerEndsTheRaceOnce) {
    FrameFixture f(2);
    f.Run(0.05f);
    f.logic->InitGame();
    f.logic->InitGame();
    PlayRace(f, 0, 1);
    EXPECT_EQ(f.timer->OnDoneCount.Count(), 1);
    EXPECT_EQ(f.events, (std::vector<std::string>{"running", "fail"}));
}

TEST(GameLogicController, CheckGameSuccessFreesTheCameraKeepingItsPlace) {
    FrameFixture f;
    f.camera->transform().parent()->SetPosition({0, 10, -5});
    f.Run(0.05f);
    const Vector3 before = f.camera->transform().position();
    f.logic->CheckGameSuccess();
    EXPECT_EQ(f.camera->transform().parent(), nullptr);
    EXPECT_NEAR(f.camera->transform().position().y, before.y, 1e-4);
    EXPECT_EQ(f.logic->statu(), GAME_STATU::Account);
}

TEST(GameLogicController, StartUpLoadsTheTextureSetAndInitialisesTheRace) {
    FrameFixture f;
    f.cheer->SetActive(true);
    f.Run(0.05f);
    // Start-up loaded the texture set and keeps it: the cache, the controller and this look share it.
    const auto textureSet = Resources::Load<TextureSet>("Data/FemaleConf2");
    EXPECT_NE(textureSet, nullptr);
    EXPECT_GE(textureSet.use_count(), 3);
    EXPECT_FALSE(f.cheer->activeSelf());
    EXPECT_EQ(f.logic->statu(), GAME_STATU::PreRunning);
}

// A race whose countdown disappears (its object, the menu holding it, or a level that never set
// it) still ends, with one line saying why; a countdown that is only hidden is reported once.
TEST(GameLogicController, ARaceWithoutItsCountdownStillEndsAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(FrameFixture&)> breakIt;
        bool ends;
    };
    const Case cases[] = {
        {"countdown destroyed", [](FrameFixture& f) { f.world.Destroy(f.timer->sceneObject()); }, true},
        {"its menu destroyed", [](FrameFixture& f) { f.world.Destroy(*f.ui->gameMenu); }, true},
        {"never set", [](FrameFixture& f) { f.logic->timer = {}; }, true},
        {"hidden", [](FrameFixture& f) { f.timer->sceneObject().SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        FrameFixture f(30);
        f.Run(0.05f);
        f.ui->StartGame();
        f.Run(0.5f);
        LogCapture log;
        c.breakIt(f);
        f.Run(1.5f + 0.5f);
        EXPECT_EQ(f.events.size(), c.ends ? 2u : 1u) << c.what;
        EXPECT_EQ(log.Count(LogLevel::Error, "timer: the race's countdown is gone"), c.ends ? 1 : 0)
            << c.what;
        EXPECT_EQ(log.Count(LogLevel::Warning, "timer: the countdown 'Canvas/GameMenu/Timer' is hidden"),
                  c.ends ? 0 : 1)
            << c.what;
        f.Run(1.0f);
        EXPECT_EQ(log.Count(LogLevel::Error), c.ends ? 1 : 0) << c.what << ": said once";
    }
}

// The result screen of the test level, with every stickman's face turned to the camera, finds
// what it needs through kept references and indexes: a frame of it walks the scene not once.
TEST(GameLogicController, TheResultScreenWalksTheSceneNoMore) {
    GameTestWorld s;
    ASSERT_TRUE(s.world.Module<SceneLoader>().LoadScene("crowd_test"));
    s.Step();
    auto logic = Tovrin::Game::GameLogicController::Instance();
    GameTestWorld::AddFollowers(*logic->player, 10);
    GameTestWorld::AddFollowers(*logic->AIplayer, 10);
    s.Run(1.0f);
    logic->CheckGameStatu();  // the countdown's end, now
    s.Run(2.0f);              // the comparison after 1.5 s puts the faces up
    ASSERT_GE(s.world.FindObjectsOfType<Tovrin::Tool::EasyLock>().size(), 20u);
    const std::uint64_t walks = s.world.sceneWalks();
    s.Run(1.0f);
    EXPECT_EQ(s.world.sceneWalks(), walks);
}
