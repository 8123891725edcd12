/*
 * Checks EaseValue at both ends of the curves, at known points between them, and where back and
 * elastic curves leave the range from 0 to 1.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Walks the enum by number, so a curve is covered only if its value lies between Linear and
    // InOutBounce.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), 1.0f), 1.0f);
        // Times outside the pass are held at its ends.
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), -0.5f), 0.0f);
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), 1.5f), 1.0f);
    }
}

TEST(Ease, KnownPointsOfTheCurves) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // OutQuad at half time gives 1 - 0.5 * 0.5 = 0.75, and OutQuint gives 1 - 0.5^5 = 0.96875.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},      {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.5f, 0.5f},     {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 0.96875f},   {Ease::InSine, 0.5f, 0.29289f},
        {Ease::OutSine, 0.5f, 0.70711f},    {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::OutCirc, 0.5f, 0.86603f},    {Ease::InCirc, 0.5f, 0.13397f},
        {Ease::OutExpo, 0.5f, 0.96875f},    {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::InOutElastic, 0.5f, 0.5f},   {Ease::InOutBack, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // The tolerance makes room for expected values rounded to five decimals.
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-4f);
    }
}

TEST(Ease, BackAndElasticCurvesOvershoot) {
    // InBack first moves away from its goal; the two Out curves pass theirs before settling on it.
    EXPECT_LT(EaseValue(Ease::InBack, 0.3f), 0.0f);
    EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_GT(EaseValue(Ease::OutElastic, 0.1f), 1.0f);
}
