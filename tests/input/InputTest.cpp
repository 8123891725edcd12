#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// One frame of the primary pointer as the game reads it: "D" down, "H" held, "U" up.
std::string Snapshot(const Input& in) {
    std::string s;
    if (in.GetPointerDown()) s += "D";
    if (in.GetPointerHeld()) s += "H";
    if (in.GetPointerUp()) s += "U";
    return s.empty() ? "-" : s;
}

std::vector<std::string> RunFrames(World& world, int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
        world.Tick(kFrame);
        out.push_back(Snapshot(world.Module<Input>()));
    }
    return out;
}

}  // namespace

TEST(Input, ScriptedDragGivesDownHeldAndUpFramesInOrder) {
    World world;
    auto& in = world.Module<Input>();
    // Starts on frame 2 (t = 2/60), moves over 3 frames, goes up on frame 5.
    in.ScriptDrag({100, 200}, {400, 200}, 2 * kFrame, 3 * kFrame, kFrame);

    std::vector<Vector2> positions;
    std::vector<std::string> frames;
    for (int i = 0; i < 7; ++i) {
        world.Tick(kFrame);
        frames.push_back(Snapshot(in));
        positions.push_back(in.pointerPosition());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"-", "DH", "H", "H", "U", "-", "-"}));
    EXPECT_FLOAT_EQ(positions[1].x, 100);
    EXPECT_FLOAT_EQ(positions[2].x, 200);
    EXPECT_FLOAT_EQ(positions[3].x, 300);
    EXPECT_FLOAT_EQ(positions[4].x, 400);  // the up frame reads where the finger left
    EXPECT_FLOAT_EQ(positions[6].x, 400);
    EXPECT_EQ(in.pointerDownPosition(), Vector2(100, 200));
    EXPECT_EQ(in.pendingScript(), 0u);
}

TEST(Input, TapInsideOneFrameStillGivesADownFrameAndAnUpFrame) {
    World world;
    auto& in = world.Module<Input>();
    in.WindowPointer(PointerPhase::Down, 10, 10);
    in.WindowPointer(PointerPhase::Up, 10, 10);
    in.WindowPointer(PointerPhase::Down, 20, 20);  // a second tap queued in the same gap
    in.WindowPointer(PointerPhase::Up, 20, 20);
    EXPECT_EQ(RunFrames(world, 5), (std::vector<std::string>{"DH", "U", "DH", "U", "-"}));
}

TEST(Input, WindowPixelsAreFlippedSoThatUpTheScreenIsPositive) {
    World world;
    auto& in = world.Module<Input>();
    in.WindowResized(720, 1280);
    in.WindowPointer(PointerPhase::Down, 100, 1180);  // near the bottom of the window
    world.Tick(kFrame);
    EXPECT_EQ(world.screen.width, 720);
    EXPECT_EQ(world.screen.height, 1280);
    EXPECT_EQ(in.pointerPosition(), Vector2(100, 100));
    in.WindowPointer(PointerPhase::Move, 100, 1080);  // finger moves up
    world.Tick(kFrame);
    EXPECT_GT(in.pointerPosition().y, 100);
}

TEST(Input, OnlyTheFirstTouchIsThePrimaryPointer) {
    World world;
    auto& in = world.Module<Input>();
    // Frame n applies what is scripted up to n/60 s.
    in.ScriptPointer(PointerPhase::Down, {10, 10}, kFrame, /*finger*/ 3);
    in.ScriptPointer(PointerPhase::Down, {500, 500}, kFrame, 4);
    in.ScriptPointer(PointerPhase::Move, {600, 600}, 2 * kFrame, 4);  // second finger moves: ignored
    in.ScriptPointer(PointerPhase::Up, {10, 10}, 3 * kFrame, 4);      // second finger lifts: no up
    in.ScriptPointer(PointerPhase::Up, {30, 30}, 4 * kFrame, 3);
    EXPECT_EQ(RunFrames(world, 4), (std::vector<std::string>{"DH", "H", "H", "U"}));
    EXPECT_EQ(in.pointerPosition(), Vector2(30, 30));
}

TEST(Input, BadEventsAreDroppedAndLogged) {
    LogCapture log;
    World world;
    auto& in = world.Module<Input>();
    in.WindowResized(0, -5);
    in.WindowPointer(PointerPhase::Down, std::nanf(""), 3);
    in.WindowPointer(PointerPhase::Up, 5, 5, 7);  // an up for a finger that never went down
    world.Tick(kFrame);
    EXPECT_EQ(Snapshot(in), "-");
    EXPECT_EQ(world.screen.width, 1080);
    EXPECT_EQ(log.Count(LogLevel::Warning, "window size"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "not a number"), 1);
    EXPECT_FLOAT_EQ(in.GetAxis("Jump"), 0);
    EXPECT_FLOAT_EQ(in.GetAxis("Jump"), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no axis named 'Jump'"), 1);
}

TEST(Input, AxesFollowArrowsAndLettersSmoothedOverTime) {
    World world;
    auto& in = world.Module<Input>();
    in.WindowKey(Key::Right, true);
    in.WindowKey(Key::D, true);  // both keys of one direction still read 1
    in.WindowKey(Key::S, true);
    world.Tick(0.1f);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), 1);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Vertical"), -1);
    EXPECT_NEAR(in.GetAxis("Horizontal"), 0.3f, 1e-5);  // sensitivity 3 per second
    world.Run(0.5f, 0.1f);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 1);

    in.WindowKey(Key::Right, true);
    in.WindowKey(Key::D, false);
    in.WindowKey(Key::Right, false);
    in.WindowKey(Key::A, true);  // reversing starts from the centre
    world.Tick(0.1f);
    EXPECT_NEAR(in.GetAxis("Horizontal"), -0.3f, 1e-5);

    in.ScriptAxis("Vertical", 0.5f, 0);  // a bot's stick adds to the keys
    world.Tick(0.1f);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Vertical"), -0.5f);
}
