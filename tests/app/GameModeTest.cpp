// The game modes as the program plays them, through the seam alone: each shipped mode's deciding
// piece lost mid-round ends the round at once, undecided, with one error line saying why; the
// race's summary keeps the totals that decided it, the ones its result screen shows.
#include "../common/GameTestWorld.h"
#include "app/HeadlessRun.h"
#include "formation/PathWalkController.h"
#include "formation/RunnerFrame.h"
#include "game/GameUIController.h"
#include "platform/data/SceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

using namespace platform;

namespace {

struct ModeStage : GameTestWorld {
    crowdrace::ModeRun run{world};
    /// Loads `scene` and lets the bot play it, as `--headless --autoplay` does.
    void Play(const std::string& scene) {
        ASSERT_TRUE(world.Module<SceneLoader>().LoadScene(scene));
        run.Follow(world, true);
        ASSERT_TRUE(run.mode) << scene << " has no mode";
    }
    /// Frames until the run stops (at most `seconds`); false when it did not.
    bool PlayUntilStopped(double seconds) {
        for (int i = 0; i < seconds * 60; ++i) {
            world.Tick(kFrame);
            if (!run.AfterFrame(world, true)) return true;
        }
        return false;
    }
};

Tovrin::Path::PathWalkController* Walker(World& world) {
    auto* frame = world.FindObjectOfType<Tovrin::Game::RunnerFrame>();
    return frame ? frame->walker.Get() : nullptr;
}

std::string Errors(const LogCapture& log) {
    std::string out;
    for (const LogLine& l : log.Lines())
        if (l.level == LogLevel::Error) out += l.text + "\n";
    return out;
}

void DestroyNamed(World& world, const char* name) {
    SceneObject* o = world.Find(name);
    ASSERT_NE(o, nullptr) << name;
    world.Destroy(*o);
}

// The mode a shipped scene's file names.
std::string SceneMode(const std::string& scene) {
    std::ifstream in(std::string(CROWD_ASSETS_DIR) + "/scenes/" + scene + ".json");
    const auto json = nlohmann::json::parse(in, nullptr, false);
    return json.is_object() && json.contains("mode") ? json["mode"].get<std::string>() : "";
}

struct LostPiece {
    const char* scene;
    const char* what;
    std::function<void(World&)> fault;
    const char* reason;
};

}  // namespace

TEST(GameMode, AModeThatLosesWhatDecidesItEndsUndecidedAtOnceWithOneErrorSayingWhy) {
    const LostPiece cases[] = {
        {"race1", "controller destroyed", [](World& w) { DestroyNamed(w, "GameLogic"); },
         "its GameLogicController is gone"},
        {"runner1", "frame destroyed", [](World& w) { DestroyNamed(w, "RunnerFrame"); },
         "its RunnerFrame is gone"},
        {"runner1", "walker destroyed", [](World& w) { w.Destroy(Walker(w)->sceneObject()); },
         "the RunnerFrame's walker is missing"},
        {"runner1", "speed 0", [](World& w) { Walker(w)->speed = 0; }, "the walker's speed is 0"},
        {"runner1", "no End step", [](World& w) { Walker(w)->pathList.clear(); },
         "the walker's path has no End step"},
        {"runner1", "one path point", [](World& w) { Walker(w)->pointList.resize(1); },
         "the walker's path has 1 points"},
        {"deck_arena", "referee destroyed", [](World& w) { DestroyNamed(w, "Arena"); },
         "its DeckArena is gone"},
    };
    for (const LostPiece& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + ", " + c.what);
        ModeStage s;
        s.Play(c.scene);
        s.Run(3);
        ASSERT_FALSE(s.run.mode->decided());
        s.log.Clear();
        c.fault(s.world);
        const double at = s.world.time.unscaledTime;
        ASSERT_TRUE(s.PlayUntilStopped(10));
        EXPECT_LT(s.world.time.unscaledTime - at, 0.1) << "it stops at the next frame";
        // The run says it once; a piece that reports its own bad data may add its line.
        EXPECT_EQ(s.log.Count(LogLevel::Error, "cannot come to a result"), 1) << Errors(s.log);
        EXPECT_LE(s.log.Count(LogLevel::Error), 2) << Errors(s.log);
        EXPECT_NE(s.run.stopped.find(c.reason), std::string::npos) << s.run.stopped;
        const nlohmann::json block = s.run.Block(s.world);
        EXPECT_EQ(block["result"], "undecided");
        EXPECT_EQ(block["reason"], s.run.stopped);
    }
}

// A round that goes on without end stops at the mode's own time limit, never at the run's cap.
TEST(GameMode, ARoundWithoutAResultStopsAtItsModesTimeLimit) {
    ModeStage s;
    s.Play("race1");
    const double limit = s.run.mode->TimeLimit(s.world);
    EXPECT_LT(limit, 300);
    s.Run(1);
    s.world.time.timeScale = 0;  // the countdown never runs out
    s.log.Clear();
    ASSERT_TRUE(s.PlayUntilStopped(limit + 5));
    EXPECT_NEAR(s.world.time.unscaledTime, limit, 0.1);
    EXPECT_EQ(s.log.Count(LogLevel::Error), 1) << Errors(s.log);
    EXPECT_NE(s.run.stopped.find("no result within its time limit"), std::string::npos) << s.run.stopped;
    EXPECT_EQ(s.run.Block(s.world)["result"], "undecided");
}

// The race's totals in the summary are the ones that decided it, and the result screen shows them:
// every shipped level, seeds 1 to 10.
class RaceTotals : public testing::TestWithParam<const char*> {};

TEST_P(RaceTotals, TheSummaryKeepsTheTotalsThatDecidedTheRaceAndTheResultScreenShowsThem) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(std::string(GetParam()) + " seed " + std::to_string(seed));
        ModeStage s;
        s.world.random.SetSeed(seed);
        s.Play(GetParam());
        ASSERT_TRUE(s.PlayUntilStopped(120));
        ASSERT_TRUE(s.run.mode->decided()) << s.run.stopped;
        const nlohmann::json race = s.run.Block(s.world);
        auto ui = Tovrin::Game::GameUIController::Instance();
        ASSERT_TRUE(ui && ui->accountPScore && ui->accountAIScore);
        EXPECT_EQ(ui->accountPScore->text, std::to_string(race["playerTotal"].get<int>()));
        EXPECT_EQ(ui->accountAIScore->text, std::to_string(race["rivalTotal"].get<int>()));
        EXPECT_EQ(race["winner"],
                  race["playerTotal"].get<int>() > race["rivalTotal"].get<int>() ? "player" : "rival");
        EXPECT_GE(race["playerTotalAtEnd"].get<int>(), race["playerTotal"].get<int>());
        EXPECT_GE(race["rivalTotalAtEnd"].get<int>(), race["rivalTotal"].get<int>());
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, RaceTotals, testing::Values("race1", "race2", "race3"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// A scene loaded mid-round (a binding pressing "Again" or "Menu") brings its own mode: the run
// follows it and never touches the old scene's pieces.
TEST(GameMode, ARunFollowsASceneLoadedMidRoundToTheNewScenesMode) {
    struct Case {
        const char* button;
        const char* mode;
    };
    for (const Case c : {Case{"PlayAgain", "runner"}, Case{"BackToMenu", "race"}}) {
        SCOPED_TRACE(c.button);
        ModeStage s;
        s.Play("runner1");
        s.Run(3);
        auto* frame = s.world.FindObjectOfType<Tovrin::Game::RunnerFrame>();
        ASSERT_NE(frame, nullptr);
        c.button == std::string("PlayAgain") ? frame->PlayAgain() : frame->BackToMenu();
        s.run.autoplayEveryScene = true;
        for (int i = 0; i < 3; ++i) {
            s.Step();
            ASSERT_TRUE(s.run.AfterFrame(s.world, true)) << s.run.stopped;
        }
        ASSERT_TRUE(s.run.mode);
        EXPECT_EQ(s.run.mode->name(), c.mode);
        EXPECT_FALSE(s.run.mode->decided());
        EXPECT_EQ(s.log.Count(LogLevel::Error), 0) << Errors(s.log);
        if (c.mode == std::string("runner")) {
            // The bot plays the new run to its end.
            ASSERT_TRUE(s.PlayUntilStopped(120));
            EXPECT_EQ(s.run.mode->outcome(), "win") << s.run.stopped;
        }
    }
}

// The main menu offers each entry of the project's menuModes, labelled as listed, and its button
// opens that scene in its own mode, with nothing of the race's frame left over.
TEST(GameMode, TheMainMenuOffersEachModeTheProjectLists) {
    const auto& project = GameTestWorld::Project();
    ASSERT_FALSE(project.menuModes.empty());
    for (const MenuMode& entry : project.menuModes) {
        SCOPED_TRACE(entry.label);
        ModeStage s;
        ASSERT_TRUE(s.world.Module<SceneLoader>().LoadScene("race1"));
        s.run.Follow(s.world, false);  // nobody presses Start: the menu stays up
        s.Run(0.1f);
        const auto& order = project.buildScenes;
        const auto index = std::find(order.begin(), order.end(), entry.scene) - order.begin();
        Button* button = nullptr;
        for (Button* b : s.world.FindObjectsOfType<Button>())
            if (b->method == "LoadLevelByIndex" && b->argument == std::to_string(index)) button = b;
        ASSERT_NE(button, nullptr) << "no button to " << entry.scene;
        ASSERT_TRUE(button->sceneObject().activeInHierarchy());
        const auto* label = button->sceneObject().GetComponentInChildren<Text>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, entry.label);
        std::vector<Ref<SceneObject>> raceFrame;
        for (Transform* root : s.world.roots())
            if (root->sceneObject().survivesSceneLoads()) raceFrame.emplace_back(&root->sceneObject());
        ASSERT_FALSE(raceFrame.empty());
        button->Click();
        s.Run(0.5f);
        ASSERT_TRUE(s.run.AfterFrame(s.world, true)) << s.run.stopped;
        const std::string mode = SceneMode(entry.scene);
        EXPECT_EQ(s.run.mode->name(), mode);
        for (const Ref<SceneObject>& o : raceFrame)
            EXPECT_EQ(bool(o), mode == "race") << "what survived of the race goes with its mode";
    }
}
