// Live reload takes in changed level files and refuses broken ones, keeping what runs.
#include "app/devtools/LiveReload.h"

#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "platform/ui/Text.h"
#include "tests/common/GameTestWorld.h"
#include "tests/common/ScratchAssets.h"

#include "platform/anim/Animator.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/bt/TreeAsset.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform;
using namespace crowdrace::devtools;

namespace {

class LiveReloadTest : public ScratchAssets {
protected:
    // Smallest scene text with one named object, so a test can tell which version of a file is
    // running by looking that name up. The name is pasted in unescaped, so it must hold no quote
    // or backslash.
    static std::string Scene(const std::string& name) {
        return R"({ "objects": [ { "name": ")" + name + R"(" } ] })";
    }
};

TEST_F(LiveReloadTest, AChangedSceneRestartsAndABrokenOneIsRefusedWithItsMessage) {
    Write("scenes/level.json", Scene("First"));
    World world;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("level"));
    // The watcher has to be built after the first write and before the second: files present now
    // count as known, and later differences are what Poll reports.
    LiveReload reload(root.string());
    EXPECT_TRUE(reload.Poll().empty());  // what was there at the start is the baseline

    Write("scenes/level.json", Scene("Second one"));
    Write("scenes/other.json", Scene("Elsewhere"));
    // Poll gives paths relative to the assets folder. Apply answers with one result per path in
    // the same order, which the indexes below rely on.
    const auto changed = reload.Poll();
    EXPECT_EQ(changed, (std::vector<std::string>{"scenes/level.json", "scenes/other.json"}));
    // The last argument names the running scene without folder or extension. "level" matches
    // scenes/level.json, so that file restarts the scene, while scenes/other.json is taken in
    // without a restart.
    const auto results = reload.Apply(world, changed, "level");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].reloaded && results[0].sceneRestarted);
    EXPECT_FALSE(results[1].sceneRestarted);  // not the running scene
    EXPECT_NE(world.Find("Second one"), nullptr);
    EXPECT_EQ(world.Find("First"), nullptr);
    EXPECT_EQ(world.Find("Elsewhere"), nullptr);

    // The text "up" stands where a number belongs. The refusal has to log both the file and the
    // place inside it, /objects/0/position.
    Write("scenes/level.json", R"({ "objects": [ { "name": "Third", "position": [1, "up", 0] } ] })");
    LogCapture log;
    // Poll hands over the change here, inside the call, so the refused version already counts as
    // seen when Poll is asked again at the end.
    const auto refused = reload.Apply(world, reload.Poll(), "level");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_FALSE(refused[0].reloaded);
    EXPECT_FALSE(refused[0].sceneRestarted);
    EXPECT_NE(world.Find("Second one"), nullptr);  // what ran goes on
    EXPECT_EQ(world.Find("Third"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "scenes/level.json"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "/objects/0/position"), 1);
    EXPECT_TRUE(reload.Poll().empty());  // a refused file is not taken up again until it changes
}

// Links that lead out of the assets folder (a file, a folder) are not watched, and each is said
// once; a link within it is watched as its target.
TEST_F(LiveReloadTest, LinksOutOfTheAssetsFolderAreNamedOnceAndNotWatched) {
    // A sibling of the assets folder, so links to it really lead out of the root.
    const fs::path outside = root.parent_path() / "outside";
    fs::create_directories(outside / "more");
    // The temporary stream is destroyed at the end of the statement, which closes the file and
    // puts its text on disk before the next step.
    std::ofstream(outside / "far.json") << Scene("Far");
    std::ofstream(outside / "more" / "deep.json") << Scene("Deep");
    Write("scenes/near.json", Scene("Near"));
    fs::create_symlink(outside / "far.json", root / "scenes" / "far.json");
    fs::create_directory_symlink(outside / "more", root / "scenes" / "more");
    fs::create_symlink(root / "scenes" / "near.json", root / "scenes" / "alias.json");
    // Captures before the watcher is built, so warnings given while it first looks through the
    // folder are counted too.
    LogCapture log;
    LiveReload reload(root.string());
    // Changes the target of the outward link. If that link were followed, Poll would report a
    // second path besides scenes/near.json.
    std::ofstream(outside / "far.json") << Scene("Farther");
    Write("scenes/near.json", Scene("Nearer"));
    // One entry, although near.json can also be reached through alias.json: the change is reported
    // under the target's name and not once more under the link's.
    EXPECT_EQ(reload.Poll(), (std::vector<std::string>{"scenes/near.json"}));
    EXPECT_TRUE(reload.Poll().empty());
    // One warning for the linked file and one for the linked folder, across construction and both
    // polls. The file inside the linked folder adds none.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_EQ(log.Count(LogLevel::Warning, "live reload: scenes/far.json links out of the assets folder"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "live reload: scenes/more links out of the assets folder"), 1);
}

TEST_F(LiveReloadTest, ATreeIsSwappedIntoItsRunnersAndABrokenOneKeepsTheOld) {
    Write("trees/walk.json", R"({ "root": { "type": "Wait", "waitTime": 0.5 } })");
    Write("scenes/level.json", R"({ "objects": [ { "name": "Walker", "components": [
        { "type": "BehaviourTree", "treePath": "trees/walk" } ] } ] })");
    World world;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("level"));
    world.Tick(1 / 60.f);
    // This pointer is used after both Apply calls. It stays valid because a changed tree is
    // exchanged inside the living component and the scene is not rebuilt.
    auto* tree = world.Find("Walker")->GetComponent<BehaviourTree>();
    ASSERT_TRUE(tree && tree->asset());
    const auto first = tree->asset();
    LiveReload reload(root.string());

    Write("trees/walk.json", R"({ "root": { "type": "Wait", "waitTime": 2 } })");
    auto results = reload.Apply(world, reload.Poll(), "level");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].reloaded);
    // Counts the components that took the new tree; Walker is the one runner here.
    EXPECT_EQ(results[0].swapped, 1);
    EXPECT_FALSE(results[0].sceneRestarted);
    EXPECT_NE(tree->asset(), first);
    EXPECT_EQ(tree->asset(), TreeAsset::Load("trees/walk"));  // the cache holds the new one too

    const auto second = tree->asset();
    // waitTime is now a text instead of a number, so the file is readable JSON but not a valid
    // tree.
    Write("trees/walk.json", R"({ "root": { "type": "Wait", "waitTime": "long" } })");
    LogCapture log;
    results = reload.Apply(world, reload.Poll(), "level");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].reloaded);
    // A refusal must leave both places alone: the runner's own asset, checked here, and the cache,
    // checked next.
    EXPECT_EQ(tree->asset(), second);
    EXPECT_EQ(TreeAsset::Load("trees/walk"), second);  // later users get the one that runs
    EXPECT_EQ(log.Count(LogLevel::Error, "trees/walk.json"), 1);
}

TEST_F(LiveReloadTest, AControllerIsSwappedIntoItsAnimators) {
    fs::create_directories(root / "anim");
    // The length is pasted in as raw JSON, so "1.0" becomes a number, while "\"long\"" brings its
    // own quotes and becomes a text, which gives the broken version.
    const auto controller = [](const char* length) {
        return std::string(R"({ "parameters": [], "layers": [ { "name": "Base", "defaultState": "Idle",
            "states": [ { "name": "Idle", "pose": "idle", "length": )") +
               length + R"(, "loop": true } ] } ] })";
    };
    Write("anim/Door.json", controller("1.0"));
    Write("scenes/level.json", R"({ "objects": [ { "name": "Door", "components": [
        { "type": "Animator", "controller": "anim/Door" } ] } ] })");
    World world;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("level"));
    world.Tick(1 / 60.f);
    auto* animator = world.Find("Door")->GetComponent<Animator>();
    ASSERT_TRUE(animator && animator->runtimeController());
    const auto* first = animator->runtimeController();
    LiveReload reload(root.string());

    Write("anim/Door.json", controller("2.0"));
    auto results = reload.Apply(world, reload.Poll(), "level");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].reloaded);
    // The one Animator in the scene took the new controller in place, so the pointer fetched
    // before the reload is still good.
    EXPECT_EQ(results[0].swapped, 1);
    EXPECT_NE(animator->runtimeController(), first);
    const auto* second = animator->runtimeController();

    Write("anim/Door.json", controller("\"long\""));
    LogCapture log;
    results = reload.Apply(world, reload.Poll(), "level");
    EXPECT_FALSE(results[0].reloaded);
    EXPECT_EQ(animator->runtimeController(), second);
    EXPECT_EQ(log.Count(LogLevel::Error, "anim/Door.json"), 1);
}

TEST_F(LiveReloadTest, ABrokenTemplateKeepsTheCachedOneAndTheScene) {
    Write("templates/Box.json", R"({ "type": "ObjectTemplate", "root": { "name": "Box" } })");
    Write("scenes/level.json", Scene("Stage"));
    World world;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("level"));
    // Loaded before the change so that the cache holds this template; the later comparisons show
    // whether that entry was kept or replaced.
    const auto box = Resources::Load("templates/Box");
    ASSERT_TRUE(box);
    LiveReload reload(root.string());
    // A number where the object's name must be a text.
    Write("templates/Box.json", R"({ "type": "ObjectTemplate", "root": { "name": 5 } })");
    LogCapture log;
    const auto results = reload.Apply(world, reload.Poll(), "level");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].reloaded);
    EXPECT_FALSE(results[0].sceneRestarted);
    EXPECT_EQ(Resources::Load("templates/Box"), box);
    EXPECT_EQ(log.Count(LogLevel::Error, "templates/Box.json"), 1);

    Write("templates/Box.json", R"({ "type": "ObjectTemplate", "root": { "name": "Bigger box" } })");
    // Writing the file again makes it a new change, so a refusal does not block a later good
    // version. The scene restarts even though its own text does not mention the template.
    const auto taken = reload.Apply(world, reload.Poll(), "level");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(taken[0].reloaded && taken[0].sceneRestarted);  // copies are made as the scene loads
    EXPECT_NE(Resources::Load("templates/Box"), box);
}

}  // namespace

// The shipped race restarted by live reload: the controllers that outlive scene loads take up the
// new level's teams and cars, as after the game's own loads, so the race can be decided.
TEST(LiveReloadRace, ARestartedRaceIsTakenUpByItsControllers) {
    GameTestWorld w;
    World& world = w.world;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadScene("race1"));
    StickPilot::EngageAll(world);
    Tovrin::Game::GameUIController::Instance()->StartGame();
    w.Run(1.0f);
    auto logic = Tovrin::Game::GameLogicController::Instance();
    ASSERT_TRUE(logic && logic->playerCar);
    // A reference, not an address: the new car may well be built where the old one was.
    const Ref<SceneObject> oldCar(&logic->playerCar->sceneObject());
    // The surviving menu shows the restarted level's texts, not what it showed before.
    auto ui = Tovrin::Game::GameUIController::Instance();
    ASSERT_TRUE(ui && ui->levelName);
    // A marker text: the level's real name can be back at the end only if the surviving menu was
    // filled again after the restart.
    ui->levelName->text = "an old name";

    LiveReload reload(CROWD_ASSETS_DIR);
    // The hook has to be in place before Apply, which is where the restart happens.
    reload.afterRestart = TakeUpRestartedMode;
    // The path is given directly instead of through Poll, so the shipped level can be restarted
    // without writing to it.
    const auto results = reload.Apply(world, {"scenes/race1.json"}, "race1");
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].sceneRestarted);
    w.Step();
    ASSERT_EQ(Tovrin::Game::GameLogicController::Instance().Get(), logic.Get());  // it outlived the load
    // The surviving controller must point at the new level's cars and teams; its references to the
    // old ones ended with the old scene.
    ASSERT_TRUE(logic->playerCar && logic->AICar && logic->player && logic->AIplayer);
    EXPECT_FALSE(oldCar) << "the old level's car is gone";
    EXPECT_TRUE(logic->playerCar->sceneObject().activeInHierarchy());
    EXPECT_EQ(ui->levelName->text, "Level 1: Market Square");
    // Uses the test world's own log, so errors from the first load and the race before the restart
    // count as well.
    EXPECT_EQ(w.log.Count(LogLevel::Error), 0);
}

// The runner keeps nothing of the race across its restarts: taking it up says nothing of the
// race's level settings.
TEST(LiveReloadRace, TheRunnerRestartsWithoutAWordOfTheRace) {
    // Each scene gets a fresh world, and the trace puts the scene's name into failure messages. A
    // failed ASSERT ends the whole test, not just the current round.
    for (const char* scene : {"runner1"}) {
        SCOPED_TRACE(scene);
        GameTestWorld w;
        ASSERT_TRUE(w.world.Module<SceneLoader>().LoadScene(scene));
        w.Run(0.5f);
        LiveReload reload(CROWD_ASSETS_DIR);
        // The same hook as in the race test, here run on a scene without the race's controllers.
        reload.afterRestart = TakeUpRestartedMode;
        // For "runner1" the path becomes "scenes/runner1.json", while the running scene is passed
        // by its bare name.
        const auto results = reload.Apply(w.world, {std::string("scenes/") + scene + ".json"}, scene);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].sceneRestarted);
        // Runs on for half a second after the restart, so complaints that come up in later frames
        // are caught as well.
        w.Run(0.5f);
        EXPECT_EQ(w.log.Count(LogLevel::Error), 0);
        EXPECT_EQ(w.log.Count(LogLevel::Warning, "LevelParameter"), 0);
    }
}
