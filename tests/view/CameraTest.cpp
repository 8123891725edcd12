#include "platform/view/Camera.h"

#include "platform/core/World.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A camera up and behind the origin, looking down at it, as the race's camera does.
Camera& RaceCamera(World& world) {
    world.screen = {540, 960};
    auto& o = world.CreateObject("Main Camera");
    o.transform().SetPosition({2, 8, -10});
    o.transform().LookAt({0, 0, 2});
    return *o.AddComponent<Camera>();
}

}  // namespace

TEST(Camera, ViewportCentreRayRunsAlongTheCameraForward) {
    World world;
    Camera& cam = RaceCamera(world);
    const Ray ray = cam.ViewportPointToRay({0.5f, 0.5f, 0});
    ExpectNear(ray.direction, cam.transform().forward());
    ExpectNear(ray.origin, cam.transform().position() + cam.transform().forward() * cam.nearClipPlane);
    // The screen's centre pixel gives the same ray.
    ExpectNear(cam.ScreenPointToRay({270, 480, 0}).direction, ray.direction);
}

TEST(Camera, CornersOfTheViewportSpanTheFieldOfView) {
    World world;
    Camera& cam = RaceCamera(world);
    cam.transform().SetRotation(math::Identity());
    cam.fieldOfView = 90;
    // Vertical half angle 45°: the top edge's ray rises one metre per metre ahead.
    ExpectNear(cam.ViewportPointToRay({0.5f, 1, 0}).direction, math::Normalized({0, 1, 1}));
    const float halfWidth = cam.aspect();  // tan(45°) × aspect
    ExpectNear(cam.ViewportPointToRay({0, 0.5f, 0}).direction, math::Normalized({-halfWidth, 0, 1}));
    ExpectNear(cam.ViewportPointToRay({1, 0, 0}).direction, math::Normalized({halfWidth, -1, 1}));
}

TEST(Camera, PointAheadLandsAtTheScreenCentreWithItsDepth) {
    World world;
    Camera& cam = RaceCamera(world);
    const Vector3 ahead = cam.transform().position() + cam.transform().forward() * 7.0f;
    ExpectNear(cam.WorldToScreenPoint(ahead), {270, 480, 7});
    ExpectNear(cam.WorldToViewportPoint(ahead), {0.5f, 0.5f, 7});
    // Right and up in the world are right and up on the screen.
    const Vector3 right = cam.WorldToScreenPoint(ahead + cam.transform().right());
    const Vector3 up = cam.WorldToScreenPoint(ahead + cam.transform().up());
    EXPECT_GT(right.x, 270);
    EXPECT_NEAR(right.y, 480, 1e-2);
    EXPECT_GT(up.y, 480);
    // Behind the camera the depth is negative.
    EXPECT_LT(cam.WorldToScreenPoint(cam.transform().position() - cam.transform().forward()).z, 0);
}

TEST(Camera, ScreenAndWorldPointsRoundTrip) {
    World world;
    Camera& cam = RaceCamera(world);
    cam.transform().SetParent(&world.CreateObject("Rig").transform());
    cam.transform().parent()->SetPosition({5, 0, 1});  // moving the rig moves the view
    const Vector3 cases[] = {{0, 0, 0}, {3, 1, 4}, {-6, 0.5f, 12}, {10, -2, 30}};
    for (const Vector3& p : cases) {
        const Vector3 s = cam.WorldToScreenPoint(p);
        ExpectNear(cam.ScreenToWorldPoint(s), p, 2e-3f);
        const Vector3 v = cam.WorldToViewportPoint(p);
        ExpectNear(cam.ViewportToWorldPoint(v), p, 2e-3f);
        // The ray through the point's pixel passes through the point.
        const Ray ray = cam.ScreenPointToRay(s);
        const float along = glm::dot(p - ray.origin, ray.direction);
        ExpectNear(ray.GetPoint(along), p, 2e-3f);
    }
}

TEST(Camera, MainPrefersTheTaggedEnabledCamera) {
    World world;
    EXPECT_EQ(Camera::main(world), nullptr);
    auto* first = world.CreateObject("Any").AddComponent<Camera>();
    EXPECT_EQ(Camera::main(world), first);
    auto& tagged = world.CreateObject("Main Camera");
    tagged.tag = "MainCamera";
    auto* main = tagged.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(world), main);
    main->SetEnabled(false);
    EXPECT_EQ(Camera::main(world), first);
    first->sceneObject().SetActive(false);
    EXPECT_EQ(Camera::main(world), nullptr);
}

TEST(Camera, AspectFollowsTheScreen) {
    World world;
    Camera& cam = RaceCamera(world);
    EXPECT_FLOAT_EQ(cam.aspect(), 540.0f / 960.0f);
    world.screen = {960, 540};
    EXPECT_FLOAT_EQ(cam.aspect(), 960.0f / 540.0f);
    world.screen = {0, 0};  // a minimised window must not divide by zero
    EXPECT_FLOAT_EQ(cam.aspect(), 1);
}
