/*
 * Drives the level manager through loading, advancing, wrapping and reloading, and watches which
 * level instances remain under the level root. Leaving a level has a delayed part, half a second
 * later, so many tests look just before and just after that moment. The race frame is there
 * because loading a level also resets the logic and UI controllers, and because the manager casts
 * its view rays from the frame's camera.
 */
#include "FrameFixture.h"
#include "game/LevelManager.h"
#include "game/LevelParameter.h"
#include "platform/core/Debug.h"
#include "platform/data/Resources.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace Tovrin::Game;

namespace {

// The race frame with a level manager holding the test levels: 0 is kept when left
// (SelfDestory), 1 is kept for good (CompleteSave), 2 is destroyed (CompleteDestory).
struct LevelWorld : FrameFixture {
    // Created after the race frame, whose constructor has already finished by then.
    LevelManager* levels = nullptr;
    explicit LevelWorld(std::vector<std::string> names = {"levels/test_level0", "levels/test_level1",
                                                          "levels/test_level2"}) {
        auto& o = world.CreateObject("LevelManager");
        levels = o.AddComponent<LevelManager>();
        levels->levelRoot = &world.CreateObject("LevelRoot").transform();
        for (auto& n : names) levels->levelSet.push_back(Resources::Load<ObjectTemplate>(n));
        // Runs the first frames once the root and the level set are filled, so each test begins
        // with start-up done.
        Run(0.05f);
    }
    // Counts the direct children with this name, including a level that has been left but is still
    // waiting to be destroyed.
    int Instances(const std::string& name) const {
        int n = 0;
        for (Transform* t : levels->levelRoot->children()) n += t->sceneObject().name == name;
        return n;
    }
};

}  // namespace

TEST(LevelManager, TheWrapDestroysTheLastLevelAndEveryKeptOneButNotSavedOnes) {
    LevelWorld w;
    w.levels->LoadLevel(0);
    w.levels->LoadNextLevel();  // 0 is kept (SelfDestory), 1 loads
    w.Run(0.6f);
    EXPECT_EQ(w.levels->keptCount(), 1);
    EXPECT_EQ(w.Instances("TestLevel0"), 1);
    w.levels->LoadNextLevel();  // 1 is saved for good, 2 loads
    w.levels->LoadNextLevel();  // the wrap: 0 loads; 2, and every kept level, go 0.5 s later
    EXPECT_EQ(w.levels->currentLevelIndex(), 0);
    // 0.45 s and then 0.1 s fall on either side of the 0.5 s delay, so level 2 is seen first
    // present and then gone.
    w.Run(0.45f);
    EXPECT_EQ(w.Instances("TestLevel2"), 1);
    w.Run(0.1f);
    EXPECT_EQ(w.Instances("TestLevel2"), 0);
    EXPECT_EQ(w.Instances("TestLevel0"), 1);  // the new level 0 only
    EXPECT_EQ(w.Instances("TestLevel1"), 1);  // saved for good
    // Level 1 is still in the scene, yet the count is 0: being saved for good is not the same as
    // being on the kept list.
    EXPECT_EQ(w.levels->keptCount(), 0);
}

TEST(LevelManager, KeptLevelStaysInTheSceneWithItsHookRun) {
    LevelWorld w;
    w.levels->LoadLevel(0);
    LevelParameter* first = w.levels->currentLevel();
    ASSERT_NE(first, nullptr);
    w.levels->LoadNextLevel();
    EXPECT_EQ(w.levels->currentLevelIndex(), 1);
    // The level is not counted as kept at once; this happens with the delayed step, which 0.55 s
    // takes in.
    EXPECT_EQ(w.levels->keptCount(), 0);
    w.Run(0.55f);
    EXPECT_EQ(w.levels->keptCount(), 1);
    EXPECT_TRUE(Ref<LevelParameter>(first));
}

TEST(LevelManager, WithOneTemplateEveryNextLevelIsAWrap) {
    LevelWorld w({"levels/test_level1"});  // even a level that would be saved
    w.levels->LoadNextLevel();             // nothing in play yet: loads 0, disposes of nothing
    EXPECT_EQ(w.Instances("TestLevel1"), 1);
    // The index after 0 is past the end of a set of one, so level 0 loads again. Both copies exist
    // until the delay is over, and the wrap destroys the old one although its setting would
    // otherwise save it.
    w.levels->LoadNextLevel();
    EXPECT_EQ(w.Instances("TestLevel1"), 2);
    w.Run(0.55f);
    EXPECT_EQ(w.Instances("TestLevel1"), 1);
}

TEST(LevelManager, NextLevelBeforeAnyLoadsLevelOne) {
    LevelWorld w;
    w.levels->LoadNextLevel();
    // With no level in play the manager still advances from index 0, so the first level to appear
    // is 1.
    EXPECT_EQ(w.levels->currentLevelIndex(), 1);
    EXPECT_EQ(w.Instances("TestLevel1"), 1);
    EXPECT_EQ(w.levels->levelRoot->childCount(), 1);
}

TEST(LevelManager, LoadLevelLogsAndReinitialisesAndABadIndexLoadsNothing) {
    LevelWorld w;
    LogCapture log;
    w.ui->StartGame();
    w.Run(0.05f);
    w.levels->LoadLevel(2);
    EXPECT_TRUE(log.Contains("LoadLevel=>2"));
    // Loading a level during a race puts it back to its state before the start and shows the main
    // menu.
    EXPECT_EQ(w.logic->statu(), GAME_STATU::PreRunning);
    EXPECT_TRUE(w.ui->mainMenu->activeSelf());
    // The set holds indices 0 to 2. The request is logged before it is refused, and level 2 stays
    // current and in the scene.
    w.levels->LoadLevel(4);
    EXPECT_TRUE(log.Contains("LoadLevel=>4"));
    EXPECT_EQ(log.Count(LogLevel::Error, "no level template at index 4"), 1);
    EXPECT_EQ(w.levels->currentLevelIndex(), 2);
    EXPECT_EQ(w.levels->levelRoot->childCount(), 1);
}

TEST(LevelManager, ReloadStartsOverWhenTheScreenIsWhite) {
    LevelWorld w;
    w.levels->LoadLevel(0);
    w.ui->StartGame();
    w.Run(0.1f);
    EXPECT_EQ(w.logic->statu(), GAME_STATU::Running);
    w.levels->ReloadCurrentLevel();
    // The race goes on while the screen fills and is reset between 0.28 s and 0.32 s.
    w.Run(0.28f);
    EXPECT_EQ(w.logic->statu(), GAME_STATU::Running);
    w.Run(0.04f);
    EXPECT_EQ(w.logic->statu(), GAME_STATU::PreRunning);
    EXPECT_TRUE(w.ui->mainMenu->activeSelf());
    EXPECT_EQ(w.levels->levelRoot->childCount(), 1);  // not rebuilt
}

TEST(LevelManager, StartUpHandsTheCameraRaysToTheController) {
    LevelWorld w;
    const Ray& r = w.logic->originCenterRay();
    const Vector3 forward = w.camera->transform().forward();
    // The dot product of two unit vectors is 1 when they point the same way.
    EXPECT_NEAR(glm::dot(r.direction, forward), 1, 1e-4);
}

TEST(LevelManager, ViewRaysAreDrawnRedTenMetresLongForFiftySecondsWhenDebugDrawingIsOn) {
    LevelWorld w;
    w.levels->CalculateViewportToWorld();
    EXPECT_EQ(w.world.FindModule<Debug>(), nullptr);  // drawing off: nothing kept

    Debug::SetDrawing(w.world, true);
    w.camera->transform().SetPosition({1, 5, -7});
    w.levels->CalculateViewportToWorld();
    // A reference to the live list, so the size checks further down see lines that have since
    // expired.
    const auto& lines = w.world.Module<Debug>().lines();
    ASSERT_EQ(lines.size(), 5u);
    const Ray& centre = w.levels->centerRay();
    EXPECT_EQ(lines[0].from, centre.origin);
    EXPECT_NEAR(glm::distance(lines[0].to, centre.origin + centre.direction * 10.0f), 0, 1e-4);
    // The centre ray is drawn first, followed by the one through the middle of the right edge, at
    // viewport (1, 0.5).
    const Vector3 right = w.camera->ViewportPointToRay({1, 0.5f, 0}).direction;
    EXPECT_NEAR(glm::dot(math::Normalized(lines[1].to - lines[1].from), right), 1, 1e-4);
    for (const DebugLine& l : lines) {
        EXPECT_NEAR(glm::distance(l.from, l.to), 10, 1e-3);
        EXPECT_EQ(l.color.r, 1);
        EXPECT_EQ(l.color.g, 0);
    }
    // 49.9 s and then 0.3 s more fall on either side of the fifty seconds.
    w.world.Run(49.9f, 0.1f);
    EXPECT_EQ(lines.size(), 5u);
    w.world.Run(0.3f, 0.1f);
    EXPECT_TRUE(lines.empty());
}
