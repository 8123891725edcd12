/*
 * Drives a formation of lipsticks through the stage and checks how its rows are laid out, opened,
 * emptied and closed up again. The walker is left out, so the runner stands still and positions
 * change only through the formation itself. Some results are read straight after a call, such as
 * totals and parent links, while moves, the field of view and the closing of gaps are given frames
 * to take effect first. Row 0 is the front row, and a row holds up to eight lipsticks.
 */
#include "RunnerStage.h"

#include "platform/view/TrailRenderer.h"

using namespace platform;

namespace {
RunnerStage::Options NoWalker() {
    RunnerStage::Options o;
    o.withWalker = false;
    return o;
}

// A lipstick on which no trail is found counts as off, so a check for a trail that is off passes
// for it too.
bool TrailOn(const Transform& item) {
    auto* trail = item.sceneObject().GetComponentInChildren<TrailRenderer>(true);
    return trail && trail->emitting;
}
}  // namespace

TEST(GroupManager, RowsOfOneToEightSitSymmetricallyAboutTheCentreLine) {
    // Slots in steps of itemWidth: odd rows on the centre line, even rows shifted half a step.
    const std::vector<std::vector<float>> expected{{0},
                                                   {0.5f, -0.5f},
                                                   {0, -1, 1},
                                                   {0.5f, -0.5f, 1.5f, -1.5f},
                                                   {0, -1, 1, -2, 2},
                                                   {0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f},
                                                   {0, -1, 1, -2, 2, -3, 3},
                                                   {0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 3.5f, -3.5f}};
    for (std::size_t n = 1; n <= expected.size(); ++n) {
        RunnerStage s(NoWalker());
        // FillTo counts the lipstick the stage already placed, so n = 1 adds nothing and checks
        // the row as it was built.
        s.FillTo(static_cast<int>(n));
        s.Frames(30);
        ASSERT_EQ(s.group->rowTotal(), 1);
        ASSERT_EQ(s.firstRow->childCount(), static_cast<int>(n));
        // The expected slots follow child order, not the order from side to side: with an item
        // width of 0.5, four items stand at x 0.25, -0.25, 0.75 and -0.75, so later children go to
        // the outside.
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(s.firstRow->GetChild(static_cast<int>(i))->localPosition().x,
                        expected[n - 1][i] * 0.5f, 1e-4f)
                << n << " items, child " << i;
    }
}

TEST(GroupManager, AFullRowOpensTheNextBehindAndTheCameraWidensByRows) {
    RunnerStage s(NoWalker());
    s.FillTo(8);
    EXPECT_EQ(s.group->rowTotal(), 1);
    s.FillTo(9);
    ASSERT_EQ(s.group->rowTotal(), 2);
    EXPECT_FLOAT_EQ(s.group->row(1)->localPosition().z, -0.75f);
    EXPECT_EQ(s.group->row(1)->parent(), s.rows);
    s.Frames(40);
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 64.5f);
    struct Case {
        int rows;
        float fov;
    };
    // The row counts have to rise, because FillTo only adds. Each case fills all rows but the last
    // and puts one lipstick in that one: 7 rows take 8 × 6 + 1 = 49.
    for (const Case c : {Case{7, 84}, Case{15, 130}, Case{19, 130}, Case{21, 130}}) {
        s.FillTo(8 * (c.rows - 1) + 1);
        s.Frames(40);
        EXPECT_EQ(s.group->rowTotal(), c.rows);
        // Past the table's 19 rows the widest view holds instead of reading beyond it.
        EXPECT_FLOAT_EQ(s.camera->fieldOfView, c.fov) << c.rows << " rows";
    }
}

TEST(GroupManager, RemoveRowZeroHandsOverTheFirstRowHighestChildFirst) {
    RunnerStage s(NoWalker());
    s.FillTo(3);
    // Copied before the call, because RemoveRow detaches the children and the row can no longer
    // tell their order.
    std::vector<Transform*> before(s.firstRow->children());
    int empties = 0;
    s.group->OnGroupEmpty.Subscribe(&empties, [&] { ++empties; });
    const auto items = s.group->RemoveRow(0);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], before[2]);
    EXPECT_EQ(items[1], before[1]);
    EXPECT_EQ(items[2], before[0]);
    for (Transform* t : items) EXPECT_EQ(t->parent(), nullptr);
    EXPECT_EQ(s.group->total, 0);
    EXPECT_EQ(empties, 1);
    // A row index past either end gives an empty list.
    EXPECT_TRUE(s.group->RemoveRow(5).empty());
    EXPECT_TRUE(s.group->RemoveRow(-1).empty());
}

TEST(GroupManager, RemoveRowZeroRefillsTheFirstRowFromBehind) {
    RunnerStage s(NoWalker());
    s.FillTo(19);  // rows of 8, 8, 3
    s.Frames(40);
    const auto items = s.group->RemoveRow(0);
    EXPECT_EQ(items.size(), 8u);
    EXPECT_EQ(s.group->total, 11);
    EXPECT_EQ(s.group->rowCountOf(0), 8);
    EXPECT_EQ(s.group->rowTotal(), 2);
    EXPECT_EQ(s.group->rowCountOf(1), 3);
    // firstRow is still the transform the stage made, so row 0 is refilled in place and not
    // replaced by the row behind it.
    EXPECT_EQ(s.firstRow->childCount(), 8);
}

TEST(GroupManager, AnEmptiedMiddleRowIsDroppedAndTheRowBehindTakesItsPlace) {
    RunnerStage s(NoWalker());
    s.FillTo(8 * 3 + 1);  // rows 0..3, row 3 holds one
    s.Frames(40);
    // Empty row 2 into nothing: take its items one by one, the last one drops the row at once.
    Transform* row1 = s.group->row(1);
    Transform* row2 = s.group->row(2);
    Transform* row3 = s.group->row(3);
    // Each removal moves the remaining children up, so child 0 is the next one to take until the
    // row is empty.
    for (int k = 0; k < 8; ++k) s.group->RemoveItem(*row2->GetChild(0));
    EXPECT_EQ(s.group->rowTotal(), 3);
    EXPECT_EQ(s.group->row(2), row3);
    EXPECT_EQ(row2->parent(), nullptr);
    // The row behind has to be linked to the row now in front of it, because a row whose front was
    // dropped stands still.
    EXPECT_EQ(row3->sceneObject().GetComponent<Spine>()->front.Get(), row1);
    // Read before any frame runs: the row has its new index at once but still has to travel one
    // row space forward.
    const float z = row3->localPosition().z;
    s.Frames(12);
    EXPECT_NEAR(row3->localPosition().z, z + 0.75f, 1e-4f);
    s.Frames(30);
    EXPECT_FLOAT_EQ(s.camera->fieldOfView, 64.5f);
}

TEST(GroupManager, AGapClosesFromBehindAfterTheDelay) {
    RunnerStage s(NoWalker());
    s.FillTo(8 * 2 + 1);  // rows of 8, 8, 1
    s.Frames(40);
    // The rows go from 8, 8, 1 to 7, 7, 1. Closing up then gives 8, 7 and leaves the sum at 15.
    s.group->RemoveItem(*s.group->row(0)->GetChild(3));
    s.group->RemoveItem(*s.group->row(1)->GetChild(0));
    EXPECT_EQ(s.group->rowCountOf(0), 7);
    s.Frames(20);  // under adjustDelay
    EXPECT_EQ(s.group->rowCountOf(0), 7);
    s.Frames(20);
    // Row 0 took one from row 1, which took the last of row 2; the emptied row went.
    EXPECT_EQ(s.group->rowCountOf(0), 8);
    EXPECT_EQ(s.group->rowCountOf(1), 7);
    EXPECT_EQ(s.group->rowTotal(), 2);
    EXPECT_EQ(s.group->total, 15);
    EXPECT_EQ(s.group->row(1)->childCount(), 7);
}

TEST(GroupManager, OnlyTheRearmostLipstickOfEachColumnDrawsItsTrail) {
    RunnerStage s(NoWalker());
    s.FillTo(19);  // rows of 8, 8, 3
    s.Frames(40);
    // A column is a child index. Row 1 covers all of row 0, and the three lipsticks of row 2 cover
    // columns 0 to 2 of row 1, which leaves eight trails drawing, one for each column.
    for (int c = 0; c < 8; ++c) EXPECT_FALSE(TrailOn(*s.group->row(0)->GetChild(c))) << "row 0, column " << c;
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(TrailOn(*s.group->row(1)->GetChild(c)), c >= 3) << "row 1, column " << c;
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(TrailOn(*s.group->row(2)->GetChild(c))) << "row 2, column " << c;
}

TEST(GroupManager, TheFirstRowReportsItsHalfWidth) {
    RunnerStage s(NoWalker());
    std::vector<float> widths;
    // Subscribed before FillTo, because both reports come from within its single AddItem call,
    // with no frame run.
    s.group->OnUpdateRowWidth.Subscribe(&widths, [&](float w) { widths.push_back(w); });
    s.FillTo(2);
    // Before joining: (count + 1) × 0.25; after the layout: itemScale.x × 0.125 × count × 0.5.
    ASSERT_EQ(widths.size(), 2u);
    // One lipstick is there before the join, (1 + 1) × 0.25 = 0.5, and two after it, 1 × 0.125 × 2
    // × 0.5 = 0.125.
    EXPECT_FLOAT_EQ(widths[0], 0.5f);
    EXPECT_FLOAT_EQ(widths[1], 0.125f);
}
