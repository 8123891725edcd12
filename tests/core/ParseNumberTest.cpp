/*
 * Checks that ParseFloat takes a text only when all of it is a number, and leaves the output alone
 * otherwise.
 */
#include "platform/core/ParseNumber.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::ParseFloat;

// The same texts are numbers, or not, on every standard library the game is built with.
TEST(ParseFloat, TakesWholeDecimalTextsOnly) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // "1e99" is well formed but beyond the range of a float, so it is refused rather than turned
    // into infinity.
    const Case cases[] = {
        {"1.5", true, 1.5f},   {"-2", true, -2.0f}, {"2e3", true, 2000.0f}, {".25", true, 0.25f},
        {"1E-2", true, 0.01f}, {"0", true, 0.0f},   {"", false, 0},         {"-", false, 0},
        {"+1", false, 0},      {" 1", false, 0},    {"1 ", false, 0},       {"1.5x", false, 0},
        {"0x10", false, 0},    {"--1", false, 0},   {"1e99", false, 0},     {"abc", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a write on a refused text would show.
        float v = -7;
        EXPECT_EQ(ParseFloat(c.text, v), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.value) << "'" << c.text << "'";
        } else {
            EXPECT_EQ(v, -7) << "'" << c.text << "' must leave the value alone";
        }
    }
    float v = 0;
    // Infinity and NaN are accepted by name, so a caller that needs a finite value must check for
    // it.
    ASSERT_TRUE(ParseFloat("inf", v));
    EXPECT_TRUE(std::isinf(v));
    ASSERT_TRUE(ParseFloat("nan", v));
    EXPECT_TRUE(std::isnan(v));
}
