/*
 * Checks the line store behind Debug's static drawing calls: what is kept, for how long, and what
 * is turned away. Drawing has to be switched on for a world before lines are stored, and each
 * world tick then removes those whose time is over.
 */
#include "platform/core/Debug.h"

#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <limits>

using namespace platform;

TEST(Debug, WithDrawingOffNothingIsKeptAndNoModuleIsMade) {
    World world;
    Debug::DrawLine(world, {0, 0, 0}, {1, 0, 0}, Color::Red(), 50);
    Debug::DrawRay(world, {0, 0, 0}, {0, 1, 0});
    // FindModule only looks, whereas Module would create the very thing that must not exist.
    EXPECT_EQ(world.FindModule<Debug>(), nullptr);
    Debug::SetDrawing(world, false);
    EXPECT_EQ(world.FindModule<Debug>(), nullptr);
    EXPECT_FALSE(Debug::IsDrawing(world));
}

TEST(Debug, LinesLastTheirUnscaledSecondsAndAFrameLineOneFrame) {
    World world;
    Debug::SetDrawing(world, true);
    world.time.timeScale = 0;  // a paused race keeps its lines for their real time
    Debug::DrawLine(world, {0, 0, 0}, {1, 2, 3}, Color::Red(), 1);
    Debug::DrawRay(world, {1, 0, 0}, {0, 0, 2}, Color::Yellow());
    // A reference to the live list, so the checks below see each tick's removals.
    const auto& lines = world.Module<Debug>().lines();
    ASSERT_EQ(lines.size(), 2u);
    // A ray is stored as a line ending at start plus direction: (1, 0, 0) + (0, 0, 2) = (1, 0, 2).
    EXPECT_EQ(lines[1].from, Vector3(1, 0, 0));
    EXPECT_EQ(lines[1].to, Vector3(1, 0, 2));
    world.Tick(0.5f);
    ASSERT_EQ(lines.size(), 1u);  // the frame line is gone, the one-second line stays
    EXPECT_EQ(lines[0].to, Vector3(1, 2, 3));
    EXPECT_EQ(lines[0].color.r, 1);
    // 0.95 s in total, just short of the line's second; the next tick makes it 1.05.
    world.Tick(0.45f);
    EXPECT_EQ(lines.size(), 1u);
    world.Tick(0.1f);
    EXPECT_TRUE(lines.empty());
}

TEST(Debug, BadLinesAreRefusedAndSwitchingOffForgetsTheRest) {
    World world;
    Debug::SetDrawing(world, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Debug::DrawLine(world, {nan, 0, 0}, {1, 0, 0});
    Debug::DrawRay(world, {0, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0});
    Debug::DrawLine(world, {0, 0, 0}, {1, 0, 0}, Color::Red(), nan);  // a bad time: this frame only
    ASSERT_EQ(world.Module<Debug>().lines().size(), 1u);
    world.Tick(0.02f);
    EXPECT_TRUE(world.Module<Debug>().lines().empty());
    Debug::DrawLine(world, {0, 0, 0}, {1, 0, 0}, Color::Red(), 50);
    // The line had 50 seconds left, but it is dropped at once, without a tick.
    Debug::SetDrawing(world, false);
    EXPECT_TRUE(world.Module<Debug>().lines().empty());
    Debug::DrawLine(world, {0, 0, 0}, {1, 0, 0}, Color::Red(), 50);
    EXPECT_TRUE(world.Module<Debug>().lines().empty());
}
