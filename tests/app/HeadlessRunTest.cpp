// The headless run loop counts frames, so a run ends on time whatever the game does to its clock.
#include "app/HeadlessRun.h"
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Stops the game's clock at a given frame, as the stickman's stop-time animation event does.
class ClockStopper : public Component {
public:
    std::int64_t atFrame = 1;
    void OnFrame() override {
        if (world().time.frameCount == atFrame) world().time.timeScale = 0;
    }
};

}  // namespace

PLATFORM_COMPONENT(ClockStopper) {}

TEST(HeadlessRun, EndsAfterItsFramesWhateverTheTimeScale) {
    struct Case {
        float timeScale;
        std::int64_t stopAt;  // frame at which the clock stops; 0: never
        double gameSeconds;   // game time at the end
    };
    const Case cases[] = {{1, 0, 10}, {0.5f, 0, 5}, {0, 0, 0}, {1, 61, 1}};
    for (const Case& c : cases) {
        World world;
        world.time.timeScale = c.timeScale;
        if (c.stopAt > 0) world.CreateObject("Stopper").AddComponent<ClockStopper>()->atFrame = c.stopAt;
        const std::int64_t frames = crowdrace::FramesFor(10);
        EXPECT_EQ(crowdrace::PlayFrames(world, frames), 600) << c.timeScale;
        EXPECT_NEAR(world.time.unscaledTime, 10.0, 1e-3);
        EXPECT_NEAR(world.time.time, c.gameSeconds, 0.02) << c.timeScale << " " << c.stopAt;
    }
}

TEST(HeadlessRun, FramesForSecondsRoundToWholeFramesAndNeverNone) {
    EXPECT_EQ(crowdrace::FramesFor(1), 60);
    EXPECT_EQ(crowdrace::FramesFor(2.5), 150);
    EXPECT_EQ(crowdrace::FramesFor(0.001), 1);
    EXPECT_EQ(crowdrace::FramesFor(0), 1);
}

TEST(HeadlessRun, StopsEarlyWhenAskedAfterAFrame) {
    World world;
    int calls = 0;
    EXPECT_EQ(crowdrace::PlayFrames(world, 600, [&] { return ++calls < 7; }), 7);
    EXPECT_EQ(world.time.frameCount, 7);
}
