/*
 * Checks how a Collector lays the lipsticks of a formation out on a grid of cells and when it
 * counts itself full or merely done. The Grid fixture puts a trigger box at the end of a 10 m path
 * and gives the collector three markers from which the spacing follows. Some tests let the walker
 * carry the formation in with Arrive; others stop it short with Hold and call FillAll themselves,
 * which fixes the moment the filling starts. Cell holds the expected places, worked out apart from
 * the collector, and placedItems is compared with them in order of placing.
 */
#include "RunnerStage.h"

#include "formation/Collector.h"

using namespace platform;
using Tovrin::Path::MoveType;

namespace {

// Origin (2, 0.5, 20); columns 0.75 apart toward -z, rows 1.3 apart toward +x and 0.35 up.
struct Grid : RunnerStage {
    Collector* collector = nullptr;

    static Options Path() {
        Options o;
        o.pointZ = {0, 10};
        o.steps = {MoveType::Forward, MoveType::End};
        return o;
    }
    explicit Grid(int rows = 5, int cols = 8) : RunnerStage(Path()) {
        World::CreationBatch batch(world);
        SceneObject& c = world.CreateObject("Collector");
        c.transform().SetPosition({0, 0, 10});
        auto* box = c.AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {10, 2, 1};
        // The markers are children of the collector but are placed in world space, so the
        // collector's own z of 10 is not added to theirs.
        auto marker = [&](const char* name, Vector3 at) {
            SceneObject& m = world.CreateObject(name, &c.transform());
            m.transform().SetPosition(at);
            return Ref<Transform>(m.transform());
        };
        collector = c.AddComponent<Collector>();
        collector->origin = marker("Origin", {2, 0.5f, 20});
        // Only the far end of each side is marked, so n columns span n - 1 gaps: with 8 columns
        // this marker is at z 20 - 0.75 * 7 = 14.75. In the same way the top of 5 rows is at x 7.2
        // and y 1.9.
        collector->right = marker("Right", {2, 0.5f, 20 - 0.75f * static_cast<float>(cols - 1)});
        collector->top = marker("Top", {2 + 1.3f * static_cast<float>(rows - 1),
                                        0.5f + 0.35f * static_cast<float>(rows - 1), 20});
        collector->row = rows;
        collector->col = cols;
    }
    // The place of a cell before the grid rises, both indexes counted from 0: Cell(4, 7) is (7.2,
    // 1.9, 14.75).
    Vector3 Cell(int r, int c) const {
        return {2 + 1.3f * static_cast<float>(r), 0.5f + 0.35f * static_cast<float>(r),
                20 - 0.75f * static_cast<float>(c)};
    }
    /// Walks the formation into the collector and lets it work.
    void Arrive(float seconds = 4) { world.Run(seconds); }
    /// Lets the rows settle and keeps the formation short of the collector, for FillAll.
    void Hold() {
        // The order matters: the rows need the walking frames to settle, and the pause must come
        // before the walker brings them to the trigger box, or the collector would start by
        // itself.
        Frames(20);
        walker->WalkerPause();
    }
};

}  // namespace

TEST(Collector, FiveFullRowsFillTheGridAndTheRunGoesOn) {
    Grid g;
    g.FillTo(40);
    g.Arrive();
    ASSERT_EQ(g.collector->placed(), 40);
    EXPECT_TRUE(g.collector->isFull());
    EXPECT_EQ(g.group->total, 0);
    // The 40th lipstick sits in cell (4, 7), 0.5 below it, and the whole grid rose by 10.
    const Vector3 last = g.collector->placedItems().back()->position();
    const Vector3 cell = g.Cell(4, 7);
    EXPECT_NEAR(last.x, cell.x, 1e-3f);
    EXPECT_NEAR(last.z, cell.z, 1e-3f);
    // Cell (4, 7) has y 1.9, so the lipstick ends at 1.9 - 0.5 + 10 = 11.4, while x and z are
    // untouched by the rise.
    EXPECT_NEAR(last.y, cell.y - 0.5f + 10, 1e-3f);
    EXPECT_NEAR(g.collector->transform().position().y, 10, 1e-4f);
    EXPECT_FALSE(g.group->isInvisible);
    EXPECT_EQ(g.drag->statu, Tovrin::InputSys::InputCtrlStatuType::Accept);
    EXPECT_TRUE(g.log.Contains("col=>0.75==row===>1.3==hspace==>0.35"));
    // One line for each of the five rows of eight, and below it one for each of the 40 lipsticks.
    EXPECT_EQ(g.log.Count(LogLevel::Info, ";;lipsticksCount==>8"), 5);
    EXPECT_EQ(g.log.Count(LogLevel::Info, "originPos=>"), 40);
}

TEST(Collector, LipsticksBeyondFortyStayInTheFormation) {
    Grid g;
    g.FillTo(43);
    g.Arrive();
    EXPECT_EQ(g.collector->placed(), 40);
    EXPECT_EQ(g.group->total, 3);
    // The three left over must end up in the first row, not in a row further back.
    EXPECT_EQ(g.firstRow->childCount(), 3);
    EXPECT_TRUE(g.collector->isFull());
}

TEST(Collector, AShortFormationEndsTheCollectingWithoutResumingTheRun) {
    Grid g;
    g.FillTo(20);
    g.Arrive();
    EXPECT_EQ(g.collector->placed(), 20);
    EXPECT_TRUE(g.collector->isDone());
    EXPECT_FALSE(g.collector->isFull());
    EXPECT_NEAR(g.collector->transform().position().y, 0, 1e-4f);
    // Nothing more happens: still untouchable, the walker not resumed, the steering off.
    EXPECT_TRUE(g.group->isInvisible);
    EXPECT_EQ(g.walker->Statu(), Tovrin::Path::WalkerStatu::End);
    EXPECT_EQ(g.log.Count(LogLevel::Info, "GetEnd"), 1) << "a walker resumed at its end reaches it again";
    EXPECT_EQ(g.drag->statu, Tovrin::InputSys::InputCtrlStatuType::Disable);
}

TEST(Collector, AShortFirstRowIsContinuedByTheNextRow) {
    Grid g;
    g.FillTo(13);  // rows of 8 and 5
    g.Hold();
    // Takes children 7, 6 and 5, from the back, so that a removal does not shift the index of the
    // next one to go.
    for (int k = 0; k < 3; ++k) g.group->RemoveItem(*g.firstRow->GetChild(7 - k));  // rows of 5 and 5
    g.collector->FillAll(*g.group);
    g.world.Run(2);
    ASSERT_EQ(g.collector->placed(), 10);
    const auto& items = g.collector->placedItems();
    // Items 0 to 4 come from the first row and 5 to 9 from the second. The grid is filled without
    // a break: item 5 continues at column 5 of grid row 0, and item 8 is the first to wrap, as 8 /
    // 8 = 1 and 8 % 8 = 0.
    const struct {
        int item, row, col;
    } cases[] = {{0, 0, 0}, {4, 0, 4}, {5, 0, 5}, {7, 0, 7}, {8, 1, 0}, {9, 1, 1}};
    for (const auto& c : cases) {
        const Vector3 p = items[static_cast<std::size_t>(c.item)]->position();
        EXPECT_NEAR(p.x, g.Cell(c.row, c.col).x, 1e-3f) << "item " << c.item;
        EXPECT_NEAR(p.z, g.Cell(c.row, c.col).z, 1e-3f) << "item " << c.item;
    }
}

TEST(Collector, ARowATenthOfASecondAndEachLipstickGrownByScalek) {
    Grid g;
    g.collector->scalek = 3;
    g.FillTo(40);
    g.Hold();
    // Measured before the filling starts, because placing a lipstick changes its scale.
    const float size = g.firstRow->GetChild(0)->lossyScale().x;
    g.collector->FillAll(*g.group);
    // The first row at once, each next one 0.1 s later; the rise 0.1 s after the last row.
    const struct {
        float at;
        // The times lie halfway between two placings, so a frame more or less does not change the
        // count.
        int placed;
    } steps[] = {{0.05f, 8}, {0.15f, 16}, {0.25f, 24}, {0.35f, 32}, {0.45f, 40}};
    float now = 0;
    for (const auto& step : steps) {
        // Run takes a duration, not a point in time, hence the difference from the last check.
        g.world.Run(step.at - now);
        now = step.at;
        EXPECT_EQ(g.collector->placed(), step.placed) << "at " << step.at << " s";
    }
    // At 0.45 s all 40 are placed, yet the collector is not done until the rise begins at about
    // 0.5 s; the next check is at 0.55 s.
    EXPECT_FALSE(g.collector->isDone());
    g.world.Run(0.1f);
    EXPECT_TRUE(g.collector->isDone());
    g.world.Run(0.3f);
    EXPECT_NEAR(g.collector->transform().position().y, 10, 1e-4f);
    for (const auto& item : g.collector->placedItems()) EXPECT_NEAR(item->lossyScale().x, 3 * size, 1e-4f);
}

TEST(Collector, AGridOfOneRowAndOneColumnHasNoSpacingToDivide) {
    // With one row and one column all three markers coincide and the number of gaps is 0, so a
    // plain division would give 0 / 0 and positions that are not finite.
    Grid g(1, 1);
    g.FillTo(3);
    g.Hold();
    g.collector->FillAll(*g.group);
    g.world.Run(1);
    // The whole row of three is placed although the grid has a single cell; with no column spacing
    // all of them share z 20.
    EXPECT_EQ(g.collector->placed(), 3);
    for (const auto& item : g.collector->placedItems()) {
        EXPECT_TRUE(std::isfinite(item->position().x));
        EXPECT_NEAR(item->position().z, 20, 1e-3f);
    }
}

TEST(Collector, ACountThatDriftedAboveWhatTheFormationHoldsEndsTheCollecting) {
    Grid g;
    g.FillTo(3);
    g.Hold();
    // The total now says 5 while the rows hold 3. Counting three out leaves 2, so the collecting
    // has to end on the rows running empty and not on the total reaching 0.
    g.group->total += 2;  // two lipsticks lost without being counted out
    g.collector->FillAll(*g.group);
    g.world.Run(1);
    EXPECT_EQ(g.collector->placed(), 3);
    EXPECT_TRUE(g.collector->isDone());
}
