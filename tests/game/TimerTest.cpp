/*
 * Runs a countdown Timer in a simulated world and checks its label, bar, position and events
 * against worked times. TimerWorld builds the timer with its boards and writes the events it
 * raises as strings into one list, so a test can check both order and moment. A countdown has two
 * stages: whole seconds lower the count until OnPreDoneCount, and OnDoneCount follows two seconds
 * later. Time moves only through Run and Tick, so the step sizes decide which side of a whole
 * second a check falls on. The last test covers Activable, whose doors move over the same
 * simulated clock.
 */
#include "game/Activable.h"
#include "game/Timer.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

struct TimerWorld : GameTestWorld {
    Timer* timer = nullptr;
    Image* dial = nullptr;
    Image* bar = nullptr;
    Text* text = nullptr;

    // The boards and subscriptions are in place before a test calls Init or StartCount, so no
    // early event is lost. Init is left to the test because one case depends on skipping it.
    explicit TimerWorld(int seconds = 8) {
        auto& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        auto& t = world.CreateObject("Timer", &canvas.transform());
        timer = t.AddComponent<Timer>();
        timer->totalSecond = seconds;
        dial = world.CreateObject("Dial", &t.transform()).AddComponent<Image>();
        bar = world.CreateObject("Bar", &t.transform()).AddComponent<Image>();
        text = world.CreateObject("Count", &t.transform()).AddComponent<Text>();
        timer->secBoard = dial;
        timer->totalBoard = bar;
        timer->bindText = text;
        timer->OnDoneCount.Subscribe(this, [this] { events.push_back("done@" + Now()); });
        timer->OnPreDoneCount.Subscribe(this, [this] { events.push_back("predone@" + Now()); });
        // The count a second's event stands for: one below the count still on show, which is
        // brought up to date right after the event.
        timer->OnPerSecCount.Subscribe(
            this, [this] { events.push_back("sec" + std::to_string(std::atoi(text->text.c_str()) - 1)); });
    }
    // World time in tenths of a second; adding 0.5 before the cast rounds to the nearest tenth, so
    // 8.5 s reads "85" even if the summed steps fall slightly short.
    std::string Now() const { return std::to_string(static_cast<int>(world.time.time * 10 + 0.5)); }
};

}  // namespace

TEST(Timer, EightSecondsThenTwoMoreRaiseOnDoneCountAtTenSeconds) {
    TimerWorld w(8);
    w.timer->Init();
    EXPECT_EQ(w.text->text, "8");
    w.world.Run(0.5f);  // a paused timer gathers nothing
    EXPECT_FLOAT_EQ(w.timer->GetCurrentTimer(), 0);
    w.timer->StartCount();
    // Stops 0.01 s short of the ten seconds, so the next short run has to cross the end.
    w.world.Run(9.99f, 0.01f);
    // Expecting zero here while "predone@85" is already in the list relies on Count matching an
    // entry from its start.
    EXPECT_EQ(w.Count("done"), 0);
    EXPECT_EQ(w.Count("predone@"), 1);
    // Entries 0 to 7 are the eight per-second events, which puts the pre-done event at index 8.
    EXPECT_EQ(w.events[8], "predone@85");  // eight whole seconds after the start at 0.5 s
    w.world.Run(0.02f, 0.01f);
    ASSERT_EQ(w.Count("done@"), 1);
    // Start at 0.5 s plus 8 s of counting plus 2 s more gives 10.5 s.
    EXPECT_EQ(w.events.back(), "done@105");
    // OnPerSecCount saw the lowered, unclamped count, eight times.
    EXPECT_EQ(w.Count("sec"), 8);
    EXPECT_EQ(w.events[0], "sec7");
    EXPECT_EQ(w.text->text, "0");
    EXPECT_FLOAT_EQ(w.bar->fillAmount, 0);
    // A finished timer stays paused.
    w.world.Run(3.0f);
    EXPECT_EQ(w.Count("done@"), 1);
}

TEST(Timer, BounceEndsWhereItStarted) {
    TimerWorld w(1);
    w.timer->Init();
    const float y = w.timer->transform().localPosition().y;
    w.timer->StartCount();
    // Stops 0.1 s after the only counted second, while the timer object is still lifted.
    w.world.Run(1.0f + 0.1f, 1 / 60.f);
    EXPECT_GT(w.timer->transform().localPosition().y, y + 1);
    w.world.Run(2.0f, 1 / 60.f);
    // The tolerance is tight because a bounce that left a remainder would shift the timer a little
    // on each run.
    EXPECT_NEAR(w.timer->transform().localPosition().y, y, 1e-3);
}

TEST(Timer, CountIsClampedToAHundredAndTheBarShowsTheFraction) {
    TimerWorld w(150);
    w.timer->Init();
    EXPECT_EQ(w.text->text, "150");
    w.timer->StartCount();
    w.world.Run(1.01f, 0.01f);
    // One second lowers 150 to 149, and the clamp then brings it to 100. Init does not clamp,
    // which is why the label first read 150.
    EXPECT_EQ(w.text->text, "100");
    EXPECT_NEAR(w.bar->fillAmount, 100.0f / 150.0f, 1e-5);
    w.world.Run(0.6f, 0.01f);  // the colour tween toward the fill's point between red and white
    // Red has green 0 and white has green 1, so a fill of 100/150 puts green at about 0.667 while
    // red stays at 1. The run ends at 1.61 s, before the next second can change the fill.
    EXPECT_NEAR(w.bar->color.g, 100.0f / 150.0f, 1e-3);
    EXPECT_FLOAT_EQ(w.bar->color.r, 1);
}

TEST(Timer, ALongFrameLowersTheCountByOneAndKeepsTheRest) {
    TimerWorld w(8);
    w.timer->Init();
    w.timer->StartCount();
    // One tick takes at most one second off the count: 2.5 s gathered becomes 1.5 s and the label
    // goes from 8 to 7.
    w.world.Tick(2.5f);
    EXPECT_EQ(w.text->text, "7");
    // A tick of zero length still uses up the backlog, taking 1.5 s down to 0.5 s.
    w.world.Tick(0.0f);
    EXPECT_EQ(w.text->text, "6");
    EXPECT_NEAR(w.timer->GetCurrentTimer(), 0.5f, 1e-5);
}

TEST(Timer, StopCountEndsAtTheNextWholeSecondAndPauseOnlyRecords) {
    TimerWorld w(8);
    w.timer->Init();
    w.timer->StartCount();
    w.world.Run(2.5f, 0.01f);
    w.timer->PauseCount();
    EXPECT_EQ(w.text->text, "6");  // the count the pause records
    w.timer->PlayCount();
    w.timer->StopCount();
    // The total reaches 2.99 s here and 3.01 s after the next run, so the stop takes effect at the
    // third whole second.
    w.world.Run(0.49f, 0.01f);
    EXPECT_EQ(w.Count("predone"), 0);
    w.world.Run(0.02f, 0.01f);
    EXPECT_EQ(w.Count("predone"), 1);
    w.world.Run(2.0f, 0.01f);
    EXPECT_EQ(w.Count("done@"), 1);
}

TEST(Timer, WithoutInitAGatheredFractionShortensTheFirstSecond) {
    TimerWorld w(3);
    w.timer->StartCount();
    w.world.Run(0.7f, 0.01f);
    w.timer->StartCount();  // restarts the count, keeps what was gathered
    // 0.7 s and 0.31 s together pass one second, so the count drops only 0.31 s after the restart.
    w.world.Run(0.31f, 0.01f);
    EXPECT_EQ(w.text->text, "2");
}

TEST(Timer, ACountdownShorterThanASecondShowsAnEmptyBarAndStillEnds) {
    for (int seconds : {0, -3}) {
        LogCapture log;
        TimerWorld w(seconds);
        w.timer->Init();
        // A NaN from dividing by a total of zero would fail this comparison.
        EXPECT_FLOAT_EQ(w.bar->fillAmount, 0) << seconds;
        w.timer->StartCount();
        // Even a total below 1 takes one second to reach zero and two more to finish, 3 s in all.
        w.world.Run(3.1f, 0.01f);
        EXPECT_EQ(w.Count("done@"), 1) << seconds;
        EXPECT_EQ(
            log.Count(LogLevel::Warning, "Timer: totalSecond is " + std::to_string(seconds) + ", below 1"),
            1);
    }
}

TEST(Timer, MissingBoardsAreReportedOnceAndTheCountdownGoesOn) {
    GameTestWorld w;
    World& world = w.world;
    const LogCapture& log = w.log;
    auto* timer = world.CreateObject("Timer").AddComponent<Timer>();
    timer->totalSecond = 2;
    int done = 0;
    timer->OnDoneCount.Subscribe(&done, [&] { ++done; });
    timer->Init();
    timer->StartCount();
    // Two counted seconds plus the closing two end at 4 s. The label is missing throughout, yet
    // its warning may appear only once.
    world.Run(4.1f, 0.01f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "bindText is not set"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "secBoard is not set"), 0) << "the dial is optional";
}

TEST(Activable, DoorsOpenOverOneSecond) {
    GameTestWorld w;
    World& world = w.world;
    auto& slideObj = world.CreateObject("Slide");
    auto* slide = slideObj.AddComponent<Activable>();
    slide->type = ActivableType::Door_Slide;
    slide->door = &slideObj.transform();
    slide->axis3 = AxisType::y_axis;

    auto& pair = world.CreateObject("Pair");
    // The type is left at its default, which has to drive the two leaves for the angles below to
    // come out.
    auto* fall = pair.AddComponent<Activable>();
    auto& left = world.CreateObject("Left", &pair.transform());
    auto& right = world.CreateObject("Right", &pair.transform());
    fall->doorLeaf1 = &left.transform();
    fall->doorLeaf2 = &right.transform();
    fall->axis1 = fall->axis2 = AxisType::y_axis;

    slide->OnDoneActive();
    fall->OnDoneActive();
    world.Run(1.0f, 0.01f);
    EXPECT_NEAR(slideObj.transform().position().y, 5, 1e-3);
    EXPECT_NEAR(left.transform().localEulerAngles().y, 75, 1e-2);
    // Euler angles are read back in the range 0 to 360, so the second leaf's opposite turn shows
    // as 360 - 75 = 285.
    EXPECT_NEAR(right.transform().localEulerAngles().y, 285, 1e-2);  // -75
}
