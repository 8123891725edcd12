/*
 * Checks when the drag and slide detectors report a pointer movement, and with what direction and
 * distance. The Gestures fixture queues a pointer event, runs a frame that applies it, and gathers
 * what the detectors send to their subscribers in two lists. The drag detector polls on physics
 * steps by itself, while the slide detector has to be asked through InputCheck, which the fixture
 * does only on request. A small poller built on the shared base shows the per-frame polling that
 * the two detectors do not use.
 */
#include "RunnerStage.h"

#include "formation/input/SlideController.h"

using namespace platform;
using namespace Tovrin::InputSys;

namespace {

// One physics step per frame, pointer events applied at the next frame.
struct Gestures : GameTestWorld {
    DragController* drag = nullptr;
    SlideController* slide = nullptr;
    std::vector<std::pair<Vector3, float>> drags;
    std::vector<Vector3> slides;

    Gestures() {
        World::CreationBatch batch(world);
        SceneObject& o = world.CreateObject("InputSys");
        drag = o.AddComponent<DragController>();
        slide = o.AddComponent<SlideController>();
    }
    // Subscribing is kept out of the constructor so that a test can press the pointer first and
    // leave that press out of the lists.
    void Listen() {
        drag->OnTriggerDrag.Subscribe(this, [this](Vector3 d, float px) { drags.emplace_back(d, px); });
        slide->OnTriggerSlide.Subscribe(this, [this](Vector3 d) { slides.push_back(d); });
    }
    /// Queues a pointer event for the next frame and runs that frame.
    void Frame(PointerPhase phase, Vector2 at, bool pollSlide = false) {
        // The event has to be queued before the tick, since the frame that follows is the one that
        // applies it.
        world.Module<Input>().ScriptPointer(phase, at, world.time.unscaledTime);
        Frame(pollSlide);
    }
    void Frame(bool pollSlide = false) {
        world.Tick(0.02f);
        // Asked after the tick, so the detector already sees the pointer position of this frame.
        if (pollSlide) slide->InputCheck();
    }
};

}  // namespace

TEST(DragController, AHeldPointerReportsEveryStepFromTheLastReport) {
    Gestures g;
    g.Listen();
    g.Frame(PointerPhase::Down, {500, 500});
    g.Frame(PointerPhase::Move, {470, 500});
    g.Frame();
    g.Frame(PointerPhase::Move, {520, 560});
    // One report for each of the four frames, the one without a pointer event included.
    ASSERT_EQ(g.drags.size(), 4u);
    EXPECT_EQ(g.drags[0].first, Vector3(1, 0, 0));  // still: distance 0, reported anyway
    EXPECT_FLOAT_EQ(g.drags[0].second, 0);
    EXPECT_EQ(g.drags[1].first, Vector3(-1, 0, 0));
    EXPECT_FLOAT_EQ(g.drags[1].second, 30);
    EXPECT_FLOAT_EQ(g.drags[2].second, 0);  // measured from where the last report left off
    EXPECT_EQ(g.drags[3].first, Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(g.drags[3].second, 50);  // from 470, the vertical part filtered out
    // The release itself reports nothing, nor does the frame after it.
    g.Frame(PointerPhase::Up, {520, 560});
    g.Frame();
    EXPECT_EQ(g.drags.size(), 4u);
}

TEST(DragController, TheFilterDecidesDirectionAndDistance) {
    struct Case {
        DirectionFliter fliter;
        Vector2 to;
        bool reports;
        Vector3 direct;
        float distance;
    };
    // All moves start at (500, 500). Without a filter (30, 40) gives length 50 and direction (0.6,
    // 0.8). The vertical filter drops the 30 and turns screen y into world z, so y 460 gives 40
    // toward -z. The last two filters report nothing at all.
    const Case cases[] = {
        {DirectionFliter::None, {530, 540}, true, {0.6f, 0.8f, 0}, 50},
        {DirectionFliter::OnlyVertical, {530, 460}, true, {0, 0, -1}, 40},
        {DirectionFliter::OnlyVertical, {530, 540}, true, {0, 0, 1}, 40},
        {DirectionFliter::FourDirect, {530, 540}, false, {}, 0},
        {DirectionFliter::EightDirect, {530, 540}, false, {}, 0},
    };
    for (const Case& c : cases) {
        Gestures g;
        g.drag->direct_fliter = c.fliter;
        g.Frame(PointerPhase::Down, {500, 500});
        // Subscribed only after the press, whose report of distance 0 would otherwise be the first
        // in the list.
        g.Listen();
        g.Frame(PointerPhase::Move, c.to);
        ASSERT_EQ(g.drags.empty(), !c.reports) << static_cast<int>(c.fliter);
        if (!c.reports) continue;
        EXPECT_NEAR(g.drags[0].first.x, c.direct.x, 1e-5f);
        EXPECT_NEAR(g.drags[0].first.y, c.direct.y, 1e-5f);
        EXPECT_NEAR(g.drags[0].first.z, c.direct.z, 1e-5f);
        EXPECT_FLOAT_EQ(g.drags[0].second, c.distance);
    }
}

TEST(DragController, SwitchedOnAgainUnderAHeldPointerItMeasuresAfresh) {
    Gestures g;
    g.Listen();
    g.Frame(PointerPhase::Down, {500, 500});
    g.drag->DisableInput();
    g.Frame(PointerPhase::Move, {400, 500});
    // The single report is the one from the press; the move to 400 came while the detector was
    // off.
    EXPECT_EQ(g.drags.size(), 1u);
    g.drag->EnableInput();
    g.Frame(PointerPhase::Move, {380, 500});  // only records where the finger is
    EXPECT_EQ(g.drags.size(), 1u);
    g.Frame(PointerPhase::Move, {370, 500});
    ASSERT_EQ(g.drags.size(), 2u);
    // From 380 to 370. A start point kept from before the switch-off would give 130, measured from
    // 500.
    EXPECT_FLOAT_EQ(g.drags[1].second, 10);
}

TEST(SlideController, OneSwipePastTheThresholdThenARest) {
    Gestures g;
    g.Listen();
    g.Frame(PointerPhase::Down, {500, 500}, true);
    g.Frame(PointerPhase::Move, {510, 500}, true);  // exactly slideDistance
    EXPECT_TRUE(g.slides.empty());
    // The threshold is exclusive: 10 pixels are not enough, 11 are.
    g.Frame(PointerPhase::Move, {511, 500}, true);
    ASSERT_EQ(g.slides.size(), 1u);
    EXPECT_EQ(g.slides[0], Vector3(1, 0, 0));
    // Each frame adds 20 pixels, twice the threshold, so only the rest after a swipe can hold a
    // report back.
    for (int i = 0; i < 40; ++i) g.Frame(PointerPhase::Move, {511.0f + 20 * (i + 1), 500}, true);  // 0.8 s
    EXPECT_EQ(g.slides.size(), 1u);
    // 15 more frames bring the time since the first swipe to 55 * 0.02 = 1.1 s. Exactly one more
    // report means that the rest ends between 0.8 s and 1.1 s.
    for (int i = 0; i < 15; ++i) g.Frame(PointerPhase::Move, {1311.0f + 20 * (i + 1), 500}, true);
    EXPECT_EQ(g.slides.size(), 2u);
}

TEST(SlideController, FourAndEightDirectionsNeverReport) {
    for (DirectionFliter f : {DirectionFliter::FourDirect, DirectionFliter::EightDirect}) {
        Gestures g;
        g.Listen();
        g.slide->direct_fliter = f;
        g.Frame(PointerPhase::Down, {500, 500}, true);
        // Far beyond the threshold on both axes, so the silence comes from the filter and not from
        // a short move.
        g.Frame(PointerPhase::Move, {600, 700}, true);
        EXPECT_TRUE(g.slides.empty());
    }
}

namespace {
// A detector on the base that keeps the base's per-frame callback.
struct FramePoller : InputBase<FramePoller> {
    int checks = 0;
    // Replaces only the check itself, so the count shows how often the base calls it.
    void InputCheck() override { ++checks; }
};
}  // namespace

TEST(InputBase, TheBasePollsEveryFrameWhileTheDetectorsPollOnlyAsTheySay) {
    Gestures g;
    FramePoller* poller = g.world.CreateObject("Poller").AddComponent<FramePoller>();
    g.Listen();
    // Frames of 0.01 s: a physics step every other frame.
    g.world.Module<Input>().ScriptPointer(PointerPhase::Down, {500, 500}, g.world.time.unscaledTime);
    g.world.Tick(0.01f);
    // Taken after the press frame, so that only the eight frames of the loop are counted.
    const int before = poller->checks;
    for (int i = 1; i <= 8; ++i) {
        g.world.Module<Input>().ScriptPointer(PointerPhase::Move, {500.0f + 20 * i, 500},
                                              g.world.time.unscaledTime);
        g.world.Tick(0.01f);
    }
    EXPECT_EQ(poller->checks - before, 8);
    // Nine frames of 0.01 s hold four or five physics steps, depending on where the first one
    // falls; the bounds leave room for that but stay well below nine.
    EXPECT_GE(g.drags.size(), 3u);
    EXPECT_LE(g.drags.size(), 5u) << "the drag detector polls at the physics-step rate";
    EXPECT_TRUE(g.slides.empty()) << "a 160-pixel swipe, but nothing asked the slide detector";
}
