#include "crowd/PlayerSignController.h"
#include "crowd/RivalLevel.h"
#include "game/GameLogicController.h"
#include "platform/bt/BehaviourTree.h"
#include "tests/common/ShippedScene.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace Tovrin::Game;
constexpr float kFrame = GameTestWorld::kFrame;

namespace {

// The rival leader over the first seconds of the race. Its followers jostle it a little on the
// line, so it has left when it is a metre from where it stood.
struct RivalWalk {
    double firstMoveAfterStart = -1;
    float fastest = 0;  // m/s over any half second
};

RivalWalk WatchRival(ShippedScene& race, float seconds) {
    auto logic = GameLogicController::Instance();
    Transform& rival = logic->AIplayer->transform();
    race.Tap("StartButton");
    const double start = race.world.time.time;
    const Vector3 from = rival.position();
    std::vector<Vector3> at;
    RivalWalk walk;
    for (int f = 0; f < int(seconds * 60); ++f) {
        race.world.Tick(kFrame);
        at.push_back(rival.position());
        Vector3 d = at.back() - from;
        d.y = 0;
        if (walk.firstMoveAfterStart < 0 && math::Magnitude(d) > 1.0f)
            walk.firstMoveAfterStart = race.world.time.time - start;
        if (at.size() > 30) {
            Vector3 step = at.back() - at[at.size() - 31];
            step.y = 0;
            walk.fastest = std::max(walk.fastest, math::Magnitude(step) / 0.5f);
        }
    }
    return walk;
}

}  // namespace

// The first level's rival stands on the line for its delay and walks no faster than its speed;
// the last level's leaves at once at full speed.
TEST(RivalLevel, TheRivalWaitsItsDelayAndWalksAtItsLevelsSpeed) {
    struct Case {
        const char* scene;
        float delay, speed;
    };
    for (const Case c : {Case{"race1", 4, 3.3f}, Case{"race3", 0, 6.0f}}) {
        ShippedScene race(c.scene);
        auto* level = GameLogicController::Instance()->AIplayer->sceneObject().GetComponent<RivalLevel>();
        ASSERT_TRUE(level) << c.scene;
        EXPECT_FLOAT_EQ(level->startDelay, c.delay) << c.scene;
        EXPECT_FLOAT_EQ(level->speed, c.speed) << c.scene;
        const RivalWalk walk = WatchRival(race, c.delay + 4);
        ASSERT_GE(walk.firstMoveAfterStart, 0) << c.scene << ": the rival never left";
        EXPECT_GE(walk.firstMoveAfterStart, c.delay) << c.scene;
        EXPECT_LT(walk.firstMoveAfterStart, c.delay + 1.5) << c.scene;
        EXPECT_LE(walk.fastest, c.speed * 1.1f) << c.scene;
        EXPECT_GT(walk.fastest, c.speed * 0.6f) << c.scene;
    }
}

TEST(RivalLevel, ASpeedThatCannotMoveIsLoggedAndTheRivalWalksAnyway) {
    ShippedScene race;
    auto* level = GameLogicController::Instance()->AIplayer->sceneObject().GetComponent<RivalLevel>();
    ASSERT_TRUE(level);
    LogCapture log;
    level->speed = 0;
    level->startDelay = -4;
    level->OnStart();
    EXPECT_EQ(log.Count(LogLevel::Warning, "RivalLevel: speed 0 is not above 0; the rival walks at 5 m/s"),
              1);
    const RivalWalk walk = WatchRival(race, 3);
    EXPECT_GE(walk.firstMoveAfterStart, 0);
    EXPECT_LT(walk.firstMoveAfterStart, 1.5);
}
