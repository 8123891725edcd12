/*
 * Checks the life of objects and components in a World: the order of their callbacks, how Tick
 * turns frame time into physics steps, and when hidden, destroyed or unloaded objects drop out of
 * lookups and references. The order checks use Recorder, which writes labelled entries to the
 * vector that journal points to. The WorldTest fixture sets that pointer before each test and
 * clears it afterwards. Each World is local to its test, so it is gone before the pointer is
 * cleared and its last callbacks can still write.
 */
#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A global, because AddComponent is given no arguments through which a component could receive the
// vector. It is null outside WorldTest and Recorder does not check it, so Recorder can be used
// only in tests on that fixture.
std::vector<std::string>* journal = nullptr;

// Physics steps are counted but not written to the journal, so the order checks do not depend on
// how many steps fall into a frame.
struct Recorder : Component {
    std::string label = "r";
    int frames = 0;
    int physicsSteps = 0;
    void OnCreate() override { journal->push_back(label + ":create"); }
    void OnEnabled() override { journal->push_back(label + ":enable"); }
    void OnStart() override { journal->push_back(label + ":start"); }
    void OnFrame() override {
        ++frames;
        journal->push_back(label + ":frame");
    }
    void OnPhysicsStep() override { ++physicsSteps; }
    void OnDisabled() override { journal->push_back(label + ":disable"); }
    void OnDestroyed() override { journal->push_back(label + ":destroy"); }
};

struct NeedsTarget : Component {
    Ref<SceneObject> target;
    int reached = 0;
    void OnFrame() override {
        target->SetActive(true);  // throws while target is empty
        // Reached only if the line above did not throw, so a count of 0 proves that the exception
        // left the method there.
        ++reached;
    }
};

struct Counter : Component {
    int frames = 0;
    void OnFrame() override { ++frames; }
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { journal = &lines; }
    void TearDown() override { journal = nullptr; }
    // The test library makes a new fixture for each test, so every journal starts empty.
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(WorldTest, StartComesBeforeTheFirstFrameStep) {
    World world;
    auto& o = world.CreateObject("a");
    o.AddComponent<Recorder>();
    // Create and enable have run by the time AddComponent returns, while start waits for the first
    // tick.
    EXPECT_EQ(lines, (std::vector<std::string>{"r:create", "r:enable"}));
    world.Tick(1 / 60.f);
    world.Tick(1 / 60.f);
    EXPECT_EQ(lines, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:frame", "r:frame"}));
}

TEST_F(WorldTest, BatchCreatesEveryComponentBeforeEnablingAny) {
    World world;
    {
        // The batch holds the callbacks back until it goes out of scope. That leaves time to set
        // the labels, which OnCreate already reads.
        World::CreationBatch batch(world);
        auto* a = world.CreateObject("a").AddComponent<Recorder>();
        a->label = "a";
        auto* b = world.CreateObject("b").AddComponent<Recorder>();
        b->label = "b";
        EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a:create", "b:create", "a:enable", "b:enable"}));
}

TEST_F(WorldTest, PhysicsStepsAtFiftyHertzWhateverTheFrameRate) {
    struct Case {
        float frame;
        int frames;
    };
    // Each case adds up to one second, such as 4 frames of 0.25. A step lasts 0.02 seconds, so one
    // such frame has to catch up 12 or 13 steps. The tolerance of 1 allows for rounding at the
    // end.
    for (const Case c : {Case{1 / 60.f, 60}, Case{1 / 30.f, 30}, Case{1 / 144.f, 144}, Case{0.25f, 4}}) {
        World world;
        auto* r = world.CreateObject().AddComponent<Recorder>();
        for (int i = 0; i < c.frames; ++i) world.Tick(c.frame);
        EXPECT_NEAR(r->physicsSteps, 50, 1) << "frame time " << c.frame;
    }
}

TEST_F(WorldTest, TimeScaleZeroFreezesScaledTimeOnly) {
    World world;
    auto* r = world.CreateObject().AddComponent<Recorder>();
    world.Run(1.0f);
    const double scaled = world.time.time;
    const int steps = r->physicsSteps;
    world.time.timeScale = 0;
    world.Run(1.0f);
    EXPECT_DOUBLE_EQ(world.time.time, scaled);
    EXPECT_EQ(r->physicsSteps, steps);
    EXPECT_NEAR(world.time.unscaledTime, 2.0, 1e-4);
    // Two runs of one second at 60 frames each.
    EXPECT_EQ(r->frames, 120);  // frames still run, with deltaTime 0
}

TEST_F(WorldTest, DestroyedObjectsRefReadsEmptyAfterTheFrame) {
    World world;
    auto& o = world.CreateObject("doomed");
    auto& child = world.CreateObject("child", &o.transform());
    auto* rec = child.AddComponent<Recorder>();
    Ref<SceneObject> ref(o);
    Ref<Recorder> compRef(rec);
    world.Tick(0.01f);
    // Takes the child along, which is why the Recorder's Ref reads empty too and no object is
    // left.
    world.Destroy(o);
    EXPECT_TRUE(ref);  // still there until the end of the frame
    world.Tick(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(compRef);
    // Going through an empty Ref throws instead of touching freed memory.
    EXPECT_THROW(compRef->frames++, MissingReference);
    EXPECT_EQ(world.objectCount(), 0u);
    EXPECT_EQ(lines.back(), "r:destroy");
}

TEST_F(WorldTest, DestroyWithDelayWaitsScaledSeconds) {
    World world;
    auto& o = world.CreateObject("later");
    Ref<SceneObject> ref(o);
    world.Destroy(o, 0.5f);
    world.Run(0.45f);
    EXPECT_TRUE(ref);
    // The total is now about 0.55 seconds. Stopping at 0.45 and 0.55 keeps clear of the 0.5 limit,
    // so frame rounding cannot decide the result.
    world.Run(0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(WorldTest, MissingReferenceIsLoggedAndTheNextComponentRuns) {
    World world;
    LogCapture log;
    auto& o = world.CreateObject("Leader");
    auto* bad = o.AddComponent<NeedsTarget>();
    auto* next = world.CreateObject("Other").AddComponent<Counter>();
    world.Tick(0.016f);
    world.Tick(0.016f);
    EXPECT_EQ(bad->reached, 0);
    EXPECT_EQ(next->frames, 2);
    // One error per tick: a component that threw is not switched off but runs again in the next
    // frame.
    EXPECT_EQ(world.caughtErrors(), 2);
    ASSERT_EQ(log.Count(LogLevel::Error, "missing reference"), 2);
    // The message names the object, the component, the moment, the error and the type the Ref
    // should have held.
    EXPECT_TRUE(log.Contains("Leader: NeedsTarget: frame: missing reference: SceneObject"));
}

TEST_F(WorldTest, HidingAnObjectStopsItsMomentsAndShowingResumesThem) {
    World world;
    auto& parent = world.CreateObject("p");
    auto& child = world.CreateObject("c", &parent.transform());
    auto* counter = child.AddComponent<Counter>();
    world.Tick(0.016f);
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag stays set while its parent is hidden, so showing the parent is enough
    // to bring it back.
    EXPECT_TRUE(child.activeSelf());
    world.Tick(0.016f);
    EXPECT_EQ(counter->frames, 1);
    parent.SetActive(true);
    world.Tick(0.016f);
    EXPECT_EQ(counter->frames, 2);
}

TEST_F(WorldTest, ComponentOnInactiveObjectIsCreatedWhenFirstShown) {
    World world;
    auto& o = world.CreateObject("hidden");
    // Must come before AddComponent, which on an active object would run create and enable at
    // once.
    o.SetActive(false);
    o.AddComponent<Recorder>();
    world.Tick(0.016f);
    EXPECT_TRUE(lines.empty());
    o.SetActive(true);
    world.Tick(0.016f);
    EXPECT_EQ(lines, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:frame"}));
}

TEST_F(WorldTest, FindsActiveObjectsByNameAndTag) {
    World world;
    auto& level = world.CreateObject("Level");
    auto& param = world.CreateObject("LevelParameter", &level.transform());
    param.tag = "Player";
    auto& hidden = world.CreateObject("Hidden");
    hidden.SetActive(false);
    EXPECT_EQ(world.Find("LevelParameter"), &param);
    EXPECT_EQ(world.Find("Level/LevelParameter"), &param);
    EXPECT_EQ(world.Find("Hidden"), nullptr);
    EXPECT_EQ(world.FindWithTag("Player"), &param);
}

// The index of tags answers every change of an object's life without a walk of the scene.
TEST_F(WorldTest, ObjectsByTagFollowTagsActivityAndDestruction) {
    World world;
    auto& a = world.CreateObject("A");
    auto& parent = world.CreateObject("Parent");
    auto& b = world.CreateObject("B", &parent.transform());
    a.tag = "Crate";
    b.tag = "Crate";
    using List = std::vector<SceneObject*>;
    // Compared again further down: an unchanged count proves that none of the lookups in between
    // walked the scene.
    const std::uint64_t walks = world.sceneWalks();
    EXPECT_EQ(world.FindObjectsWithTag("Crate"), (List{&a, &b}));  // oldest first

    a.tag = "Player";  // re-tagged
    EXPECT_EQ(world.FindObjectsWithTag("Crate"), (List{&b}));
    EXPECT_EQ(world.FindWithTag("Player"), &a);
    // Assigns a std::string where the lines above use literals; both forms must update the index.
    a.tag = std::string("Crate");
    // a is in front again although it was tagged last, so the order follows the age of the objects
    // and not the time of tagging.
    EXPECT_EQ(world.FindObjectsWithTag("Crate"), (List{&a, &b}));
    EXPECT_EQ(world.FindWithTag("Player"), nullptr);

    parent.SetActive(false);  // hidden through its parent
    EXPECT_EQ(world.FindObjectsWithTag("Crate"), (List{&a}));
    parent.SetActive(true);
    EXPECT_EQ(world.FindObjectsWithTag("Crate"), (List{&a, &b}));

    world.Destroy(a);  // gone at once for the finder, freed at the end of the frame
    EXPECT_EQ(world.FindObjectsWithTag("Crate"), (List{&b}));
    world.Tick(0.01f);
    // Frees b along with its parent, which leaves no object with the tag.
    world.DestroyNow(parent);
    EXPECT_TRUE(world.FindObjectsWithTag("Crate").empty());
    auto& c = world.CreateObject("C");
    c.tag = "Crate";  // a new object after the last one of its tag was freed
    EXPECT_EQ(world.FindObjectsWithTag("Crate"), (List{&c}));
    EXPECT_EQ(world.sceneWalks(), walks);

    // "Untagged" is the one tag looked up by walking the scene.
    EXPECT_EQ(world.FindObjectsWithTag("Untagged").size(), 0u);
    // Nothing was found because c, the one object left, is tagged "Crate"; the lookup still cost
    // one walk.
    EXPECT_EQ(world.sceneWalks(), walks + 1);
}

TEST_F(WorldTest, UnloadingASceneKeepsSurvivors) {
    World world;
    const int scene = world.CreateScene("race1", 1);
    // Must come before the objects are created, since new ones go into the active scene and
    // unloading acts on that scene.
    world.SetActiveScene(scene);
    Ref<SceneObject> keep(world.CreateObject("keep"));
    Ref<SceneObject> drop(world.CreateObject("drop"));
    auto& child = world.CreateObject("child", &keep->transform());
    // Called on the child, yet keep is the one checked below: the whole tree under the root has to
    // stay together.
    child.MarkSurvivesSceneLoads();  // marks its root
    world.UnloadScene(scene);
    EXPECT_TRUE(keep);
    EXPECT_FALSE(drop);
    EXPECT_TRUE(keep->survivesSceneLoads());
}

// An infinite scale freezes scaled time; one below zero or not a number is refused and the last
// one stands (here 0.5), each said once.
TEST_F(WorldTest, AnyTimeScaleStillEndsEachFrame) {
    struct Case {
        float scale;
        int mostSteps;  // physics steps in the frame
        bool logged;
        float kept;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A scale of 60 turns a frame of 1/60 into one second, which is 50 steps, while 1e30 is held
    // to 1000 steps a frame. The refused values run on at 0.5, where a frame is shorter than one
    // step, so at most 1 falls into it. Negative zero is not below zero and passes without an
    // error.
    for (const Case c :
         {Case{inf, 0, true, inf}, Case{std::nanf(""), 1, true, 0.5f}, Case{-3, 1, true, 0.5f},
          Case{-0.0f, 0, false, -0.0f}, Case{1e30f, 1000, false, 1e30f}, Case{60, 50, false, 60}}) {
        World world;
        LogCapture log;
        auto* r = world.CreateObject().AddComponent<Recorder>();
        world.time.timeScale = 0.5f;
        // Ticks once at 0.5, so that the world has a valid scale to go back to when the next one
        // is refused.
        world.Tick(1 / 60.f);
        world.time.timeScale = c.scale;
        const int before = r->physicsSteps;
        world.Tick(1 / 60.f);
        // A second frame at the same scale shows that the error is logged once and not per frame,
        // hence also the factor of 2 in the step limit.
        world.Tick(1 / 60.f);
        EXPECT_TRUE(std::isfinite(world.time.time)) << c.scale;
        EXPECT_LE(r->physicsSteps - before, 2 * c.mostSteps) << c.scale;
        EXPECT_EQ(log.Count(LogLevel::Error, "time scale"), c.logged ? 1 : 0) << c.scale;
        // NaN equals nothing, itself included, so this would fail if a refused NaN were left in
        // place.
        EXPECT_EQ(world.time.timeScale, c.kept) << c.scale;
    }
}
