// The short replay soak of each mode: twenty rounds in one world through its replay button. The
// world ends each round holding what it held after the first, and nothing is logged as an error
// (a pool that hands an object out twice, a lost piece). bench/soak's mode_soak plays a thousand.
#include "app/ModeReplay.h"
#include "tests/common/ShippedScene.h"

#include <gtest/gtest.h>

TEST(ModeReplay, TwentyRoundsOfEachModeEndWhereTheFirstEnded) {
    for (const char* scene : {"race1", "runner1", "deck_arena"}) {
        SCOPED_TRACE(scene);
        ShippedScene s(scene, ShippedScene::Setup::Phone, 1);
        crowdrace::ModeReplay replay(s.world);
        std::vector<std::size_t> objects;
        for (int round = 1; round <= 20; ++round) {
            crowdrace::ReplayRound r;
            ASSERT_TRUE(replay.PlayOne(r)) << "round " << round;
            EXPECT_TRUE(r.decided);
            objects.push_back(r.objects);
        }
        EXPECT_EQ(s.log.Count(platform::LogLevel::Error), 0);
        // The first round may warm pools up; from the second on, the world holds the same.
        EXPECT_LE(objects.back(), objects[1])
            << "after round 2: " << objects[1] << ", after 20: " << objects.back();
    }
}
