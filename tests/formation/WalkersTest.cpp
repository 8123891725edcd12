/*
 * Drives two movement components through a test world and checks the numbers they produce. The
 * first tests feed moves straight to a SneakWalker and watch them queue, pass along the children
 * of a body and slow the game while too many wait. The next ones run a PathWalkController on a
 * RunnerStage: the runner goes forward from point to point while slides shift the first row
 * sideways within bounds. The last test joins the two, with the controller's side moves landing in
 * a SneakWalker's queue.
 */
#include "RunnerStage.h"

#include "formation/SneakWalker.h"

using namespace platform;
using namespace Tovrin::Path;

namespace {
// A body with `bricks` children and a SneakWalker working on that body. The batch stays open to
// the end of the constructor, so sneakBody is set before it closes.
struct Sneak : GameTestWorld {
    SceneObject* body = nullptr;
    SneakWalker* sneak = nullptr;
    explicit Sneak(int bricks = 4) {
        World::CreationBatch batch(world);
        body = &world.CreateObject("Body");
        for (int i = 0; i < bricks; ++i) world.CreateObject("Brick" + std::to_string(i), &body->transform());
        sneak = body->AddComponent<SneakWalker>();
        sneak->sneakBody = &body->transform();
    }
    float X(int brick) const { return body->transform().GetChild(brick)->localPosition().x; }
};
}  // namespace

TEST(SneakWalker, ShortMovesQueueAsTheyAreLongOnesAreDamped) {
    Sneak s;
    s.world.Tick(1.0f / 60);
    s.sneak->AddMovement({0.1f, 0, 0});
    s.sneak->AddMovement({0.5f, 0, 0});
    s.sneak->AddMovement({0, 0, 0});
    ASSERT_EQ(s.sneak->queued(), 2);
    EXPECT_EQ(s.sneak->queuedMoves()[0], Vector3(0.1f, 0, 0));
    // The long move is turned as well as shortened: 0.5 along x comes out about 0.0252 long, with
    // a z part the input lacked. The zero move after it adds no entry, so three calls leave two.
    const Vector3 d = s.sneak->queuedMoves()[1];
    EXPECT_NEAR(d.x, 0.0222f, 1e-4f);
    EXPECT_NEAR(d.y, 0, 1e-6f);
    EXPECT_NEAR(d.z, 0.0119f, 1e-4f);
}

TEST(SneakWalker, AMoveTravelsDownTheBodyOneBrickPerTick) {
    Sneak s;
    s.world.Tick(0.1f);
    s.sneak->AddMovement({0.1f, 0, 0});
    std::vector<std::vector<float>> seen;
    for (int tick = 1; tick <= 5; ++tick) {
        s.world.Tick(0.1f);
        seen.push_back({s.X(0), s.X(1), s.X(2), s.X(3)});
    }
    // One row per tick. Nothing shows on the first; then bricks 1, 2 and 3 take the 0.1 one tick
    // apart and keep it, while brick 0 stays at 0. The fifth row repeats the fourth: a move that
    // has passed the last brick is not applied again.
    const std::vector<std::vector<float>> expected{
        {0, 0, 0, 0}, {0, 0.1f, 0, 0}, {0, 0.1f, 0.1f, 0}, {0, 0.1f, 0.1f, 0.1f}, {0, 0.1f, 0.1f, 0.1f}};
    for (std::size_t t = 0; t < expected.size(); ++t)
        for (std::size_t b = 0; b < 4; ++b)
            EXPECT_NEAR(seen[t][b], expected[t][b], 1e-5f) << "tick " << t + 1 << " brick " << b;
    EXPECT_EQ(s.sneak->queued(), 0);
}

TEST(SneakWalker, SevenWaitingMovesHalveTheGameUntilTheyHaveBeenReplayed) {
    Sneak s;
    s.world.Tick(1.0f / 60);
    // No tick comes between these calls and the check, so the slowdown has to happen inside
    // AddMovement.
    for (int i = 0; i < 7; ++i) s.sneak->AddMovement({0.01f, 0, 0});
    EXPECT_FLOAT_EQ(s.world.time.timeScale, 0.5f);
    // Replayed every frame: the game is back at full speed once the queue has drained.
    s.world.Run(2);
    EXPECT_EQ(s.sneak->queued(), 0);
    EXPECT_FLOAT_EQ(s.world.time.timeScale, 1);
}

TEST(PathWalkController, LandsExactlyOnEachPointAndRaisesItsEvents) {
    RunnerStage::Options o;
    // Three segments of 1, 1.05 and 0.95 m. The StepEnd at index 1 covers the way from point 1 to
    // point 2, and 1.05 m is no whole number of 0.1 m frames.
    o.pointZ = {0, 1, 2.05f, 3};
    o.steps = {MoveType::Forward, MoveType::StepEnd, MoveType::Forward, MoveType::End};
    RunnerStage s(o);
    std::vector<int> points;
    int stepEnds = 0, ends = 0;
    s.walker->OnGetPoint.Subscribe(&points, [&](int i) { points.push_back(i); });
    s.walker->OnGetStepEnd.Subscribe(&stepEnds, [&] {
        ++stepEnds;
        s.drag->EnableInput();  // the step end must switch the input off again on every frame
    });
    s.walker->OnGetEnd.Subscribe(&ends, [&] { ++ends; });
    bool landedOn1 = false;
    for (int f = 0; f < 120; ++f) {
        const int before = stepEnds;
        s.Frames();
        // Compared without tolerance: a sum of float steps need not give exactly 1, so equality
        // means the walker was placed on the point.
        if (s.walker->currentIndex() == 1 && s.runner->transform().position().z == 1.0f) landedOn1 = true;
        // The subscriber has just switched the input on, so finding it disabled after the frame
        // shows the walker switches it off after raising the event.
        if (stepEnds != before) {
            EXPECT_EQ(s.drag->statu, Tovrin::InputSys::InputCtrlStatuType::Disable) << "frame " << f;
        }
    }
    EXPECT_TRUE(landedOn1);
    EXPECT_EQ(points, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.runner->transform().position().z, 3.0f);
    EXPECT_EQ(s.walker->Statu(), WalkerStatu::End);
    // The 3 m take about 30 of the 120 frames, so a count of 1 also shows the end is not raised
    // again while the walker rests there.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(s.log.Count(LogLevel::Info, "GetEnd"), 1);
    // 1.05 m at 6 m/s: about ten frames of the step end, each raising it once.
    EXPECT_GE(stepEnds, 10);
    EXPECT_LE(stepEnds, 11);
}

TEST(PathWalkController, PausingFreezesTheWalkerButNotTheHandler) {
    RunnerStage s;
    s.Frames();
    s.walker->WalkerPause();
    const float z = s.runner->transform().position().z;
    s.walker->HandlerSlide({1, 0, 0}, 169);
    s.Frames(10);
    EXPECT_EQ(s.runner->transform().position().z, z);
    // A 1080-pixel screen and a 6 m path: 1016 / 6 pixels a metre.
    EXPECT_NEAR(s.walker->perUnitPixel, 1016.0f / 6, 1e-3f);
    EXPECT_NEAR(s.firstRow->localPosition().x, 169 / (1016.0f / 6), 1e-4f);
}

TEST(PathWalkController, TheHandlerStaysInsideThePath) {
    RunnerStage s;
    s.Frames();
    s.walker->UpdateBounds(0.5f);
    // left() is the bound on the positive x side: half the 6 m path is 3, less the 0.5 passed in
    // and a further 0.1.
    EXPECT_FLOAT_EQ(s.walker->left(), 2.4f);
    s.walker->HandlerSlide({1, 0, 0}, 5000);
    s.Frames(5);
    EXPECT_FLOAT_EQ(s.firstRow->localPosition().x, 2.4f);
    s.walker->HandlerSlide({-1, 0, 0}, 5000);
    s.Frames(5);
    EXPECT_FLOAT_EQ(s.firstRow->localPosition().x, -2.4f);
    // Narrower bounds do not move it; a drag of 0 does not clamp it either.
    s.walker->UpdateBounds(2.5f);
    s.walker->HandlerSlide({1, 0, 0}, 0);
    s.Frames(5);
    EXPECT_FLOAT_EQ(s.firstRow->localPosition().x, -2.4f);
    // A row wider than the path: no room either side instead of inverted bounds.
    s.walker->UpdateBounds(4);
    EXPECT_FLOAT_EQ(s.walker->left(), 0);
    EXPECT_FLOAT_EQ(s.walker->right(), 0);
    // From -2.4, 300 pixels (about 1.77 m) would lead to -0.63; with both bounds at 0 the row
    // lands on 0.
    s.walker->HandlerSlide({1, 0, 0}, 300);
    s.Frames(5);
    EXPECT_FLOAT_EQ(s.firstRow->localPosition().x, 0);
}

TEST(PathWalkController, FaultyPathsAndScreensAreLoggedNotFatal) {
    struct Case {
        int screen;
        float pathWidth;
        std::vector<float> points;
    };
    // A 1080 screen counts as 1016 pixels, 64 less, so by the same sum screens of 64 and 40 would
    // leave 0 and -24. A path width of 0 would be a division by zero, and a single point makes no
    // segment to walk.
    for (const Case& c :
         {Case{64, 6, {0, 10}}, Case{40, 6, {0, 10}}, Case{1080, 0, {0, 10}}, Case{1080, 6, {0}}}) {
        RunnerStage::Options o;
        o.pointZ = c.points;
        RunnerStage s(o);
        s.walker->pathWidth = c.pathWidth;
        s.world.screen.width = c.screen;
        s.Frames(10);
        EXPECT_GT(s.walker->perUnitPixel, 0);
        EXPECT_TRUE(std::isfinite(s.walker->perUnitPixel));
        s.walker->HandlerSlide({1, 0, 0}, 100);
        s.Frames(3);
        EXPECT_TRUE(std::isfinite(s.firstRow->localPosition().x));
        EXPECT_LE(s.firstRow->localPosition().x, std::max(0.0f, c.pathWidth * 0.5f));
        if (c.points.size() < 2) {
            EXPECT_TRUE(s.log.Contains("pointList needs at least two points"));
            EXPECT_EQ(s.runner->transform().position().z, 0);
        }
    }
}

TEST(PathWalkController, ADragMovesTheFormationThroughTheInputModule) {
    RunnerStage s;
    s.Frames();
    int reports = 0;
    s.drag->OnTriggerDrag.Subscribe(&reports, [&](Vector3, float) { ++reports; });
    s.input().ScriptPointer(PointerPhase::Down, {540, 400}, s.world.time.unscaledTime);
    s.Frames();
    // 169.33 pixels at 1016 / 6 pixels a metre is a drag of 1 m. The press had a frame of its own
    // first, so the move is measured from it.
    s.input().ScriptPointer(PointerPhase::Move, {540 + 169.33f, 400}, s.world.time.unscaledTime);
    s.Frames(10);
    EXPECT_GT(reports, 0);
    EXPECT_NEAR(s.firstRow->localPosition().x, 1.0f, 0.01f);
}

TEST(PathWalkController, EachSideMoveIsAnnouncedAndHandedToASneakWalkerAddedOnce) {
    RunnerStage s;
    s.walker->isSneakWalker = true;
    s.Frames();
    s.walker->UpdateBounds(0.5f);  // the handler may go to 2.4
    // Off centre, so that a move and its destination differ: 20 pixels is about 0.118 m, but leads
    // to 0.618.
    s.firstRow->SetLocalPosition({0.5f, 0, 0});
    std::vector<Vector3> announced;
    s.walker->OnHandlerMove.Subscribe(&announced, [&](Vector3 d) { announced.push_back(d); });
    ASSERT_EQ(s.runner->GetComponent<SneakWalker>(), nullptr);
    const float step = 20 / s.walker->perUnitPixel;
    s.walker->HandlerSlide({1, 0, 0}, 20);
    auto* sneak = s.runner->GetComponent<SneakWalker>();
    ASSERT_NE(sneak, nullptr) << "added at the first move";
    EXPECT_EQ(sneak->sneakBody.Get(), s.firstRow);
    ASSERT_EQ(sneak->queued(), 1);
    EXPECT_NEAR(sneak->queuedMoves()[0].x, step, 1e-5f) << "the move, not where it leads";
    s.Frames(5);
    s.walker->HandlerSlide({1, 0, 0}, 5000);  // clamped at the bound
    EXPECT_EQ(sneak->queued(), 2);
    EXPECT_EQ(s.runner->GetComponents<SneakWalker>().size(), 1u);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_NEAR(announced[0].x, step, 1e-5f);
    // The announced move is what the bound left room for, 2.4 - 0.5 - 0.118 = 1.782, not the 29.5
    // m that 5000 pixels stand for.
    EXPECT_NEAR(announced[1].x, 2.4f - 0.5f - step, 1e-4f);
    EXPECT_FLOAT_EQ(announced[1].y, 0);
    EXPECT_FLOAT_EQ(announced[1].z, 0);
}
