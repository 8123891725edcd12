/*
 * Drives a leader through an on-screen stick and checks the velocity of its body and the heading
 * of its model. StickLeader builds the whole chain: a canvas, a touch zone, a ring with its thumb,
 * and a leader whose JoystickController reads the stick and moves the body. Pointer feeds in one
 * finger event and runs time, so a gesture is a Down followed by a Move and, where wanted, an Up.
 */
#include "crowd/JoystickController.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/OnScreenStick.h"
#include "platform/ui/RectTransform.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The player's leader on a screen whose lower half is the stick zone, the ring (radius 100
// pixels on a 1080 x 1920 screen) resting at (540, 400).
struct StickLeader : GameTestWorld {
    JoystickController* steer = nullptr;
    RigidBody* body = nullptr;
    SceneObject* model = nullptr;

    StickLeader() {
        world.screen = {1080, 1920};
        auto& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        auto element = [&](const char* name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
            auto* rt = world.CreateObject(name, parent).AddComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = anchor;
            rt->anchoredPosition = pos;
            rt->sizeDelta = size;
            return rt;
        };
        RectTransform* zone = element("Joystick", &canvas.transform(), {0, 0}, {0, 0}, {0, 0});
        // With anchors from (0, 0) to (1, 0.5) and a zero size delta, the zone stretches over 1080
        // x 960 pixels, the lower half of the screen.
        zone->anchorMax = {1, 0.5f};
        zone->pivot = {0, 0};
        auto* stick = zone->sceneObject().AddComponent<OnScreenStick>();
        // The ring is 200 pixels wide, which gives the 100 pixel radius that the deflections below
        // are measured against.
        RectTransform* ring = element("Ring", &zone->transform(), {0, 0}, {540, 400}, {200, 200});
        stick->background = ring;
        stick->handle = element("Thumb", &ring->transform(), {0.5f, 0.5f}, {0, 0}, {80, 80});

        auto& leader = world.CreateObject("Player");
        body = leader.AddComponent<RigidBody>();
        body->useGravity = false;
        model = &world.CreateObject("Model", &leader.transform());
        steer = leader.AddComponent<JoystickController>();
        steer->speed = 8;
        steer->joystick = stick;
        steer->rb = body;
        steer->model = &model->transform();
        // One step passes before the first finger event, with every reference already set.
        Step();
    }
    /// The finger at `offset` pixels from the ring's centre, then a tenth of a second.
    void Pointer(PointerPhase phase, Vector2 offset) {
        StickPointer(*steer->joystick, phase, offset);
        Run(0.1f);
    }
};

}  // namespace

TEST(JoystickController, VelocityFollowsTheDeflectionAndReleaseStopsAtOnce) {
    struct Case {
        const char* what;
        Vector2 offset;  // pixels from the ring's centre
        Vector3 velocity;
    };
    const Case cases[] = {
        {"half right", {50, 0}, {4, 0, 0}},
        {"full up is world +z", {0, 100}, {0, 0, 8}},
        {"diagonal beyond the range is cut to full speed", {300, 300}, {8 * 0.70710678f, 0, 8 * 0.70710678f}},
    };
    // Speed is deflection over radius times 8: 50 of 100 pixels gives 4. The diagonal (300, 300)
    // is about 424 pixels long, so it is cut to length 1 and each axis gets 0.7071 * 8, about
    // 5.66.
    for (const Case& c : cases) {
        // Each case gets a new world, so a heading kept from the case before can't make it pass.
        StickLeader w;
        w.Pointer(PointerPhase::Down, {0, 0});
        w.Pointer(PointerPhase::Move, c.offset);
        const Vector3 v = w.body->velocity();
        EXPECT_NEAR(v.x, c.velocity.x, 1e-3) << c.what;
        EXPECT_NEAR(v.y, 0, 1e-3) << c.what;
        EXPECT_NEAR(v.z, c.velocity.z, 1e-3) << c.what;
        // The heading is read before the finger lifts, to be compared with the one after the
        // release.
        const Vector3 heading = w.model->transform().forward();
        w.Pointer(PointerPhase::Up, c.offset);
        EXPECT_NEAR(math::Magnitude(w.body->velocity()), 0, 1e-4) << c.what;
        // Released: the model keeps facing the last direction.
        EXPECT_NEAR(glm::dot(w.model->transform().forward(), heading), 1, 1e-4) << c.what;
        EXPECT_NEAR(glm::dot(heading, math::Normalized(c.velocity)), 1, 1e-3) << c.what;
    }
}

TEST(JoystickController, CannotMoveDoesNothing) {
    StickLeader w;
    w.steer->canMove = false;
    w.Pointer(PointerPhase::Down, {0, 0});
    // This is the same full-up gesture that gives speed 8 when movement is allowed.
    w.Pointer(PointerPhase::Move, {0, 100});
    EXPECT_NEAR(math::Magnitude(w.body->velocity()), 0, 1e-4);
}
