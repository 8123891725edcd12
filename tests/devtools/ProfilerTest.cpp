// The profiler times the world's steps with the clock it is given.
#include "app/devtools/Profiler.h"

#include "platform/core/Component.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace crowdrace::devtools;

namespace {

// A clock the test moves by hand: each step below spends a known number of milliseconds.
double clockMs = 0;
double busyCost = 2;

class Busy : public WorldModule {
public:
    explicit Busy(World&) {}
    void Frame(float) override { clockMs += busyCost; }
    void LateFrame(float) override { clockMs += 0.5; }
};

class Heavy : public Component {
public:
    void OnPhysicsStep() override { clockMs += 1; }
};

}  // namespace

PLATFORM_COMPONENT(Heavy) {}

TEST(Profiler, TimesEachStepAndModuleOfTheFrame) {
    clockMs = 0;
    busyCost = 2;
    World world;
    world.time.fixedDeltaTime = 0.02f;
    world.Module<Busy>();
    world.CreateObject("weight").AddComponent<Heavy>();
    Profiler profiler([] { return clockMs; }, 4);
    world.profiler = &profiler;
    for (int i = 0; i < 3; ++i) world.Tick(0.04f);  // two fixed steps a frame

    const auto* frameBusy = profiler.Find("frame/Busy");
    const auto* lateBusy = profiler.Find("late frame/Busy");
    const auto* moments = profiler.Find("physics/physics step/physics moments");
    ASSERT_TRUE(frameBusy && lateBusy && moments);
    EXPECT_DOUBLE_EQ(frameBusy->maxMs, 2.0);
    EXPECT_DOUBLE_EQ(lateBusy->totalMs, 1.5);
    EXPECT_DOUBLE_EQ(moments->maxMs, 2.0);  // both fixed steps of a frame add up
    EXPECT_EQ(frameBusy->depth, 1);
    EXPECT_EQ(moments->depth, 2);
    EXPECT_DOUBLE_EQ(profiler.lastFrameMs(), 4.5);
    EXPECT_EQ(profiler.FrameHistory(), (std::vector<float>{4.5f, 4.5f, 4.5f}));

    // A step is listed before what runs inside it.
    const auto& sections = profiler.sections();
    const auto at = [&](const std::string& path) {
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (sections[i].path == path) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("physics"), at("physics/physics step"));
    EXPECT_LT(at("physics/physics step"), at("physics/physics step/physics moments"));
    EXPECT_LT(at("physics/physics step/physics moments"), at("frame"));

    const auto summary = profiler.Summary();
    EXPECT_EQ(summary["frames"], 3);
    EXPECT_DOUBLE_EQ(summary["frameMeanMs"].get<double>(), 4.5);
    EXPECT_DOUBLE_EQ(summary["steps"]["frame"]["meanMs"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(summary["steps"]["physics"]["share"].get<double>(), 0.444);
    EXPECT_FALSE(summary["steps"].contains("input/Busy"));  // nothing to do there: left out
}

TEST(Profiler, TheGraphKeepsTheLastFramesOldestFirst) {
    clockMs = 0;
    World world;
    world.Module<Busy>();
    Profiler profiler([] { return clockMs; }, 3);
    world.profiler = &profiler;
    for (int i = 0; i < 5; ++i) {
        busyCost = i;
        clockMs += 100;  // spent between frames: not the frame's
        world.Tick(0.01f);
    }
    EXPECT_EQ(profiler.framesTimed(), 5);
    EXPECT_EQ(profiler.FrameHistory(), (std::vector<float>{2.5f, 3.5f, 4.5f}));
    EXPECT_EQ(profiler.History(*profiler.Find("frame/Busy")), (std::vector<float>{2, 3, 4}));
    world.profiler = nullptr;
    world.Tick(0.01f);
    EXPECT_EQ(profiler.framesTimed(), 5);  // detached: the world no longer calls it
}
