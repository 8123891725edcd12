/*
 * Two generators with one seed must agree draw for draw while their values stay in range.
 */
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <set>

using namespace platform;

TEST(Random, SameSeedSameNumbersAndRangesHold) {
    Random a(42), b(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int x = a.Range(0, 3);
        EXPECT_EQ(x, b.Range(0, 3));
        seen.insert(x);
        const float f = a.Range(-2.0f, 2.0f);
        // b repeats each draw of a, even unused ones, or the two sequences would fall out of step.
        b.Range(-2.0f, 2.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 2.0f);
        const Vector2 p = a.insideUnitCircle();
        b.insideUnitCircle();
        EXPECT_LE(glm::length(p), 1.0f + 1e-6f);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));  // upper end excluded, every value reached
    EXPECT_EQ(a.Range(5, 5), 5);
    // A reversed range yields its first argument.
    EXPECT_EQ(a.Range(5, 2), 5);
}
