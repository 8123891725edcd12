#include "platform/view/TrailRenderer.h"

#include "platform/core/World.h"
#include "platform/view/DrawList.h"
#include "platform/view/ViewModule.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Moves its object along +x at a fixed speed.
struct Mover : Component {
    float speed = 6;
    void OnFrame() override { transform().Translate({speed * world().time.deltaTime, 0, 0}, true); }
};

}  // namespace

TEST(TrailRenderer, KeepsPointsForItsTimeThenFadesOut) {
    World world;
    auto& o = world.CreateObject("Good");
    auto* mover = o.AddComponent<Mover>();
    auto* trail = o.AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.2f;
    world.Run(1.0f);
    // 6 m/s, a point per 0.2 m at most, each lasting 0.5 s: about 3 m of trail.
    ASSERT_GT(trail->positionCount(), 5);
    EXPECT_LE(trail->positionCount(), 17);
    const float length = trail->GetPosition(trail->positionCount() - 1).x - trail->GetPosition(0).x;
    EXPECT_NEAR(length, 3.0f, 0.4f);

    DrawList list;
    trail->AddTo(list, {0, 10, -10}, world.time.time);
    // Two triangles per segment; the newest segment runs to the object itself.
    const auto n = static_cast<std::size_t>(trail->positionCount());
    EXPECT_GE(list.trailTriangles().size(), (n - 1) * 6);
    EXPECT_LE(list.trailTriangles().size(), n * 6);

    // Stopped emitting, the trail empties within its time.
    trail->emitting = false;
    world.Run(0.3f);
    EXPECT_GT(trail->positionCount(), 0);
    world.Run(0.3f);
    EXPECT_EQ(trail->positionCount(), 0);
    list.Clear();
    trail->AddTo(list, {0, 10, -10}, world.time.time);
    EXPECT_TRUE(list.trailTriangles().empty());

    // A still object adds no points; Clear drops them at once.
    trail->emitting = true;
    mover->speed = 0;
    world.Run(0.3f);
    EXPECT_EQ(trail->positionCount(), 1);
    mover->speed = 6;
    world.Run(0.2f);
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
}
