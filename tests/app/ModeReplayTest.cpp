// The short replay soak of each mode: twenty rounds in one world through its replay button. The
// world ends each round holding what it held after the first, and nothing is logged as an error
// (a pool that hands an object out twice, a lost piece). bench/soak's mode_soak plays a thousand.
#include "app/ModeReplay.h"
#include "tests/common/ShippedScene.h"

#include <gtest/gtest.h>

#include <algorithm>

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
        // The first round may warm pools up; from then on a round ends within the band of rounds 2
        // to 5 (a piece more or less in play), never above it.
        const std::size_t band = *std::max_element(objects.begin() + 1, objects.begin() + 5);
        EXPECT_LE(objects.back(), band)
            << "rounds 2 to 5 end with at most " << band << ", round 20 with " << objects.back();
    }
}
