#include "RunnerStage.h"

#include "formation/RunnerPilot.h"

#include <cmath>

using namespace platform;

// Fields gone wild (a path millions of metres wide, a padding or a lipstick scale far below zero)
// make the room the pilot looks across huge: it still decides within a frame, on the path.
TEST(RunnerPilot, HugeRoomAcrossThePathStillEndsTheLookEachFrame) {
    struct Case {
        const char* what;
        float pathWidth, boundPadding, itemScaleX;
    };
    const Case cases[] = {
        {"pathWidth 1e7", 1e7f, 0.1f, 1},
        {"pathWidth 3e38", 3e38f, 0.1f, 1},
        {"boundPadding -1e9", 6, -1e9f, 1},
        {"itemScale.x -2^31", 6, 0.1f, -2147483648.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerStage s;
        s.walker->pathWidth = c.pathWidth;
        s.walker->boundPadding = c.boundPadding;
        s.group->itemScale.x = c.itemScaleX;
        auto* pilot = s.runner->AddComponent<RunnerPilot>();
        pilot->walker = s.walker;
        pilot->group = s.group;
        s.Frames(1);
        s.FillTo(3);
        ASSERT_EQ(RunnerPilot::EngageAll(s.world), 1);
        s.Frames(4);
        EXPECT_TRUE(std::isfinite(pilot->target()));
        EXPECT_GE(pilot->target(), s.walker->right());
        EXPECT_LE(pilot->target(), s.walker->left());
    }
}
