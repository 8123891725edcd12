/*
 * Checks how the game's controllers move between scenes: on to the next level, to a level by
 * index, reloading the current one, and to a scene that cannot be loaded. Each test sets the
 * project's build order first, because indices and the wrap to the first level are worked out from
 * that list. The controllers come from the fixture and live through the loads, while the level's
 * own objects are replaced.
 */
#include "FrameFixture.h"
#include "game/LevelParameter.h"
#include "game/NextLevelControl.h"
#include "platform/data/SceneLoader.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
// The base fixture is built first, so its world exists when the loader reference is bound. The
// list gives level_a index 0, level_b index 1 and level_c index 2.
struct SceneFlow : FrameFixture {
    SceneLoader& scenes;
    SceneFlow() : scenes(world.Module<SceneLoader>()) {
        world.project.buildScenes = {"level_a", "level_b", "level_c"};
        Run(0.05f);
    }
};
}  // namespace

// From index 2, the last of three, the next level is 0, and from there 1. The second step shows
// that the cycle goes on after the wrap.
TEST(GameUIController, LoadNextLevelWrapsToTheFirstScene) {
    SceneFlow f;
    ASSERT_TRUE(f.scenes.LoadScene(2));
    f.ui->LoadNextLevel();
    EXPECT_EQ(f.scenes.activeSceneBuildIndex(), 0);
    EXPECT_NE(f.world.Find("Level_a"), nullptr);
    f.ui->LoadNextLevel();
    EXPECT_EQ(f.scenes.activeSceneBuildIndex(), 1);
    // The controllers survive every load.
    EXPECT_TRUE(Tovrin::Game::GameLogicController::Instance());
    EXPECT_TRUE(Tovrin::Game::GameUIController::Instance());
}

TEST(GameUIController, LoadLevelByIndexOutsideTheBuildOrderIsLoggedAndChangesNothing) {
    SceneFlow f;
    LogCapture log;
    // Loading index 0 first gives a known scene, so the check below can tell that neither 7, past
    // the end, nor -1 moved it.
    ASSERT_TRUE(f.scenes.LoadScene(0));
    f.ui->LoadLevelByIndex(7);
    f.ui->LoadLevelByIndex(-1);
    EXPECT_EQ(f.scenes.activeSceneBuildIndex(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, "no scene with build index"), 2);
}

TEST(GameUIController, ReloadPollsTheAsyncLoadAndReinitialisesTheControllerAndTheUI) {
    SceneFlow f;
    ASSERT_TRUE(f.scenes.LoadScene(1));
    // The old and the new level both have an object of this name. The Ref tells them apart, as it
    // turns false once the old object is destroyed.
    Ref<SceneObject> oldParameter(f.world.Find("LevelParameter"));
    f.ui->ReLoadSelf();
    f.world.Tick(1 / 60.f);
    EXPECT_TRUE(oldParameter);  // still loading
    f.Run(0.2f);
    EXPECT_FALSE(oldParameter);
    SceneObject* fresh = f.world.Find("LevelParameter");
    ASSERT_NE(fresh, nullptr);
    auto& cheer = f.logic->CheerUpItems();
    ASSERT_EQ(cheer.size(), 1u);
    // The controller must hold the flags of the newly loaded level; a list kept from before the
    // reload would point to destroyed objects.
    EXPECT_EQ(cheer[0].Get(), &fresh->transform().Find("Flags")->sceneObject());
    EXPECT_FALSE(cheer[0]->activeSelf());  // InitGame hid the cheer-up items
    EXPECT_EQ(f.logic->statu(), Tovrin::Game::GAME_STATU::PreRunning);
}

// "Next level" into a scene that cannot be loaded says so at every press, and the player stays on
// the result screen of the race just run.
TEST(NextLevelControl, AMissingNextSceneIsReportedAtEveryPressAndTheResultStays) {
    FrameFixture f;
    auto& scenes = f.world.Module<SceneLoader>();
    f.world.project.buildScenes = {"level_a", "no_such_level"};
    f.Run(0.05f);
    // Without this the canvas would be destroyed by the load on the next line, and the result menu
    // with it.
    f.ui->accountMenu->transform().parent()->sceneObject().MarkSurvivesSceneLoads();  // the menus' canvas
    ASSERT_TRUE(scenes.LoadScene(0));
    f.ui->accountMenu->SetActive(true);
    auto* next = f.ui->accountMenu->AddComponent<Tovrin::Game::NextLevelControl>();
    LogCapture log;
    for (int press = 1; press <= 3; ++press) {
        next->Go();
        f.Run(0.2f);
        // The capture keeps messages from earlier presses, so a count equal to the press number
        // means exactly one new report per press: 1, 2, then 3.
        EXPECT_EQ(log.Count(LogLevel::Error, "the next level (build index 1) cannot be loaded"), press);
        EXPECT_EQ(log.Count(LogLevel::Error, "no_such_level"), press);
        EXPECT_TRUE(f.ui->accountMenu->activeSelf());
        EXPECT_EQ(scenes.activeSceneBuildIndex(), 0);
    }
}
