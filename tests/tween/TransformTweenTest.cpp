/*
 * Steps transform tweens to chosen moments and compares position, rotation or scale with values
 * worked out by hand. Most cases look twice: partway, where the shape of the motion shows, and at
 * the end, where the target or the starting pose must be met. Jumps and turns use linear easing
 * when checked partway, so elapsed time equals progress. Shakes have no exact path to compare, so
 * their cases check bounds, fading and repeatability.
 */
#include "TweenWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tweentest;

TEST(JumpTween, ArcsRiseAboveTheStraightPathAndLandOnTheEnd) {
    struct Case {
        int jumps;
        float at;  // fraction of the time
        float expectedRise;
    };
    // Within one jump the rise is 4 * height * t * (1 - t): a quarter of the way gives 4 * 3 *
    // 0.25 * 0.75 = 2.25. With two jumps a quarter is the top of the first, and half is the
    // landing between them. Each jump has the full height.
    const Case cases[] = {{1, 0.5f, 3}, {1, 0.25f, 2.25f}, {2, 0.25f, 3}, {2, 0.5f, 0}, {3, 1.0f / 6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.jumps) + " jumps at " + std::to_string(c.at));
        World world;
        auto& good = world.CreateObject("Good");
        good.transform().SetPosition({0, 1, 0});
        Tweens::Jump(good.transform(), {6, 1, 3}, 3, c.jumps, 0.6f).SetEase(Ease::Linear);
        Step(world, 0.6f * c.at);
        const Vector3 p = good.transform().position();
        EXPECT_NEAR(p.x, 6 * c.at, 1e-3f);
        // Start and end both lie at y = 1, so what is above 1 is the arc alone.
        EXPECT_NEAR(p.y - 1, c.expectedRise, 2e-3f);
        // Steps past the end, which must not carry the object beyond its target.
        Step(world, 0.6f);
        EXPECT_EQ(good.transform().position(), Vector3(6, 1, 3));
    }
}

TEST(JumpTween, ALocalJumpWithTheDefaultEaseLandsOnItsSlot) {
    World world;
    auto& deck = world.CreateObject("Deck");
    deck.transform().SetPosition({10, 0, 0});
    // The deck is moved and turned, so mixing up local and world space would land the item
    // elsewhere.
    deck.transform().SetEulerAngles({0, 90, 0});
    auto& item = world.CreateObject("Wood", &deck.transform());
    item.transform().SetLocalPosition({0, 0, 5});
    float highest = 0;
    Tweens::JumpLocal(item.transform(), {0, 1.5f, 0}, 3, 1, 0.3f);
    Step(world, 0.3f, [&] { highest = std::max(highest, item.transform().localPosition().y); });
    EXPECT_EQ(item.transform().localPosition(), Vector3(0, 1.5f, 0));
    // The arc is added to a path that itself climbs to 1.5, so the peak lies above the jump height
    // of 3.
    EXPECT_GT(highest, 3);
}

TEST(TurnTween, FullTurnsFollowTheEulerAnglesWhileShortestTakesTheShortWay) {
    struct Case {
        Tweens::TurnMode mode;
        float toZ;
        float at;
        float expectedZ;  // Euler z in [0, 360)
    };
    // A full turn to 240 passes 60 and 180. The shortest way is -120, so a quarter of it gives
    // -30, which is 330, and three quarters give -90, which is 270. For 360 the shortest way is no
    // turn at all.
    const Case cases[] = {
        {Tweens::TurnMode::FullTurn, 240, 0.25f, 60},  {Tweens::TurnMode::FullTurn, 240, 0.75f, 180},
        {Tweens::TurnMode::Shortest, 240, 0.25f, 330}, {Tweens::TurnMode::Shortest, 240, 0.75f, 270},
        {Tweens::TurnMode::FullTurn, 360, 0.5f, 180},  {Tweens::TurnMode::FullTurn, 360, 0.25f, 90},
        {Tweens::TurnMode::Shortest, 360, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " to " + std::to_string(c.toZ) + " at " +
                     std::to_string(c.at));
        World world;
        auto& item = world.CreateObject("Item");
        Tweens::Turn(item.transform(), Vector3(0, 0, c.toZ), 0.4f, c.mode).SetEase(Ease::Linear);
        Step(world, 0.4f * c.at);
        // DeltaAngle treats angles just below 360 and just above 0 as close, which plain
        // subtraction would not.
        EXPECT_NEAR(math::DeltaAngle(item.transform().eulerAngles().z, c.expectedZ), 0, 0.05f);
        Step(world, 0.4f);
        EXPECT_NEAR(math::Angle(item.transform().rotation(), math::Euler(0, 0, c.toZ)), 0, 0.05f);
    }
}

TEST(TurnTween, LocalShortestTurnOfADoorLeaf) {
    World world;
    auto& frame = world.CreateObject("Door");
    frame.transform().SetEulerAngles({0, 30, 0});
    auto& leaf = world.CreateObject("Leaf", &frame.transform());
    const Vector3 target = leaf.transform().localEulerAngles() + Vector3(0, -75, 0);
    Tweens::TurnLocal(leaf.transform(), target, 1);
    Step(world, 1);
    EXPECT_NEAR(math::Angle(leaf.transform().localRotation(), math::Euler(target)), 0, 0.05f);
    // The frame's 30 and the leaf's -75 add up to -45, read as 315.
    EXPECT_NEAR(leaf.transform().eulerAngles().y, 315, 0.05f);
}

TEST(ShakeTween, ScaleShakesOnlyTheStrongAxesAndReturnsExactlyToTheStart) {
    for (float randomness : {0.0f, 90.0f}) {
        SCOPED_TRACE(randomness);
        World world;
        auto& cart = world.CreateObject("ShopCart");
        const Vector3 start(1, 2, 1);
        cart.transform().SetLocalScale(start);
        float firstHalf = 0, secondHalf = 0;
        int frames = 0;
        Tween shake = Tweens::ShakeScale(cart.transform(), 1, {10, 0, 10}, 10, randomness, true);
        Tweens::Sequence(world).Append(shake);
        // Stops one frame before the end, so the samples hold only shaken frames; the tick further
        // down plays the last one.
        Step(world, 1 - kFrame, [&] {
            const Vector3 s = cart.transform().localScale();
            // The strength on y is 0, so this axis has to stay exactly unchanged.
            EXPECT_EQ(s.y, 2);
            EXPECT_LE(std::abs(s.x - 1), 10 + 1e-3f);
            EXPECT_LE(std::abs(s.z - 1), 10 + 1e-3f);
            // Of the 59 sampled frames, the first 30 count as the first half.
            float& half = ++frames <= 30 ? firstHalf : secondHalf;
            half = std::max(half, std::abs(s.x - 1) + std::abs(s.z - 1));
        });
        EXPECT_GT(firstHalf, 5);
        EXPECT_LT(secondHalf, firstHalf);  // fading out
        world.Tick(kFrame);
        EXPECT_EQ(cart.transform().localScale(), start);
    }
}

TEST(ShakeTween, WithoutFadeTheExtremesKeepTheirStrength) {
    World world;
    auto& o = world.CreateObject("o");
    float lastHalf = 0;
    int frames = 0;
    Tweens::ShakePosition(o.transform(), 1, {0, 2, 0}, 5, 0, false);
    Step(world, 1, [&] {
        // Looks only at the second half, where a fading shake would have grown weaker.
        if (++frames > 30) lastHalf = std::max(lastHalf, std::abs(o.transform().position().y));
    });
    EXPECT_NEAR(lastHalf, 2, 0.2f);
    EXPECT_EQ(o.transform().position(), Vector3(0));
}

TEST(ShakeTween, ASeededWorldShakesTheSameWayAgain) {
    auto run = [] {
        World world;
        // The seed is set before the shake is made, so the random numbers it draws from the world
        // are the same in both runs.
        world.random.SetSeed(7);
        auto& o = world.CreateObject("o");
        Tweens::ShakeScale(o.transform(), 0.5f, {1, 1, 1}, 10, 90, true);
        Step(world, 0.2f);
        return o.transform().localScale();
    };
    // Exact equality, since two separate worlds with one seed must take the same steps.
    EXPECT_EQ(run(), run());
}
