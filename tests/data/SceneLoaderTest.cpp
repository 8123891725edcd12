#include "DataTest.h"

#include "platform/data/SceneLoader.h"

using namespace platform;

namespace {

/// Stays across scene loads and waits for an asynchronous load as the game's menu does.
struct Waiter : Component {
    int buildIndex = 1;
    int framesWaited = -1;
    bool sawLevel = false;
    Routine Wait() {
        auto load = world().Module<SceneLoader>().LoadSceneAsync(buildIndex);
        framesWaited = 0;
        while (!load->isDone()) {
            ++framesWaited;
            co_await NextFrame();
        }
        sawLevel = world().Find("LevelParameter") != nullptr;
    }
};

bool leaderAliveAfterAsking = false;

/// Asks for a scene load from its frame step, as a button handler would.
struct Switcher : Component {
    void OnFrame() override {
        leaderAliveAfterAsking = false;
        world().Module<SceneLoader>().LoadScene(1);
        leaderAliveAfterAsking = world().Find("Leader") != nullptr && sceneObject().name == "Leader";
    }
};

}  // namespace

PLATFORM_COMPONENT(Waiter) {}
PLATFORM_COMPONENT(Switcher) {}

TEST_F(DataTest, BuildOrderGivesCountAndActiveIndex) {
    World world;
    auto& scenes = world.Module<SceneLoader>();
    EXPECT_EQ(scenes.sceneCount(), 2);
    EXPECT_EQ(scenes.activeSceneBuildIndex(), -1);
    ASSERT_TRUE(scenes.LoadScene(1));
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 1);
    ASSERT_TRUE(scenes.LoadScene(0));
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 0);
    EXPECT_EQ(world.Find("LevelParameter"), nullptr);  // the second scene was replaced

    LogCapture log;
    EXPECT_FALSE(scenes.LoadScene(2));
    EXPECT_TRUE(log.Contains("scene build index 2 is outside the build order (2 scenes)"));
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 0);
    EXPECT_NE(world.Find("Leader"), nullptr);
}

TEST_F(DataTest, AsyncLoadCompletesAfterSomeFramesAndSurvivorsStay) {
    World world;
    auto& scenes = world.Module<SceneLoader>();
    ASSERT_TRUE(scenes.LoadScene("small"));
    SceneObject& menu = world.CreateObject("Menu");
    menu.MarkSurvivesSceneLoads();
    world.CreateObject("MenuChild", &menu.transform());
    auto* waiter = menu.AddComponent<Waiter>();
    Ref<SceneObject> leader(world.Find("Leader"));

    waiter->StartRoutine(waiter->Wait());
    EXPECT_TRUE(leader);  // nothing changes inside the call
    for (int i = 0; i < 10 && !waiter->sawLevel; ++i) world.Tick(1 / 60.f);
    EXPECT_TRUE(waiter->sawLevel);
    EXPECT_GE(waiter->framesWaited, 2);
    EXPECT_FALSE(leader);
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 1);
    EXPECT_NE(world.Find("Menu"), nullptr);
    EXPECT_NE(world.Find("Menu/MenuChild"), nullptr);

    // A refused asynchronous load is done at once and changes nothing.
    LogCapture log;
    auto bad = scenes.LoadSceneAsync(7);
    EXPECT_TRUE(bad->isDone());
    EXPECT_FALSE(bad->succeeded());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(DataTest, LoadAskedDuringAFrameWaitsForTheEndOfThatFrame) {
    World world;
    auto& scenes = world.Module<SceneLoader>();
    ASSERT_TRUE(scenes.LoadScene("small"));
    auto* switcher = world.Find("Leader")->AddComponent<Switcher>();
    Ref<Switcher> alive(switcher);
    world.Tick(1 / 60.f);
    EXPECT_TRUE(leaderAliveAfterAsking);
    EXPECT_FALSE(alive);  // freed at the end of the frame, not inside its own frame step
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 1);
    EXPECT_NE(world.Find("LevelParameter"), nullptr);
}

// What survives a scene load belongs to its mode: it stays while scenes of that mode follow each
// other and is gone before a scene of another mode is built, so that scene's objects never meet it.
TEST_F(DataTest, SurvivorsStayWithinTheirModeAndAreFreedBeforeAnotherModesScene) {
    World world;
    auto& scenes = world.Module<SceneLoader>();
    ASSERT_TRUE(scenes.LoadSceneText(R"({"mode": "race", "objects": [{"name": "Level"}]})", "a.json"));
    EXPECT_EQ(scenes.activeSceneMode(), "race");
    const auto loads = scenes.scenesLoaded();
    Ref<SceneObject> menu(&world.CreateObject("Menu"));
    menu->MarkSurvivesSceneLoads();

    ASSERT_TRUE(scenes.LoadSceneText(R"({"mode": "race", "objects": [{"name": "Level2"}]})", "b.json"));
    EXPECT_TRUE(menu) << "a scene of the same mode keeps it";
    EXPECT_EQ(scenes.scenesLoaded(), loads + 1);

    ASSERT_TRUE(scenes.LoadSceneText(R"({"mode": "runner", "objects": [{"name": "Run"}]})", "c.json"));
    EXPECT_FALSE(menu) << "a scene of another mode starts without it";
    EXPECT_EQ(scenes.activeSceneMode(), "runner");
    EXPECT_NE(world.Find("Run"), nullptr);

    // A scene that names no mode is a mode of its own ("").
    Ref<SceneObject> hud(&world.CreateObject("Hud"));
    hud->MarkSurvivesSceneLoads();
    ASSERT_TRUE(scenes.LoadSceneText(R"({"objects": []})", "d.json"));
    EXPECT_FALSE(hud);
    EXPECT_EQ(scenes.activeSceneMode(), "");
}
