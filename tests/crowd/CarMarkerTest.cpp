/*
 * Checks how CarMarker points to a car that is out of view. Each case builds a fresh stage, places
 * the car, ticks the world twice and then reads the badge's active state, the arrow's direction
 * and the badge's place in pixels. The last test takes the car away and expects one warning and a
 * badge that stays off.
 */
#include "crowd/CarMarker.h"

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/view/Camera.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// A phone-sized screen, a camera at the origin looking along +z, and the marker's badge on a
// screen canvas.
struct MarkerStage : GameTestWorld {
    CarMarker* marker = nullptr;
    SceneObject* car = nullptr;
    Camera* camera = nullptr;
    MarkerStage() {
        world.screen = {540, 960};
        World::CreationBatch batch(world);
        auto& cam = world.CreateObject("Main Camera");
        cam.tag = "MainCamera";
        camera = cam.AddComponent<Camera>();
        auto& canvas = world.CreateObject("HUD");
        canvas.AddComponent<Canvas>();
        auto& badge = world.CreateObject("Badge", &canvas.transform());
        badge.AddComponent<RectTransform>()->sizeDelta = {120, 120};
        auto& arrow = world.CreateObject("Arrow", &badge.transform());
        arrow.AddComponent<RectTransform>();
        car = &world.CreateObject("Car");
        marker = world.CreateObject("Marker").AddComponent<CarMarker>();
        marker->car = &car->transform();
        marker->badge = badge.GetComponent<RectTransform>();
        marker->arrow = arrow.AddComponent<Image>();
        marker->height = 0;
    }
    SceneObject& badge() { return marker->badge->sceneObject(); }
};

}  // namespace

TEST(CarMarker, PointsFromTheScreenEdgeTowardACarOffTheScreenAndHidesWhenItShows) {
    struct Case {
        const char* where;
        Vector3 car;
        bool shown;
        // Steps of 45 degrees, so 2 is right, 4 down and 6 left; -1 goes with a hidden badge.
        int direction;  // 0 up .. 7, clockwise
        const char* edge;
    };
    // The last case guards the sign behind the camera: dividing -2 by the depth -10 gives a
    // positive height, which would point up, while the car is below and 4 (down) is expected.
    const Case cases[] = {
        {"ahead, in view", {0, 0, 10}, false, -1, ""},
        {"far to the right", {40, 0, 10}, true, 2, "right"},
        {"far to the left", {-40, 0, 10}, true, 6, "left"},
        {"high up ahead", {0, 40, 10}, true, 0, "top"},
        {"up and to the right", {30, 30, 10}, true, 1, ""},
        {"behind the camera", {0, -2, -10}, true, 4, "bottom"},
    };
    for (const Case& c : cases) {
        MarkerStage stage;
        stage.car->transform().SetPosition(c.car);
        stage.world.Tick(1.0f / 60.0f);
        stage.world.Tick(1.0f / 60.0f);
        EXPECT_EQ(stage.badge().activeSelf(), c.shown) << c.where;
        EXPECT_EQ(stage.marker->direction(), c.direction) << c.where;
        if (!c.shown) continue;
        EXPECT_EQ(stage.marker->arrow->sprite, "textures/ui/arrow" + std::to_string(c.direction) + ".png")
            << c.where;
        // The badge stays on the screen, inside the margin and below the top band.
        const float scale = stage.marker->badge->rootCanvas()->scaleFactor();
        // anchoredPosition is in canvas units; the scale factor turns it into pixels, so it can be
        // compared with the 540 x 960 screen. Here y grows upward.
        const Vector2 at = stage.marker->badge->anchoredPosition * scale;
        const float inset = stage.marker->margin * scale, top = stage.marker->topBand * scale;
        EXPECT_GE(at.x, inset - 0.5f) << c.where;
        EXPECT_LE(at.x, 540 - inset + 0.5f) << c.where;
        EXPECT_GE(at.y, inset - 0.5f) << c.where;
        EXPECT_LE(at.y, 960 - top + 0.5f) << c.where;
        const std::string edge = c.edge;
        if (edge == "right") {
            EXPECT_NEAR(at.x, 540 - inset, 0.5f) << c.where;
        }
        if (edge == "left") {
            EXPECT_NEAR(at.x, inset, 0.5f) << c.where;
        }
        if (edge == "top") {
            EXPECT_NEAR(at.y, 960 - top, 0.5f) << c.where;
        }
        if (edge == "bottom") {
            EXPECT_NEAR(at.y, inset, 0.5f) << c.where;
        }
        if (c.direction == 1) {
            // On the line from the free part's middle toward where the car projects.
            const Vector2 centre(270, (inset + 960 - top) / 2);
            const Vector3 s = stage.camera->WorldToScreenPoint(c.car);
            const Vector2 toCar = Vector2(s.x, s.y) - centre, toBadge = at - centre;
            // The cross product is both lengths times the sine of the angle between them, so this
            // allows a sine of 0.01, about 0.6 degrees. It is also zero for opposite vectors; the
            // direction check above rules that out.
            EXPECT_NEAR(toCar.x * toBadge.y - toCar.y * toBadge.x, 0,
                        1e-2f * glm::length(toCar) * glm::length(toBadge))
                << c.where;
        }
    }
}

TEST(CarMarker, AMarkerWithNoCarIsLoggedAndStaysHidden) {
    MarkerStage stage;
    LogCapture log;
    stage.marker->car.Reset();
    // Switched off by hand, so the test shows that the marker does not turn it on. Two ticks with
    // a count of 1 prove the warning is not repeated each frame.
    stage.badge().SetActive(false);
    stage.world.Tick(1.0f / 60.0f);
    stage.world.Tick(1.0f / 60.0f);
    EXPECT_FALSE(stage.badge().activeSelf());
    EXPECT_EQ(log.Count(LogLevel::Warning, "CarMarker: car is not set"), 1);
}
