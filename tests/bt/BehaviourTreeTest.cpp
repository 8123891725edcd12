/*
 * Runs behaviour trees, mostly written inline as JSON, inside a ticking World and checks which
 * tasks run, when they start and end, and what status the tree reports. Probe, Counting and
 * Careless are small tasks registered for these trees: Probe writes its moments to the shared
 * journal, Counting shows whether a routine is still alive, and Careless fails on purpose. The
 * fixture gives each test its own World and an empty journal. Most tests build a component with
 * MakeTree, tick once so the tree loads and its tasks can be found, then change variables or
 * settings and tick again. The later tests cover variable lookup, refused tree text and loading
 * from the assets folder.
 */
#include "platform/bt/BehaviourTree.h"
#include "platform/bt/BuiltinTasks.h"
#include "platform/bt/Composites.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Shared by all Probes of the program, so it outlives a single World. It has to be cleared before
// counting, or lines from an earlier test or loop pass would be counted too.
std::vector<std::string> journal;

/// Records its moments; ends with `result` ("success", "failure" or "running").
class Probe : public Task {
public:
    // Read again at each update, and the default keeps a Probe running, so a tree that gives no
    // "result" gets a task that does not finish by itself.
    std::string result = "running";
    // Acts as the constant 2 until a tree binds it to a variable; the reset test relies on this
    // exact default.
    SharedFloat speed = 2.0f;
    int updates = 0;
    // The line is the task's label, a colon and the moment, for example "ToCar:awake", so a test
    // can count the moments of one named Probe.
    void OnAwake() override { journal.push_back(label() + ":awake"); }
    void OnStart() override { journal.push_back(label() + ":start"); }
    // Starting and ending are not recorded here: an update adds no journal line, which keeps the
    // last line of the journal a start, end or awake.
    TaskStatus OnUpdate() override {
        ++updates;
        if (result == "success") return TaskStatus::Success;
        if (result == "failure") return TaskStatus::Failure;
        return TaskStatus::Running;
    }
    void OnEnd() override { journal.push_back(label() + ":end"); }
};
// Registration lets the JSON type name "Probe" resolve, and the two fields become the settings a
// tree file may give it. The updates counter is left out and so cannot be set from JSON.
PLATFORM_TASK(Probe) { type.Field("result", &Probe::result).Field("speed", &Probe::speed); }

/// Runs a routine that counts frames until the tree stops it.
class Counting : public Task {
public:
    // Not a setting: a test points it at its own counter after the first tick, once the task
    // exists. Until then it is null.
    int* frames = nullptr;
    void OnStart() override { StartRoutine(Count()); }
    TaskStatus OnUpdate() override { return TaskStatus::Running; }
    Routine Count() {
        // Has no exit of its own, so the count stops growing only when something outside ends the
        // routine. The pointer is tested after every resume, which lets a test set it while the
        // routine is already running.
        for (;;) {
            co_await NextFrame();
            if (frames) ++*frames;
        }
    }
};
PLATFORM_TASK(Counting) {}

/// Touches a transform setting that is never bound.
class Careless : public Task {
public:
    Ref<Transform> target;
    TaskStatus OnUpdate() override {
        // With the target unbound this access fails, so the Success below is not reached and the
        // tree has to deal with a failed update.
        target->SetPosition({1, 0, 0});
        return TaskStatus::Success;
    }
};
PLATFORM_TASK(Careless) { type.Field("target", &Careless::target); }

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }

    // The text is set after the component is added, which works because the tree is loaded no
    // earlier than the next tick. The object's name, Rival, also appears at the front of expected
    // log lines.
    BehaviourTree& MakeTree(const std::string& json, bool restart = false) {
        auto& o = world.CreateObject("Rival");
        auto* bt = o.AddComponent<BehaviourTree>();
        bt->treeText = json;
        bt->restartWhenComplete = restart;
        return *bt;
    }
    // Compares whole lines, so "P:start" does not match a longer label that merely ends or begins
    // the same way.
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(journal.begin(), journal.end(), line));
    }

    World world;
};

// While isAllHaveItem is false the comparison fails, its Sequence fails, and the Selector falls
// through to ToGoods. Both composites are reactive, so the comparison is looked at again while a
// later child is running; without that, ToGoods would hold the tree because it does not finish.
constexpr const char* kSwitchTree = R"({
  "variables": { "isAllHaveItem": { "type": "bool", "value": false } },
  "root": { "type": "Selector", "reactive": true, "children": [
    { "type": "Sequence", "reactive": true, "children": [
      { "type": "CompareSharedBool", "variable": { "variable": "isAllHaveItem" }, "compareTo": true },
      { "type": "Probe", "name": "ToCar" } ] },
    { "type": "Probe", "name": "ToGoods" } ] }
})";

}  // namespace

TEST_F(TreeTest, SelectorSwitchesBranchWhenAVariableChanges) {
    BehaviourTree& bt = MakeTree(kSwitchTree);
    world.Run(0.1f);
    EXPECT_TRUE(bt.FindTask("ToGoods")->isRunning());
    EXPECT_FALSE(bt.FindTask("ToCar")->isRunning());

    bt.SetVariableValue("isAllHaveItem", true);
    // One tick must be enough for the switch: the old branch is ended and the new one started in
    // the same frame.
    world.Tick(1 / 60.f);
    EXPECT_TRUE(bt.FindTask("ToCar")->isRunning());
    EXPECT_FALSE(bt.FindTask("ToGoods")->isRunning());
    EXPECT_EQ(Count("ToGoods:end"), 1);

    bt.SetVariableValue("isAllHaveItem", false);
    world.Tick(1 / 60.f);
    EXPECT_TRUE(bt.FindTask("ToGoods")->isRunning());
    // The way back depends on the inner Sequence: its comparison now fails although ToCar is still
    // running, so ToCar is ended and ToGoods gets its second start.
    EXPECT_EQ(Count("ToCar:end"), 1);
    EXPECT_EQ(Count("ToGoods:start"), 2);
    EXPECT_EQ(bt.status(), TaskStatus::Running);
}

TEST_F(TreeTest, SwitchingOffEndsTheRunningTaskAndItsRoutinesAndOnRestartsFromTheRoot) {
    int frames = 0;
    BehaviourTree& bt = MakeTree(R"({ "root": { "type": "Parallel", "children": [
        { "type": "Probe", "name": "Move" }, { "type": "Counting" } ] } })");
    // A zero-length tick loads the tree, so that the Counting task can be found before any game
    // time passes.
    world.Tick(0);
    bt.FindTasks<Counting>().front()->frames = &frames;
    world.Run(0.1f);
    ASSERT_GT(frames, 0);

    bt.SetEnabled(false);
    // No tick lies between switching off and this check, so the running tasks must be ended inside
    // SetEnabled itself. Counting writes nothing to the journal, so Move's end is the last line.
    EXPECT_EQ(journal.back(), "Move:end");
    EXPECT_FALSE(bt.FindTask("Move")->isRunning());
    const int framesWhenOff = frames;
    world.Run(0.1f);
    EXPECT_EQ(frames, framesWhenOff);
    EXPECT_EQ(Count("Move:start"), 1);

    bt.SetEnabled(true);
    world.Tick(1 / 60.f);
    // Switching on starts the same task objects again: a second start, but still a single awake.
    // That is also why the frames pointer set earlier still works and the count grows again.
    EXPECT_EQ(Count("Move:start"), 2);
    EXPECT_EQ(Count("Move:awake"), 1);
    world.Run(0.05f);
    EXPECT_GT(frames, framesWhenOff);
}

TEST_F(TreeTest, StopAllTaskRoutinesLeavesTheTreeRunning) {
    int frames = 0;
    BehaviourTree& bt = MakeTree(R"({ "root": { "type": "Counting" } })");
    world.Tick(0);
    bt.FindTasks<Counting>().front()->frames = &frames;
    world.Run(0.1f);
    bt.StopAllTaskRoutines();
    const int stoppedAt = frames;
    world.Run(0.1f);
    EXPECT_EQ(frames, stoppedAt);
    // Counting returns Running from its update whatever its routine does, so stopping the routine
    // must not change the tree's status.
    EXPECT_EQ(bt.status(), TaskStatus::Running);
}

TEST_F(TreeTest, CompositesAndDecorators) {
    struct Case {
        const char* root;
        TaskStatus status;
        int ticks;
    };
    // Each case gives the status and the exact number of ticks to reach it. A Probe without
    // "result" keeps running: beside it, a success leaves Parallel running, while a failure, or a
    // success with succeedOnOne, ends it in the first tick.
    const Case cases[] = {
        {R"({"type":"Sequence","children":[{"type":"Probe","result":"success"},{"type":"Probe","result":"failure"}]})",
         TaskStatus::Failure, 1},
        {R"({"type":"Sequence","children":[{"type":"Probe","result":"success"},{"type":"Probe","result":"success"}]})",
         TaskStatus::Success, 1},
        {R"({"type":"Selector","children":[{"type":"Probe","result":"failure"},{"type":"Probe","result":"success"}]})",
         TaskStatus::Success, 1},
        {R"({"type":"Selector","children":[{"type":"Probe","result":"failure"},{"type":"Probe","result":"failure"}]})",
         TaskStatus::Failure, 1},
        {R"({"type":"Inverter","children":[{"type":"Probe","result":"failure"}]})", TaskStatus::Success, 1},
        {R"({"type":"Inverter","children":[{"type":"Probe","result":"running"}]})", TaskStatus::Running, 3},
        {R"({"type":"Parallel","children":[{"type":"Probe","result":"success"},{"type":"Probe"}]})",
         TaskStatus::Running, 3},
        {R"({"type":"Parallel","children":[{"type":"Probe","result":"failure"},{"type":"Probe"}]})",
         TaskStatus::Failure, 1},
        {R"({"type":"Parallel","succeedOnOne":true,"children":[{"type":"Probe"},{"type":"Probe","result":"success"}]})",
         TaskStatus::Success, 1},
        // One run of the child ends per tick, so three runs take three ticks.
        {R"({"type":"Repeater","count":3,"children":[{"type":"Probe","result":"success"}]})",
         TaskStatus::Success, 3},
        {R"({"type":"Repeater","count":3,"endOnFailure":true,"children":[{"type":"Probe","result":"failure"}]})",
         TaskStatus::Failure, 1},
        {R"({"type":"Repeater","repeatForever":true,"children":[{"type":"Probe","result":"success"}]})",
         TaskStatus::Running, 50},
        {R"({"type":"UntilSuccess","children":[{"type":"Probe","result":"failure"}]})", TaskStatus::Running,
         5},
        {R"({"type":"UntilFailure","children":[{"type":"Probe","result":"failure"}]})", TaskStatus::Success,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        BehaviourTree& bt = MakeTree(std::string(R"({"root":)") + c.root + "}");
        world.Tick(1 / 60.f);  // start
        int ticks = 1;
        // Stops at the first finished status or at the case's tick limit. A tree that ends too
        // early fails the tick check, and one that ends too late is still Running and fails the
        // status check.
        while (bt.status() == TaskStatus::Running && ticks < c.ticks) {
            world.Tick(1 / 60.f);
            ++ticks;
        }
        EXPECT_EQ(bt.status(), c.status);
        EXPECT_EQ(ticks, c.ticks);
        // Whatever ended, nothing below a finished root is left running.
        if (c.status != TaskStatus::Running) {
            for (Probe* p : bt.FindTasks<Probe>()) EXPECT_FALSE(p->isRunning());
        }
        // The cases share one World, so each tree is removed before the next is made; the endless
        // ones would otherwise go on ticking.
        world.Destroy(bt.sceneObject());
    }
}

TEST_F(TreeTest, AFinishedTreeStopsOrRestartsAsSet) {
    for (bool restart : {false, true}) {
        journal.clear();
        BehaviourTree& bt = MakeTree(R"({"root":{"type":"Probe","name":"P","result":"success"}})", restart);
        world.Run(0.1f);
        // 0.1 s is six frames of 1/60 s. The Probe succeeds in its first update, so a restarting
        // tree starts it once per frame, six times, and a stopping tree once.
        EXPECT_EQ(Count("P:start"), restart ? 6 : 1) << restart;
        world.Destroy(bt.sceneObject());
        world.Tick(1 / 60.f);
    }
}

TEST_F(TreeTest, WaitCountsScaledSeconds) {
    BehaviourTree& bt = MakeTree(R"({"root":{"type":"Wait","waitTime":0.5}})");
    world.time.timeScale = 0.5f;
    // At half speed 0.9 s gives 0.45 s of game time, short of the 0.5 s wait; the next 0.2 s
    // brings it to 0.55 s and the task succeeds.
    world.Run(0.9f);
    EXPECT_EQ(bt.status(), TaskStatus::Running);
    world.Run(0.2f);
    EXPECT_EQ(bt.status(), TaskStatus::Success);
}

TEST_F(TreeTest, SharedVariablesReadTheTreeThenTheGlobalsThenTheConstant) {
    auto& car = world.CreateObject("Car");
    auto& other = world.CreateObject("Other");
    world.Module<GlobalVariables>().SetVariableValue("EnemyCar", car.transform());
    // The tree below declares the same name with value 3, so the later check for 3 in "copy"
    // proves that the tree's own variable wins over this 7.
    world.Module<GlobalVariables>().SetVariableValue("shadowed", 7);
    BehaviourTree& bt = MakeTree(R"({
      "variables": { "shadowed": { "type": "int", "value": 3 }, "target": { "type": "transform" } },
      "root": { "type": "Sequence", "children": [
        { "type": "SetSharedTransform", "variable": { "variable": "target" }, "value": { "variable": "EnemyCar" } },
        { "type": "SetSharedInt", "variable": { "variable": "copy" }, "value": { "variable": "shadowed" } },
        { "type": "SetSharedFloat", "variable": { "variable": "missing" }, "value": { "variable": "nothing" } },
        { "type": "SetSharedVector3", "variable": { "variable": "where" }, "value": [1, 2, 3] },
        { "type": "HasTransform", "variable": { "variable": "target" } } ] } })");
    world.Tick(1 / 60.f);
    // HasTransform comes last in the Sequence, so success also shows that target was filled from
    // the global EnemyCar, and that reading the unknown name "nothing" did not fail a task.
    EXPECT_EQ(bt.status(), TaskStatus::Success);
    EXPECT_EQ(bt.GetVariableValue<Ref<Transform>>("target").Get(), &car.transform());
    EXPECT_EQ(bt.GetVariableValue<int>("copy"), 3);
    EXPECT_EQ(bt.GetVariableValue<float>("missing"), 0.0f);
    EXPECT_EQ(bt.GetVariableValue<Vector3>("where"), Vector3(1, 2, 3));
    // Global names are written where they live.
    auto& setGlobal = *world.CreateObject("b").AddComponent<BehaviourTree>();
    // The text "Other" names a scene object, whose transform becomes the value. The first tree
    // then sees it through the global, and this tree gains no variable of its own called EnemyCar.
    setGlobal.treeText =
        R"({"root":{"type":"SetSharedTransform","variable":{"variable":"EnemyCar"},"value":"Other"}})";
    world.Tick(1 / 60.f);
    EXPECT_EQ(bt.GetVariableValue<Ref<Transform>>("EnemyCar").Get(), &other.transform());
    EXPECT_EQ(setGlobal.GetVariable("EnemyCar"), nullptr);
}

TEST_F(TreeTest, ADestroyedTargetReadsAsEmpty) {
    auto& car = world.CreateObject("Car");
    BehaviourTree& bt = MakeTree(R"({"root":{"type":"Repeater","repeatForever":true,"endOnFailure":true,
        "children":[{"type":"HasTransform","variable":{"variable":"EnemyCar"}}]}})");
    // Must be set before the first tick: the Repeater ends on failure, so one check of an empty
    // EnemyCar would finish the tree at once.
    world.Module<GlobalVariables>().SetVariableValue("EnemyCar", &car.transform());
    world.Run(0.1f);
    EXPECT_EQ(bt.status(), TaskStatus::Running);
    world.Destroy(car);
    world.Run(0.05f);
    EXPECT_EQ(bt.status(), TaskStatus::Failure);
}

TEST_F(TreeTest, ValuesSetBeforeTheTreeLoadsAreKept) {
    auto& o = world.CreateObject("Rival");
    BehaviourTree* bt;
    {
        // Sets the text and the variable while the component is still being created. The tree text
        // declares isAllHaveItem as false, so ToCar runs only if loading leaves the earlier true
        // in place.
        World::CreationBatch batch(world);
        bt = o.AddComponent<BehaviourTree>();
        bt->treeText = kSwitchTree;
        bt->SetVariableValue("isAllHaveItem", true);
    }
    world.Tick(1 / 60.f);
    EXPECT_TRUE(bt->FindTask("ToCar")->isRunning());
}

TEST_F(TreeTest, ResetPutsSettingsBackToTheirDefaults) {
    BehaviourTree& bt = MakeTree(R"({"root":{"type":"Probe","result":"success","speed":{"variable":"v"}}})");
    world.Tick(0);
    Probe& p = *bt.FindTasks<Probe>().front();
    bt.SetVariableValue("v", 9.0f);
    EXPECT_EQ(p.speed.Value(), 9.0f);
    // Reset also drops the binding to "v", so speed goes from the variable's 9 back to its own
    // constant 2.
    p.OnReset();
    EXPECT_EQ(p.result, "running");
    EXPECT_FALSE(p.speed.IsBound());
    EXPECT_EQ(p.speed.Value(), 2.0f);
}

TEST_F(TreeTest, AFailingTaskIsLoggedAndTheTreeGoesOn) {
    LogCapture log;
    BehaviourTree& bt = MakeTree(R"({"root":{"type":"Selector","children":[
        {"type":"Careless"}, {"type":"Probe","name":"Fallback"}]}})");
    world.Tick(1 / 60.f);
    // The logged path names the object, the component and each task down to the failing one. The
    // Selector takes the failed update as a failure and moves on to Fallback.
    EXPECT_EQ(log.Count(LogLevel::Error, "Rival: BehaviourTree/Selector/Careless: update failed"), 1);
    EXPECT_TRUE(bt.FindTask("Fallback")->isRunning());
}

TEST_F(TreeTest, FaultyTreeFilesAreRefusedWithTheirPlace) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message holds the path inside the JSON to the faulty value, such as
    // /root/children/0/children for the first child. The leading "t" is the name handed to
    // FromText, and matching is by part of the line, so some cases leave it out.
    const Case cases[] = {
        {R"({"root":{"type":"Fly"}})", "t: /root/type: expected a registered task type, got \"Fly\""},
        {R"({"root":{"type":"Wait","waitTime":"long"}})",
         "t: /root/waitTime: expected a number, got \"long\""},
        {R"({"root":{"type":"Wait","waitTime":{"variable":""}}})",
         "/root/waitTime/variable: expected the name"},
        {R"({"root":{"type":"Wait","speed":1}})", "/root/speed: expected a setting of Wait (waitTime)"},
        {R"({"root":{"type":"Inverter","children":[]}})",
         "/root/children: expected 1 child task(s) for Inverter"},
        {R"({"root":{"type":"Sequence","children":[{"type":"Wait","children":[]}]}})",
         "/root/children/0/children: expected nothing: Wait takes no children"},
        {R"({"root":{"type":"CompareSharedInt","operation":"Bigger"}})",
         "/root/operation: expected one of LessThan"},
        {R"({"variables":{"a":{"type":"double"}},"root":{"type":"Idle"}})",
         "/variables/a/type: expected bool, int"},
        {R"({"variables":{"a":{"type":"int","value":1.5}},"root":{"type":"Idle"}})",
         "/variables/a/value: expected a whole number"},
        {R"({"nodes":{}})", "t: /nodes: expected \"variables\" or \"root\" only"},
        {R"({"root":)", "t: /: expected JSON text, got a syntax error"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(TreeAsset::FromText(c.json, "t"), nullptr) << c.json;
        EXPECT_TRUE(log.Contains(c.message)) << c.json << "\n"
                                             << (log.Lines().empty() ? "" : log.Lines()[0].text);
    }
}

TEST_F(TreeTest, ATreeComponentWithoutAUsableTreeDoesNothingAndSaysWhy) {
    LogCapture log;
    auto& o = world.CreateObject("Rival");
    auto* missing = o.AddComponent<BehaviourTree>();
    auto* none = world.CreateObject("Other").AddComponent<BehaviourTree>();
    (void)none;
    // Set before the first tick, when the tree would be loaded. The other component gets neither a
    // path nor a text, which is reported differently.
    missing->treePath = "trees/DoesNotExist";
    world.Run(0.1f);
    EXPECT_EQ(missing->status(), TaskStatus::Inactive);
    EXPECT_TRUE(log.Contains("trees/DoesNotExist.json: no such file"));
    EXPECT_TRUE(log.Contains("Other: BehaviourTree: no tree set"));
    // Both problems are reported as log lines and leave the component inactive; neither may
    // surface as an error the World had to catch.
    EXPECT_EQ(world.caughtErrors(), 0);
}

TEST_F(TreeTest, TreeFilesLoadOnceFromTheAssets) {
    Resources::SetRoot(CROWD_ASSETS_DIR);
    auto a = TreeAsset::Load("trees/test/SwitchOnVariable");
    ASSERT_NE(a, nullptr);
    // Compares the pointers, so the second load must hand back the same asset and not parse an
    // equal copy.
    EXPECT_EQ(a, TreeAsset::Load("trees/test/SwitchOnVariable"));
    LogCapture log;
    EXPECT_EQ(TreeAsset::Load("../project"), nullptr);
    EXPECT_TRUE(log.Contains("the path leaves the assets folder"));

    auto& o = world.CreateObject("Rival");
    auto* bt = o.AddComponent<BehaviourTree>();
    bt->treePath = "trees/test/SwitchOnVariable";
    world.Tick(1 / 60.f);
    EXPECT_TRUE(bt->FindTask("ToGoods")->isRunning());
}
