/*
 * Checks when routines resume and what ends them, along with calls delayed by name. Waiter's
 * routines write the frame number at each resume, so a vector of numbers shows the exact timing. A
 * routine has to be handed to StartRoutine, awaited by another one or called by its registered
 * name, and it then advances as the world ticks. Hiding or destroying the object, stopping it or
 * an exception takes it off the world's count.
 */
#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

struct Waiter : Component {
    std::vector<std::int64_t> resumedAtFrame;
    Routine WaitTenth() {
        co_await WaitSeconds(0.1f);
        resumedAtFrame.push_back(world().time.frameCount);
        co_await NextFrame();
        resumedAtFrame.push_back(world().time.frameCount);
    }
    Routine Forever() {
        for (;;) {
            co_await NextFrame();
            resumedAtFrame.push_back(world().time.frameCount);
        }
    }
    Routine Inner() {
        co_await WaitSeconds(0.05f);
        // No frame number is ever negative, so -1 marks the inner routine in the shared vector.
        resumedAtFrame.push_back(-1);
    }
    Routine Outer() {
        co_await Inner();
        resumedAtFrame.push_back(world().time.frameCount);
    }
    Routine Throws() {
        co_await NextFrame();
        throw MissingReference("Animator");
    }
    int calls = 0;
    void SelfDoneActive() { ++calls; }
    int lastArg = 0;
    void Take(int v) { lastArg = v; }
};

}  // namespace

// Only methods that a test reaches by string are registered; the other routines are started
// directly.
PLATFORM_COMPONENT(Waiter) {
    type.Method("SelfDoneActive", &Waiter::SelfDoneActive);
    type.Method("Take", &Waiter::Take);
    type.Method("Forever", &Waiter::Forever);
}

TEST(Routine, WaitingATenthResumesAtTheSixthFrameAtSixtyHertz) {
    World world;
    auto* w = world.CreateObject().AddComponent<Waiter>();
    world.Tick(1 / 60.f);  // frame 1: started here
    w->StartRoutine(w->WaitTenth());
    for (int i = 0; i < 10; ++i) world.Tick(1 / 60.f);
    // Started after frame 1, the wait spans six steps of 1/60 s and ends in frame 7; NextFrame
    // then gives 8.
    EXPECT_EQ(w->resumedAtFrame, (std::vector<std::int64_t>{7, 8}));
}

TEST(Routine, StopsWithItsObjectAndWhenHidden) {
    World world;
    auto& o = world.CreateObject("o");
    auto* w = o.AddComponent<Waiter>();
    w->StartRoutine(w->Forever());
    world.Run(3 / 60.f);
    // Started before any tick, so the first NextFrame already resumes in frame 1.
    EXPECT_EQ(w->resumedAtFrame, (std::vector<std::int64_t>{1, 2, 3}));
    o.SetActive(false);
    o.SetActive(true);
    world.Run(3 / 60.f);
    // Showing the object again does not revive the routine that hiding ended, so the size stays 3.
    EXPECT_EQ(w->resumedAtFrame.size(), 3u);
    EXPECT_EQ(world.routineCount(), 0);

    w->StartRoutine("Forever");
    world.Run(2 / 60.f);
    // The three old entries plus two new frames.
    EXPECT_EQ(w->resumedAtFrame.size(), 5u);
    world.Destroy(o);
    world.Run(3 / 60.f);
    EXPECT_EQ(world.routineCount(), 0);
}

TEST(Routine, StopByHandleAndByName) {
    World world;
    auto* w = world.CreateObject().AddComponent<Waiter>();
    auto h = w->StartRoutine(w->Forever());
    world.Tick(0.02f);
    w->StopRoutine(h);
    world.Tick(0.02f);
    // The single entry comes from the tick before the stop; a later resume would add a second.
    EXPECT_EQ(w->resumedAtFrame.size(), 1u);
    w->StartRoutine(w->Forever(), "spin");
    w->StopRoutine(std::string("spin"));
    world.Run(0.1f);
    EXPECT_EQ(w->resumedAtFrame.size(), 1u);
}

TEST(Routine, AwaitingARoutineRunsItToTheEndFirst) {
    World world;
    auto* w = world.CreateObject().AddComponent<Waiter>();
    w->StartRoutine(w->Outer());
    world.Run(0.1f);
    ASSERT_EQ(w->resumedAtFrame.size(), 2u);
    EXPECT_EQ(w->resumedAtFrame[0], -1);
    EXPECT_EQ(w->resumedAtFrame[1], 3);  // inner resumed at 0.05 s (frame 3), outer in the same step
}

TEST(Routine, CallingARoutineMethodByNameStartsIt) {
    World world;
    auto* w = world.CreateObject().AddComponent<Waiter>();
    EXPECT_TRUE(w->CallMethod("Forever"));
    world.Run(2 / 60.f);
    EXPECT_EQ(w->resumedAtFrame.size(), 2u);
    EXPECT_EQ(world.routineCount(), 1);
}

TEST(Routine, ErrorInsideARoutineIsLoggedAndEndsIt) {
    World world;
    LogCapture log;
    auto* w = world.CreateObject("thrower").AddComponent<Waiter>();
    w->StartRoutine(w->Throws());
    world.Run(0.1f);
    EXPECT_EQ(log.Count(LogLevel::Error, "Animator"), 1);
    EXPECT_EQ(world.routineCount(), 0);
}

TEST(DelayedCall, FiresOnceAtItsTime) {
    World world;
    auto* w = world.CreateObject().AddComponent<Waiter>();
    w->Invoke("SelfDoneActive", 2.0f);
    EXPECT_TRUE(w->IsInvoking("SelfDoneActive"));
    // Steps of 0.01 s stop just short of 2 s; the next run carries the time to 2.01 s.
    world.Run(1.99f, 0.01f);
    EXPECT_EQ(w->calls, 0);
    world.Run(0.02f, 0.01f);
    EXPECT_EQ(w->calls, 1);
    world.Run(3.0f, 0.01f);
    EXPECT_EQ(w->calls, 1);
    EXPECT_FALSE(w->IsInvoking());
}

TEST(DelayedCall, TakesAnArgumentRepeatsAndCancels) {
    World world;
    LogCapture log;
    auto* w = world.CreateObject("w").AddComponent<Waiter>();
    w->Invoke("Take", 0.1f, 7);
    w->InvokeRepeating("SelfDoneActive", 0.1f, 0.5f);
    world.Run(1.2f, 0.01f);
    EXPECT_EQ(w->lastArg, 7);
    // The first delay is 0.1 s and the period 0.5 s, so the next call would be due at 1.6 s,
    // inside the run that follows the cancel.
    EXPECT_EQ(w->calls, 3);  // 0.1, 0.6, 1.1
    w->CancelInvoke("SelfDoneActive");
    world.Run(1.0f, 0.01f);
    EXPECT_EQ(w->calls, 3);
    w->Invoke("NoSuchMethod", 0);
    world.Tick(0.01f);
    // An unknown name ends in one logged error, not in an exception out of the tick.
    EXPECT_EQ(log.Count(LogLevel::Error, "no method named 'NoSuchMethod'"), 1);
}
