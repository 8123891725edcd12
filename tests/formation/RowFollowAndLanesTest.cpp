/*
 * Checks how a row follows the one in front of it sideways, and how areas on the road take the
 * steering away and give it back. The walker is off, so the tests set row positions themselves and
 * push the runner on. The Lanes fixture adds a gate at z 3 with one object to show for each lane,
 * and Pass carries the formation through it.
 */
#include "RunnerStage.h"

#include "formation/HandlerChoice.h"
#include "formation/ReControlArea.h"

using namespace platform;
using Tovrin::Path::HandlerChoice;

namespace {
RunnerStage::Options NoWalker() {
    RunnerStage::Options o;
    o.withWalker = false;
    return o;
}
}  // namespace

TEST(Spine, ARowClosesTwentyFrameTimesOfItsGapEachFrame) {
    struct Case {
        float dt;
        std::vector<float> gaps;
    };
    // The share closed is 20 * dt. At 1/60 s that is a third, so 0.9 shrinks to 0.6 and then 0.4;
    // at 1/20 s it is the whole gap, and the row must then stay at 0 without overshooting.
    for (const Case& c : {Case{1.0f / 60, {0.6f, 0.4f}}, Case{1.0f / 20, {0, 0}}}) {
        RunnerStage s(NoWalker());
        s.FillTo(9);
        s.Frames(40);
        Transform& behind = *s.group->row(1);
        Vector3 p = behind.localPosition();
        p.x = s.firstRow->localPosition().x - 0.9f;
        behind.SetLocalPosition(p);
        for (float gap : c.gaps) {
            s.Frames(1, c.dt);
            EXPECT_NEAR(s.firstRow->localPosition().x - behind.localPosition().x, gap, 1e-4f)
                << "dt " << c.dt;
        }
    }
}

TEST(Spine, ARowWhoseFrontWasDroppedStandsStill) {
    RunnerStage s(NoWalker());
    // Rows of 8, 8 and 1, so there is a row 2 whose front is row 1.
    s.FillTo(17);
    s.Frames(40);
    Transform& behind = *s.group->row(2);
    Transform& dropped = *s.group->row(1);
    dropped.SetParent(nullptr, true);
    // Moved well to the side after leaving the formation, so that a row still following it would
    // visibly change its x.
    dropped.SetLocalPosition({3, 0, 0});
    const float x = behind.localPosition().x;
    s.Frames(5);
    EXPECT_FLOAT_EQ(behind.localPosition().x, x);
}

namespace {
struct Lanes : RunnerStage {
    HandlerChoice* choice = nullptr;
    SceneObject* low = nullptr;
    SceneObject* high = nullptr;

    explicit Lanes(float startX, bool force = false) : RunnerStage(NoWalker()) {
        World::CreationBatch batch(world);
        low = &world.CreateObject("LaneLow");
        high = &world.CreateObject("LaneHigh");
        SceneObject& gate = world.CreateObject("LaneChoice");
        gate.transform().SetPosition({0, 0.5f, 3});
        auto* box = gate.AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {10, 1, 0.5f};
        choice = gate.AddComponent<HandlerChoice>();
        choice->minLinkItem = low;
        choice->maxLinkItem = high;
        choice->isForce = force;
        // Set for each stage, but it shows only when isForce is on; otherwise the lanes are at
        // -1.5 and 1.5.
        choice->forceValue = 0.7f;
        firstRow->SetLocalPosition({startX, 0, 0});
    }
    /// Carries the formation through the gate.
    void Pass() {
        // 60 steps of 0.1 m carry the formation 6 m, past the gate at z 3 and also past an area at
        // z 5.
        for (int i = 0; i < 60; ++i) {
            runner->transform().SetPosition(runner->transform().position() + Vector3(0, 0, 0.1f));
            Frames();
        }
    }
};
}  // namespace

TEST(HandlerChoice, TheLeadingRowSlidesIntoTheLaneOnItsSide) {
    struct Case {
        float x;
        float lane;
        bool lowShown, highShown;
    };
    // The side is decided by the x of the first row, and exactly 0 belongs to the low lane.
    for (const Case& c : {Case{0.3f, 1.5f, false, true}, Case{0, -1.5f, true, false}}) {
        Lanes l(c.x);
        l.FillTo(12);  // a second row passes the gate too, and changes nothing
        l.Pass();
        EXPECT_NEAR(l.firstRow->localPosition().x, c.lane, 1e-4f) << "from " << c.x;
        EXPECT_EQ(l.low->activeSelf(), c.lowShown);
        EXPECT_EQ(l.high->activeSelf(), c.highShown);
        EXPECT_EQ(l.drag->statu, Tovrin::InputSys::InputCtrlStatuType::Disable);
        EXPECT_FALSE(l.choice->isFirst);
        EXPECT_FALSE(l.group->isInvisible);
        // A row reaching it later from the other side changes nothing either: it fired once.
        Transform& late = *l.group->row(1);
        // Put on the opposite side, so a second decision would swap the two lane objects.
        late.SetLocalPosition({c.x > 0 ? -1.0f : 1.0f, 0, late.localPosition().z});
        l.choice->OnTriggerBegin(*late.sceneObject().GetComponent<Collider>());
        l.Frames(20);
        EXPECT_EQ(l.low->activeSelf(), c.lowShown);
        EXPECT_EQ(l.high->activeSelf(), c.highShown);
    }
}

TEST(HandlerChoice, AForcedChoiceMakesTheFormationUntouchable) {
    // Starts at -2, clearly on the low side, yet the row goes to the forced 0.7 and both lane
    // objects stay shown: no side is chosen.
    Lanes l(-2, true);
    l.Pass();
    EXPECT_NEAR(l.firstRow->localPosition().x, 0.7f, 1e-4f);
    EXPECT_TRUE(l.low->activeSelf());
    EXPECT_TRUE(l.high->activeSelf());
    EXPECT_TRUE(l.group->isInvisible);
}

TEST(ReControlArea, GivesTheSteeringBackOnce) {
    Lanes l(0);
    SceneObject* back = nullptr;
    {
        World::CreationBatch batch(l.world);
        back = &l.world.CreateObject("GiveBack");
        // Behind the gate at z 3, so the steering is switched off first and there is something to
        // give back.
        back->transform().SetPosition({0, 0.5f, 5});
        auto* box = back->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {10, 1, 0.5f};
        back->AddComponent<ReControlArea>();
    }
    l.Pass();
    EXPECT_EQ(l.drag->statu, Tovrin::InputSys::InputCtrlStatuType::Accept);
    // The area switches its own object off, which keeps a later row from setting it off again.
    EXPECT_FALSE(back->activeSelf());
}
