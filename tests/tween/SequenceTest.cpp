/*
 * Plays tween sequences in small worlds and checks when their parts run, in which order callbacks
 * come, and what values remain. A sequence is built as a chain of tweens, waits and calls;
 * stepping the world then moves it along, and the callbacks write times or names into local
 * variables for checking. Times are measured from the moment of building and may be up to a frame
 * late, since callbacks run inside frames. Later cases cover who controls a tween: a sequence that
 * holds it, a linked owner, or a target that is destroyed.
 */
#include "TweenWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tweentest;

namespace {

// A screen mask whose alpha fades in, holds and fades out, as the transition between levels does.
struct Mask {
    Color color = Color::White();
};

// Only the goal is given; the start value comes through the getter. Both lambdas hold the mask by
// reference, so it has to outlive the tween.
Tween Alpha(World& w, Mask& m, float to, float seconds) {
    return Tweens::Value<float>(
        w, [&m] { return m.color.a; }, [&m](float a) { m.color.a = a; }, to, seconds);
}

}  // namespace

TEST(TweenSequence, FadeInHoldFadeOutTransition) {
    World world;
    Mask mask;
    // The -1 marks a callback that never ran and fails the lower bounds checked below.
    double made = -1, filledAt = -1, completeAt = -1;
    float length = 0;
    float alphaWhenFilled = -1, alphaWhenComplete = -1;
    TweenSequence seq;
    auto& ui = world.CreateObject("GameUI");
    // The sequence is made inside the script's start, during the first frame of Step, so "made" is
    // taken there and not before.
    ui.AddComponent<Script>()->start = [&] {
        made = world.time.time;
        mask.color = {1, 1, 1, 0};
        seq = Tweens::Sequence(world)
                  .Append(Alpha(world, mask, 1, 0.3f).OnComplete([&] {
                      // This callback belongs to the first fade alone and comes at 0.3 s, while
                      // the sequence goes on until 0.7 s.
                      filledAt = Since(world, made);
                      alphaWhenFilled = mask.color.a;
                  }))
                  .AppendInterval(0.1f)
                  .Append(Alpha(world, mask, 0, 0.3f))
                  .OnComplete([&] {
                      completeAt = Since(world, made);
                      alphaWhenComplete = mask.color.a;
                  });
        // The length is known as soon as the chain is built: 0.3 + 0.1 + 0.3 = 0.7.
        length = seq.Duration();
    };
    std::vector<std::pair<double, float>> seen;
    // Samples the mask once per frame for the checks on the hold and the second fade.
    Step(world, 1, [&] { seen.push_back({Since(world, made), mask.color.a}); });

    EXPECT_FLOAT_EQ(length, 0.7f);
    EXPECT_EQ(seen.front().second, 0);  // alpha 0 at once
    EXPECT_GE(filledAt, 0.3 - 1e-5);
    // The callback comes in the first frame that reaches 0.3 s, hence at most one frame later.
    EXPECT_LE(filledAt, 0.3 + kFrame);
    EXPECT_EQ(alphaWhenFilled, 1);
    EXPECT_GE(completeAt, 0.7 - 1e-5);
    EXPECT_LE(completeAt, 0.7 + kFrame);
    EXPECT_EQ(alphaWhenComplete, 0);
    // The small margins leave out frames that fall right on a border between two parts.
    for (auto [t, a] : seen) {
        if (t > 0.3 + 1e-4 && t < 0.4 - 1e-4) {
            EXPECT_EQ(a, 1) << "held at " << t;
        }
        if (t > 0.4 + 1e-4 && t < 0.7 - 1e-4) {
            EXPECT_GT(a, 0) << "fading at " << t;
        }
    }
    EXPECT_FALSE(seq.IsPlaying());
}

TEST(TweenSequence, AnEmptySequenceCompletesAfterTheFramesStartAndFrameSteps) {
    World world;
    std::vector<std::string> journal;
    auto& logic = world.CreateObject("GameLogic");
    auto& other = world.CreateObject("Timer");
    auto* s = logic.AddComponent<Script>();
    s->start = [&] {
        // With nothing to play, both callbacks still come, start before completion, but not inside
        // this call.
        Tweens::Sequence(world).OnStart([&] { journal.push_back("seq start"); }).OnComplete([&] {
            journal.push_back("race start");
        });
        journal.push_back("StartGame returned");
    };
    other.AddComponent<Script>()->frame = [&] { journal.push_back("timer frame"); };
    // One tick has to produce all four entries: the script's start, the other object's frame step,
    // then the two callbacks of the sequence.
    world.Tick(kFrame);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"StartGame returned", "timer frame", "seq start", "race start"}));

    // Made between frames, it completes inside the next frame, never inside the call.
    journal.clear();
    bool done = false;
    Tweens::Sequence(world).OnComplete([&] { done = true; });
    EXPECT_FALSE(done);
    world.Tick(kFrame);
    EXPECT_TRUE(done);
}

TEST(TweenSequence, AnIntervalAloneDelaysItsCompletion) {
    World world;
    // The time is taken just before building, so "at" measures the whole wait of 1.5 s.
    double made = world.time.time, at = -1;
    Tweens::Sequence(world).AppendInterval(1.5f).OnComplete([&] { at = Since(world, made); });
    Step(world, 2);
    EXPECT_NEAR(at, 1.5, kFrame);
}

TEST(TweenSequence, InsertedTweensRunInParallelAndReadTheirStartWhenReached) {
    // Pushed aside, then tipped over while dropping to the ground.
    World world;
    auto& stick = world.CreateObject("Lipstick");
    stick.transform().SetPosition({0, 2, 0});
    Tweens::Sequence(world)
        .Append(Tweens::Move(stick.transform(), {-3, 2, 0}, 0.5f).SetEase(Ease::Linear))
        .Append(Tweens::Turn(stick.transform(), Vector3(0, 0, 90), 0.5f).SetEase(Ease::Linear))
        .Insert(0.5f,
                Tweens::MoveAxis(stick.transform(), Tweens::Axis::Y, 0.25f, 0.5f).SetEase(Ease::Linear));
    // Halfway through the linear push: x goes from 0 to -3 and stands at -1.5, while the drop has
    // not begun and y is still 2.
    Step(world, 0.25f);
    EXPECT_NEAR(stick.transform().position().x, -1.5f, 1e-3f);
    EXPECT_NEAR(stick.transform().position().y, 2, 1e-3f);
    Step(world, 0.5f);
    EXPECT_NEAR(stick.transform().position().x, -3, 1e-3f);
    // At 0.75 s the drop is half done: from the 2 it read on starting to 0.25, the middle is
    // 1.125. The turn beside it has reached 45 of 90 degrees.
    EXPECT_NEAR(stick.transform().position().y, 1.125f, 1e-3f);
    EXPECT_NEAR(stick.transform().eulerAngles().z, 45, 0.05f);
    Step(world, 0.25f);
    EXPECT_NEAR(stick.transform().position().y, 0.25f, 1e-4f);
    // Compares rotations by the angle between them, because different Euler angles can describe
    // the same rotation.
    EXPECT_NEAR(math::Angle(stick.transform().rotation(), math::Euler(0, 0, 90)), 0, 0.02f);
}

TEST(TweenSequence, LaterTweensOfOneValueStartFromWhereEarlierOnesEnded) {
    // A squash: out to (1.3, 0.7, 1.3), back to one.
    World world;
    auto& car = world.CreateObject("Collector");
    auto squash = Tweens::Sequence(world)
                      .Append(Tweens::Scale(car.transform(), {1.3f, 0.7f, 1.3f}, 0.1f))
                      .Append(Tweens::Scale(car.transform(), {1, 1, 1}, 0.1f));
    Step(world, 0.1f);
    EXPECT_NEAR(car.transform().localScale().y, 0.7f, 1e-5f);
    Step(world, 0.05f);
    // The way back starts at 0.7, where the first tween ended. No ease is set, and the default has
    // covered 0.75 of the way at half time, which gives 0.925.
    EXPECT_NEAR(car.transform().localScale().y, 0.7f + 0.3f * 0.75f, 1e-3f);
    // A new squash completes the running one first: it ends at its final scale.
    squash.Complete();
    EXPECT_EQ(car.transform().localScale(), Vector3(1, 1, 1));
}

TEST(TweenSequence, CallsPrependAndNestedCallbacksComeInTimelineOrder) {
    World world;
    Mask m;
    std::vector<std::string> order;
    // The calls are named after their places before anything is prepended. The two prepended parts
    // push all that by 0.15 s: the first fade then runs from 0.15 to 0.35, and the calls come at
    // 0.25 and 0.35.
    Tweens::Sequence(world)
        .Append(Alpha(world, m, 0.5f, 0.2f).OnComplete([&] { order.push_back("a done"); }))
        .AppendCall([&] { order.push_back("call at 0.2"); })
        .InsertCall(0.1f, [&] { order.push_back("call at 0.1"); })
        .Prepend(Alpha(world, m, 0, 0.1f).OnStart([&] { order.push_back("prepended start"); }))
        .PrependInterval(0.05f)
        .OnStart([&] { order.push_back("seq start"); })
        .OnComplete([&] { order.push_back("seq done"); });
    std::vector<std::string> at015;
    Step(world, 0.15f);
    // A copy, because the callbacks go on adding to "order" in the next step.
    at015 = order;
    Step(world, 0.5f);
    EXPECT_EQ(at015, (std::vector<std::string>{"seq start", "prepended start"}));
    // "a done" and "call at 0.2" fall on the same moment; the fade was added first and reports
    // first.
    EXPECT_EQ(order, (std::vector<std::string>{"seq start", "prepended start", "call at 0.1", "a done",
                                               "call at 0.2", "seq done"}));
    EXPECT_EQ(m.color.a, 0.5f);
}

TEST(TweenSequence, LoopsRestartOrPlayBackwards) {
    struct Case {
        LoopType type;
        float at;  // seconds after the start
        float expected;
    };
    // Four passes of 0.25 s fill one second. At 0.7 s a restart is 0.2 s into its third pass,
    // giving 0.8. At 0.3 s a yoyo is 0.05 s into its way back, giving 1 - 0.2 = 0.8. Four yoyo
    // passes end where they began, at 0.
    const Case cases[] = {
        {LoopType::Restart, 0.3f, 0.2f}, {LoopType::Restart, 0.7f, 0.8f}, {LoopType::Restart, 1.0f, 1.0f},
        {LoopType::Yoyo, 0.3f, 0.8f},    {LoopType::Yoyo, 0.6f, 0.4f},    {LoopType::Yoyo, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " at " + std::to_string(c.at));
        World world;
        Mask m;
        m.color.a = 0;
        int passesCompleted = 0, done = 0;
        Tweens::Sequence(world)
            .Append(Alpha(world, m, 1, 0.25f).SetEase(Ease::Linear).OnComplete([&] { ++passesCompleted; }))
            .SetLoops(4, c.type)
            .OnComplete([&] { ++done; });
        Step(world, c.at);
        EXPECT_NEAR(m.color.a, c.expected, 1e-3f);
        // Callback counts are checked only where the last pass has ended.
        if (c.at >= 1.0f) {
            EXPECT_EQ(done, 1);
            // Forward passes only: every pass of a restart, every second pass of a yoyo.
            EXPECT_EQ(passesCompleted, c.type == LoopType::Restart ? 4 : 2);
        }
    }
}

TEST(TweenSequence, AKilledDelayedCallIsRestartedFromTheLastRequest) {
    // A re-layout waits for a pause in removals: each removal kills the pending wait and starts a new one.
    World world;
    int relayouts = 0;
    double made = 0, ranAt = -1;
    TweenSequence pending;
    auto request = [&] {
        // The first request calls this on a handle that has no sequence yet, so killing an empty
        // handle has to do nothing.
        pending.Kill();
        // Moves with each request, so ranAt is measured from the latest one.
        made = world.time.time;
        pending = Tweens::Sequence(world).AppendInterval(0.3f).OnComplete([&] {
            ++relayouts;
            ranAt = Since(world, made);
        });
    };
    request();
    Step(world, 0.2f);
    request();
    Step(world, 0.2f);
    // By now 0.4 s have passed since the first request but only 0.2 s since the second. The killed
    // wait must not have called its completion.
    EXPECT_EQ(relayouts, 0);
    Step(world, 0.2f);
    EXPECT_EQ(relayouts, 1);
    EXPECT_NEAR(ranAt, 0.3, kFrame);
}

TEST(TweenSequence, ATweenJoinsOneSequenceOnlyBeforeItStarts) {
    World world;
    LogCapture log;
    Mask m;
    Tween started = Alpha(world, m, 0, 1);
    // One frame is enough to start the lone tween, after which no sequence may take it.
    world.Tick(kFrame);
    Tween fresh = Alpha(world, m, 0, 0.2f);
    auto a = Tweens::Sequence(world).Append(started).Append(fresh);
    Tweens::Sequence(world).Append(fresh);
    // The started tween was refused and adds nothing to the length; only the 0.2 s one is inside.
    EXPECT_FLOAT_EQ(a.Duration(), 0.2f);
    // One warning for the started tween, one for offering the held tween to a second sequence.
    EXPECT_EQ(log.Count(LogLevel::Warning, "tween sequence"), 2);
    // The sequence controls what it holds.
    fresh.Kill();
    // Killing a held tween through its own handle has no effect.
    EXPECT_TRUE(fresh.IsPlaying());
}

TEST(TweenSequence, ASequenceLinkedToADestroyedOwnerNeverCallsBack) {
    World world;
    auto& row = world.CreateObject("Row");
    auto* group = row.AddComponent<Script>();
    bool called = false;
    // The call is due at 0.5 s, but the owner is destroyed at 0.2 s. Stepping on to 0.7 s shows
    // that it never comes.
    Tweens::Sequence(world).AppendInterval(0.5f).AppendCall([&] { called = true; }).LinkTo(*group);
    Step(world, 0.2f);
    world.Destroy(row);
    Step(world, 0.5f);
    EXPECT_FALSE(called);
}

TEST(TweenSequence, ATweenInsideWhoseTargetDiesIsSkippedAndTheSequenceGoesOn) {
    World world;
    auto& good = world.CreateObject("Good");
    auto& car = world.CreateObject("Car");
    bool done = false;
    Tweens::Sequence(world)
        .Append(Tweens::MoveAxis(good.transform(), Tweens::Axis::Y, 10, 0.5f))
        .Insert(0, Tweens::MoveAxis(car.transform(), Tweens::Axis::Y, 1, 0.5f))
        .OnComplete([&] { done = true; });
    Step(world, 0.1f);
    // The first target goes 0.1 s into its move. The car's parallel move must still end exactly on
    // 1, and the completion must still come.
    world.Destroy(good);
    Step(world, 0.5f);
    EXPECT_TRUE(done);
    EXPECT_EQ(car.transform().position().y, 1);
}

TEST(TweenSequence, ASequenceInsideASequencePlaysOnTheOutersTimeline) {
    World world;
    Mask m;
    m.color.a = 0;
    std::vector<std::string> order;
    double made = world.time.time, innerDone = -1;
    auto inner = Tweens::Sequence(world)
                     .Append(Alpha(world, m, 1, 0.2f).SetEase(Ease::Linear))
                     .AppendCall([&] { order.push_back("inner call"); })
                     .OnStart([&] { order.push_back("inner start"); })
                     .OnComplete([&] { innerDone = Since(world, made); });
    // The inner sequence begins after the wait, so its 0.2 s run from 0.3 to 0.5 on the outer
    // timeline.
    Tweens::Sequence(world).AppendInterval(0.3f).Append(inner).AppendCall(
        [&] { order.push_back("outer call"); });
    Step(world, 0.4f);
    // At 0.4 s the inner linear fade is 0.1 s into its 0.2 s, so alpha is half.
    EXPECT_NEAR(m.color.a, 0.5f, 1e-3f);
    EXPECT_EQ(order, (std::vector<std::string>{"inner start"}));
    Step(world, 0.2f);
    // Both calls fall at 0.5 s; the inner one comes first because its sequence stands before the
    // outer call.
    EXPECT_EQ(order, (std::vector<std::string>{"inner start", "inner call", "outer call"}));
    EXPECT_NEAR(innerDone, 0.5, kFrame);
    EXPECT_EQ(m.color.a, 1);
}

TEST(TweenSequence, TweensMadeAfterASequenceEndedAtOnceAdvanceOncePerFrame) {
    // The slots of a sequence completed in the frame it was built in are taken by new tweens.
    World world;
    Mask held, a, b;
    auto squash =
        Tweens::Sequence(world).Append(Alpha(world, held, 0, 0.5f)).Append(Alpha(world, held, 1, 0.5f));
    squash.Complete();
    world.Tick(kFrame);
    // Set before the tweens are made, as they take their start from the current alpha.
    a.color.a = b.color.a = 0;
    Alpha(world, a, 1, 1).SetEase(Ease::Linear);
    Alpha(world, b, 1, 1).SetEase(Ease::Linear);
    // Three new tweens, as many as the old sequence and its two fades together.
    Alpha(world, held, 1, 1).SetEase(Ease::Linear);
    Step(world, 0.5f);
    // Half of a one-second linear fade. A tween advanced twice per frame would already stand at 1.
    EXPECT_NEAR(a.color.a, 0.5f, 1e-3f);
    EXPECT_NEAR(b.color.a, 0.5f, 1e-3f);
}
