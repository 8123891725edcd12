/*
 * Checks how tweens start, advance, loop, end and fail, by running them in a fresh World and
 * reading back the value or transform they drive. A test makes a tween, moves time on with Step or
 * world.Tick, then compares the driven value, the count of completions and what the handle
 * reports. Exact comparisons are kept mostly for end values, while values on the way get a
 * tolerance. The later tests cover handles that outlive their tween or world, destroyed objects,
 * throwing callbacks, time scale, delay and chaining.
 */
#include "TweenWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tweentest;

namespace {

struct Probe {
    float value = 0;
};

// The getter and setter hold p by reference, so the probe must stay alive and in place for as long
// as the tween can still run.
Tween FloatTween(World& w, Probe& p, float to, float seconds) {
    return Tweens::Value(
        w, [&p] { return p.value; }, [&p](float v) { p.value = v; }, to, seconds);
}

}  // namespace

TEST(Tween, DefaultsToOutQuadAndEndsOnTheFrameItsTimeIsUp) {
    World world;
    Probe p;
    int completions = 0;
    const double made = world.time.time;
    FloatTween(world, p, 10, 0.3f).OnComplete([&] { ++completions; });
    Step(world, 0.15f);
    EXPECT_NEAR(p.value, 7.5f, 0.05f);  // out-quad is three quarters of the way at half time
    // Stops one frame short of 0.3 s, so the single Tick that follows has to be the one that lands
    // on the end value and completes.
    Step(world, 0.15f - kFrame);
    EXPECT_LT(p.value, 10);
    EXPECT_EQ(completions, 0);
    world.Tick(kFrame);
    EXPECT_NEAR(Since(world, made), 0.3, 1e-5);
    EXPECT_EQ(p.value, 10);
    EXPECT_EQ(completions, 1);
    // Running on well past the end shows that the completion is not called again.
    Step(world, 0.5f);
    EXPECT_EQ(completions, 1);
}

TEST(Tween, MadeDuringAFrameStartsAtThatFramesTweenStep) {
    World world;
    Probe p{2};
    std::vector<std::string> journal;
    Tween made;
    auto& o = world.CreateObject("o");
    auto* s = o.AddComponent<Script>();
    // The tween is made inside the script's start hook, in the middle of a frame. It already
    // counts as playing there, but its own OnStart comes only after the script's frame hook has
    // run.
    s->start = [&] {
        made = FloatTween(world, p, 4, 0.5f).OnStart([&] { journal.push_back("tween start"); });
        journal.push_back(made.IsPlaying() ? "made, playing" : "made, idle");
    };
    s->frame = [&] { journal.push_back("frame"); };
    world.Tick(kFrame);
    // Started after the frame moments, with no time gone: still at its start value.
    EXPECT_EQ(journal, (std::vector<std::string>{"made, playing", "frame", "tween start"}));
    EXPECT_EQ(p.value, 2);
    const double start = world.time.time;
    // A full 0.5 s is still needed from here, because the frame that started the tween used up
    // none of its duration.
    Step(world, 0.5f);
    EXPECT_NEAR(Since(world, start), 0.5, 1e-5);
    EXPECT_EQ(p.value, 4);
    EXPECT_FALSE(made.IsPlaying());
}

// Ten passes of 0.2 s take 2 s. Odd passes rise from 100 to 130 and even ones come back, so the
// tenth ends at 100.
TEST(Tween, TenYoyoLoopsOfABounceEndWhereTheyStarted) {
    World world;
    auto& timer = world.CreateObject("Timer");
    timer.transform().SetLocalPosition({0, 100, 0});
    Tween bounce = Tweens::MoveLocalAxis(timer.transform(), Tweens::Axis::Y, 130, 0.2f)
                       .SetEase(Ease::OutCirc)
                       .SetLoops(10, LoopType::Yoyo);
    Step(world, 0.1f);
    EXPECT_NEAR(timer.transform().localPosition().y, 100 + 30 * 0.8660f, 0.3f);
    Step(world, 0.1f);
    EXPECT_NEAR(timer.transform().localPosition().y, 130, 1e-3f);
    Step(world, 0.2f);
    EXPECT_NEAR(timer.transform().localPosition().y, 100, 0.05f);  // out-circ is steep at a pass start
    Step(world, 1.4f);
    EXPECT_NEAR(timer.transform().localPosition().y, 130, 0.05f);  // the ninth pass tops out at 1.8 s
    Step(world, 0.1f);
    // At 1.9 s the tenth pass is halfway down and must be at about 126, the same height as halfway
    // up. A return pass therefore plays the ease backwards; easing afresh from 130 would give
    // about 104.
    EXPECT_NEAR(timer.transform().localPosition().y, 100 + 30 * 0.8660f, 0.3f);
    EXPECT_TRUE(bounce.IsPlaying());
    Step(world, 0.1f);
    EXPECT_EQ(timer.transform().localPosition().y, 100);
    EXPECT_FALSE(bounce.IsPlaying());
}

TEST(Tween, ColoursBlendPerChannelAndRotationsTheShortWay) {
    World world;
    Color bar = Color::White();
    Quaternion face = math::Identity();
    Tweens::Value(
        world, [&] { return bar; }, [&](Color c) { bar = c; }, Color(1, 0, 0, 0.5f), 0.5f)
        .SetEase(Ease::Linear);
    // A turn to 270 degrees is the same as one to -90, so the short way passes -45 at half time,
    // where the long way would pass 135.
    Tweens::Value(
        world, [&] { return face; }, [&](Quaternion q) { face = q; }, math::Euler(0, 270, 0), 0.5f)
        .SetEase(Ease::Linear);
    Step(world, 0.25f);
    EXPECT_NEAR(bar.g, 0.5f, 1e-4f);
    EXPECT_NEAR(bar.b, 0.5f, 1e-4f);
    EXPECT_NEAR(bar.a, 0.75f, 1e-4f);
    EXPECT_NEAR(math::Angle(face, math::Euler(0, -45, 0)), 0, 0.05f);
    Step(world, 0.25f);
    EXPECT_EQ(bar, Color(1, 0, 0, 0.5f));
}

TEST(Tween, RestartLoopsJumpBackToTheStart) {
    World world;
    Probe p;
    int completions = 0;
    FloatTween(world, p, 1, 0.5f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++completions; });
    // 0.6 s is 0.1 s into the second pass of 0.5 s, so the value has dropped back to 0.2.
    Step(world, 0.6f);
    EXPECT_NEAR(p.value, 0.2f, 1e-3f);
    Step(world, 0.9f);
    EXPECT_EQ(p.value, 1);
    // OnComplete belongs to the whole run of three passes, not to each pass.
    EXPECT_EQ(completions, 1);
}

// Halfway through a linear move from 0 to 10, a plain Kill leaves x at 5 with no completion.
// Kill(true) and Complete both put it at 10 and complete once, inside the call and without waiting
// for a tick.
TEST(Tween, KillStopsWhereItIsAndCompleteJumpsToTheEnd) {
    enum class Action { Kill, KillCompleting, Complete };
    struct Case {
        Action action;
        float expectedRightAfter;
        int expectedCompletions;
    };
    for (const Case c :
         {Case{Action::Kill, 5, 0}, Case{Action::KillCompleting, 10, 1}, Case{Action::Complete, 10, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.action));
        World world;
        auto& o = world.CreateObject("Door");
        int completions = 0;
        Tween t = Tweens::Move(o.transform(), {10, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] {
            ++completions;
        });
        Step(world, 0.5f);
        if (c.action == Action::Kill) t.Kill();
        if (c.action == Action::KillCompleting) t.Kill(true);
        if (c.action == Action::Complete) t.Complete();
        EXPECT_NEAR(o.transform().position().x, c.expectedRightAfter, 1e-3f);
        EXPECT_EQ(completions, c.expectedCompletions);
        EXPECT_FALSE(t.IsPlaying());
        // This would carry a tween that was still alive to its end, so it shows that nothing moves
        // or completes afterwards.
        Step(world, 1);
        EXPECT_NEAR(o.transform().position().x, c.expectedRightAfter, 1e-3f);
        EXPECT_EQ(completions, c.expectedCompletions);
        // The ended handle is harmless.
        t.Complete();
        t.Kill(true);
        EXPECT_EQ(completions, c.expectedCompletions);
    }
}

TEST(Tween, CompletingATweenThatHasNotStartedReadsItsStartThenEnds) {
    World world;
    auto& o = world.CreateObject("Handler");
    o.transform().SetLocalPosition({0, 0, 1});
    Tween move = Tweens::MoveLocal(o.transform(), {0, 0, 4}, 0.05f);
    // No tick has run yet, so the call itself has to read the start and write the end. The tick
    // after it must not play the move again.
    move.Complete();
    EXPECT_EQ(o.transform().localPosition(), Vector3(0, 0, 4));
    world.Tick(kFrame);
    EXPECT_EQ(o.transform().localPosition(), Vector3(0, 0, 4));
}

TEST(Tween, AnEndedHandleNeverReachesTheTweenThatTookItsSlot) {
    World world;
    Probe a, b;
    Tween first = FloatTween(world, a, 1, 0.1f);
    Step(world, 0.2f);
    // Made only after the first tween has ended, so that it can take over the freed slot while the
    // old handle still exists.
    Tween second = FloatTween(world, b, 1, 1);
    first.Kill(true);
    first.Kill();
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_TRUE(second.IsPlaying());
    Step(world, 0.5f);
    EXPECT_GT(b.value, 0);
    EXPECT_LT(b.value, 1);
    // A handle that was never given a tween accepts the same calls.
    Tween empty;
    empty.Kill(true);
    EXPECT_FALSE(empty.IsPlaying());
}

// A burst of tweens that ends (a crowd's puffs) gives its slots back; the tweens made after it
// take those slots again and the burst's handles still reach none of them.
TEST(Tween, ABurstsHandlesNeverReachTheTweensMadeWhereItWas) {
    World world;
    Probe kept;
    Tween steady = FloatTween(world, kept, 1, 10);  // the slot before the burst's
    // Sized in full before any tween is made: each tween refers to its own element, and a vector
    // that grew would move them.
    std::vector<Probe> probes(300);
    std::vector<Tween> burst;
    for (Probe& p : probes) burst.push_back(FloatTween(world, p, 1, 0.1f));
    Step(world, 0.3f);
    for (const Tween& t : burst) EXPECT_FALSE(t.IsPlaying());
    std::vector<Probe> later(300);
    std::vector<Tween> again;
    for (Probe& p : later) again.push_back(FloatTween(world, p, 1, 1));
    // Kill(true) would push a tween it reached to its end value, so a stale handle that hit a new
    // tween would show below as a value of 1 or a tween no longer playing.
    for (const Tween& t : burst) t.Kill(true);
    Step(world, 0.5f);
    for (std::size_t i = 0; i < later.size(); ++i) {
        ASSERT_TRUE(again[i].IsPlaying()) << i;
        EXPECT_GT(later[i].value, 0);
        EXPECT_LT(later[i].value, 1);
    }
    EXPECT_TRUE(steady.IsPlaying());
    // The 300 later tweens and the steady one; the ended burst must not be counted.
    EXPECT_EQ(world.Module<TweenRunner>().playingCount(), 301);
}

TEST(Tween, AHandleOutlivingItsWorldIsHarmless) {
    // Declared outside the block so that the handle is still there after the world is destroyed,
    // with most of the 5 s move left to run.
    Tween kept;
    {
        World world;
        auto& o = world.CreateObject("o");
        kept = Tweens::Move(o.transform(), {1, 2, 3}, 5);
        world.Tick(kFrame);
        EXPECT_TRUE(kept.IsPlaying());
    }
    EXPECT_FALSE(kept.IsPlaying());
    kept.Kill(true);
    kept.Complete();
    EXPECT_EQ(kept.Duration(), 0);
}

TEST(Tween, CompleteFromItsOwnUpdateFinishesOnceTheStepReturns) {
    World world;
    Probe p;
    int completions = 0;
    // Declared before it is assigned because the setter captures it by reference and calls
    // Complete on it from within its own update.
    Tween t;
    t = Tweens::Value<float>(
            world, [&] { return p.value; },
            [&](float v) {
                p.value = v;
                // Out-quad passes 0.5 after about 0.3 s, so the tween ends early. Writing the end
                // value 1 meets this condition again, and that repeated Complete must not add a
                // second completion.
                if (v > 0.5f) t.Complete();
            },
            1, 1)
            .OnComplete([&] { ++completions; });
    Step(world, 0.5f);
    EXPECT_EQ(p.value, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.IsPlaying());
}

TEST(Tween, ATweenOfADestroyedObjectStopsSilently) {
    World world;
    LogCapture log;
    auto& o = world.CreateObject("Good");
    bool completed = false;
    Tween t = Tweens::MoveAxis(o.transform(), Tweens::Axis::Y, 10, 1).OnComplete([&] { completed = true; });
    Step(world, 0.5f);
    // Destroying the target halfway ends the tween without a completion and without anything in
    // the log.
    world.Destroy(o);
    Step(world, 1);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_EQ(world.Module<TweenRunner>().playingCount(), 0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(Tween, ATweenLinkedToAnOwnerStopsWhenTheOwnerIsDestroyed) {
    World world;
    auto& o = world.CreateObject("Mask");
    auto* owner = o.AddComponent<Script>();
    Probe p;
    int sets = 0;
    // The tween drives a plain float, so the owner passed last is what ties its life to an object
    // in the world.
    Tweens::Value<float>(
        world, [&] { return p.value; }, [&](float v) { p.value = v, ++sets; }, 1, 1, owner);
    Step(world, 0.2f);
    const int before = sets;
    EXPECT_GT(before, 0);
    world.Destroy(o);
    Step(world, 1);
    EXPECT_LE(sets, before + 1);  // the frame of the destruction may still write once
    EXPECT_LT(p.value, 1);
}

TEST(Tween, AThrowingCallbackIsLoggedAndTheOtherTweensGoOn) {
    World world;
    LogCapture log;
    auto& o = world.CreateObject("Car");
    auto* car = o.AddComponent<Script>();
    // Left empty on purpose: using it throws, which gives the callback its error.
    Ref<SceneObject> missing;
    Probe a, b;
    bool otherCompleted = false;
    FloatTween(world, a, 1, 0.2f).LinkTo(*car).OnComplete([&] { missing->SetActive(false); });
    FloatTween(world, b, 1, 0.4f).OnComplete([&] { otherCompleted = true; });
    Step(world, 0.5f);
    EXPECT_TRUE(otherCompleted);
    EXPECT_EQ(b.value, 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "missing reference"), 1);
    // The log has to name the object the failing tween is linked to.
    EXPECT_EQ(log.Count(LogLevel::Error, "Car"), 1);
    EXPECT_EQ(world.caughtErrors(), 1);
}

TEST(Tween, AThrowingSetterIsReportedOnceAndItsTweenDropped) {
    World world;
    LogCapture log;
    Probe p;
    Ref<SceneObject> missing;
    // The setter throws whenever it is called. The tween must go after the first error, or the
    // same message would be logged again on the following frames.
    Tween broken = Tweens::Value<float>(
        world, [] { return 0.0f; }, [&](float) { missing->SetActive(true); }, 1, 1);
    Tween fine = FloatTween(world, p, 1, 0.5f);
    Step(world, 0.6f);
    EXPECT_EQ(log.Count(LogLevel::Error, "missing reference"), 1);
    EXPECT_FALSE(broken.IsPlaying());
    EXPECT_EQ(p.value, 1);
}

TEST(Tween, UnscaledTweensIgnoreTheTimeScale) {
    World world;
    world.time.timeScale = 0;
    Probe scaled, unscaled;
    FloatTween(world, scaled, 1, 0.5f);
    FloatTween(world, unscaled, 1, 0.5f).SetUnscaled();
    Step(world, 0.5f);
    EXPECT_EQ(scaled.value, 0);
    EXPECT_EQ(unscaled.value, 1);
    world.time.timeScale = 2;
    // Step counts unscaled time, so 0.25 s at a scale of 2 gives the scaled tween the 0.5 s it
    // needs. It had gained nothing while the scale was 0.
    Step(world, 0.25f);
    EXPECT_EQ(scaled.value, 1);
}

TEST(Tween, DelayWaitsBeforeReadingTheStartValue) {
    World world;
    Probe p;
    FloatTween(world, p, 10, 0.2f).SetDelay(0.3f).SetEase(Ease::Linear);
    Step(world, 0.2f);
    p.value = 5;  // moved by someone else during the delay
    // At 0.4 s the tween is 0.1 s into its 0.2 s, halfway from 5 to 10, which is 7.5. Had it read
    // its start before the delay, it would be at 5.
    Step(world, 0.2f);
    EXPECT_NEAR(p.value, 7.5f, 0.01f);
    Step(world, 0.1f);
    EXPECT_EQ(p.value, 10);
}

TEST(Tween, ATweenMadeByACompletionStartsInTheSameStepFromTheEndValue) {
    World world;
    auto& lean = world.CreateObject("Model");
    std::vector<double> ends;
    const double made = world.time.time;
    Tweens::TurnLocal(lean.transform(), Vector3(-15, 0, 0), 0.1f).SetEase(Ease::OutCubic).OnComplete([&] {
        ends.push_back(Since(world, made));
        // Made while the first tween is completing, so it starts from the -15 degrees just
        // reached. It must also start in that same step: a start one frame later would make the
        // gap between the two ends longer than 0.2 s.
        Tweens::TurnLocal(lean.transform(), Vector3(0, 0, 0), 0.2f).OnComplete([&] {
            ends.push_back(Since(world, made));
        });
    });
    world.Tick(kFrame);
    Step(world, 0.1f - kFrame);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(math::Angle(lean.transform().localRotation(), math::Euler(-15, 0, 0)), 0, 0.01f);
    Step(world, 0.2f);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[1] - ends[0], 0.2, 1e-5);
    EXPECT_NEAR(math::Angle(lean.transform().localRotation(), math::Identity()), 0, 0.01f);
}
