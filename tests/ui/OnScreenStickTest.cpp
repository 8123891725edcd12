/*
 * Presses, drags and lifts a scripted finger on the on-screen stick and checks the direction it
 * reads. The reading is the finger's offset from the ring's centre divided by the range, cut to
 * length 1 and zeroed under the dead zone. The placement decides what the ring does: stay where it
 * is, jump to the finger on a press, or also follow it beyond the range.
 */
#include "UiTestWorld.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/OnScreenStick.h"

#include <gtest/gtest.h>

using namespace platform;
using uitest::UiTestWorld;

namespace {

// The game's stick: a touch zone over the lower half of the screen, a ring of radius 100 units
// resting at (540, 400) and a thumb in it.
struct StickWorld : UiTestWorld {
    OnScreenStick* stick = nullptr;
    RectTransform* ring = nullptr;
    RectTransform* thumb = nullptr;

    // The zone adds no size of its own to its anchors, so on 1080 x 1920 it covers y 0 to 960. The
    // ring is anchored at the zone's lower left, which puts its centre at (540, 400).
    explicit StickWorld(StickPlacement placement, float deadZone = 0, int width = 1080, int height = 1920)
        : UiTestWorld(width, height) {
        RectTransform& zone = Element("Stick", {0, 0}, {0, 0}, {0, 0});
        zone.anchorMax = {1, 0.5f};
        zone.pivot = {0, 0};
        stick = zone.sceneObject().AddComponent<OnScreenStick>();
        ring = &Element("Ring", {0, 0}, {540, 400}, {200, 200}, &zone.transform());
        thumb = &Element("Thumb", {0.5f, 0.5f}, {0, 0}, {80, 80}, &ring->transform());
        stick->placement = placement;
        stick->deadZone = deadZone;
        stick->background = ring;
        stick->handle = thumb;
        Frame();
    }
    Vector2 Reading() const { return stick->Direction(); }
};

void ExpectReading(Vector2 got, Vector2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
}

}  // namespace

TEST(OnScreenStick, ReadingsAreClampedAndZeroBelowTheDeadZone) {
    struct Case {
        const char* what;
        Vector2 offset;  // from the ring's centre, screen pixels
        Vector2 reading;
    };
    // The range is 100 units and the dead zone 0.15 of it. (8, 6) has length 10, a deflection of
    // 0.1, and becomes 0; (0, -20) reads its full 0.2, not rescaled from the dead zone's edge.
    const Case cases[] = {
        {"half right", {50, 0}, {0.5f, 0}},
        {"full up", {0, 100}, {0, 1}},
        {"far diagonal cut to length 1", {300, 400}, {0.6f, 0.8f}},
        {"inside the dead zone", {8, 6}, {0, 0}},
        {"just past the dead zone", {0, -20}, {0, -0.2f}},
    };
    for (const Case& c : cases) {
        StickWorld w(StickPlacement::Fixed, 0.15f);
        const Vector2 centre{540, 400};
        w.Press(centre + Vector2(0, 0));
        EXPECT_TRUE(w.stick->isPressed());
        w.Drag(centre + c.offset);
        ExpectReading(w.Reading(), c.reading, c.what);
        EXPECT_LE(glm::length(w.Reading()), 1.0f + 1e-6f);
        // The thumb shows the deflection, dead zone or not, up to the range.
        const Vector2 shown =
            glm::length(c.offset) > 100 ? c.offset / glm::length(c.offset) * 100.0f : c.offset;
        // (300, 400) has length 500, so the thumb shows (60, 80); (8, 6) is shown as it is
        // although it reads 0.
        EXPECT_NEAR(w.thumb->anchoredPosition.x, shown.x, 1e-3) << c.what;
        w.Release(centre + c.offset);
        ExpectReading(w.Reading(), {0, 0}, "after release");
        EXPECT_EQ(w.thumb->anchoredPosition, Vector2(0, 0));
        EXPECT_FALSE(w.stick->isPressed());
    }
}

TEST(OnScreenStick, RangeIsInReferencePixels) {
    StickWorld w(StickPlacement::Fixed, 0, 540, 960);  // half-size screen: 100 units = 50 pixels
    w.Press({270, 200});
    w.Drag({295, 200});
    ExpectReading(w.Reading(), {0.5f, 0}, "25 px on a half-size screen");
}

TEST(OnScreenStick, FloatingRingJumpsToTheFingerAndReturns) {
    StickWorld w(StickPlacement::Floating);
    w.Press({200, 300});
    ExpectReading(w.Reading(), {0, 0}, "landing reads nothing");
    EXPECT_NEAR(w.ring->screenRect().center().x, 200, 1e-3);
    w.Drag({200, 250});
    ExpectReading(w.Reading(), {0, -0.5f}, "half down");
    w.Drag({200, 0});
    // 300 pixels below the ring is three times the range: the reading is cut to -1 and the ring
    // keeps y = 300 until the release.
    ExpectReading(w.Reading(), {0, -1}, "floating ring stays put");
    EXPECT_NEAR(w.ring->screenRect().center().y, 300, 1e-3);
    w.Release({200, 0});
    EXPECT_NEAR(w.ring->screenRect().center().x, 540, 1e-3);
    EXPECT_NEAR(w.ring->screenRect().center().y, 400, 1e-3);
}

TEST(OnScreenStick, DynamicRingFollowsBeyondTheRange) {
    StickWorld w(StickPlacement::Dynamic);
    w.Press({500, 300});
    w.Drag({800, 300});  // 300 right: the ring is dragged 200 along
    ExpectReading(w.Reading(), {1, 0}, "full right");
    EXPECT_NEAR(w.ring->screenRect().center().x, 700, 1e-3);
    w.Drag({650, 300});  // back toward the moved ring
    // The finger is still right of its first touch at 500 but left of the ring at 700: (650 - 700)
    // / 100 = -0.5.
    ExpectReading(w.Reading(), {-0.5f, 0}, "measured from the moved ring");
}

TEST(OnScreenStick, SwitchingTheStickOffMidDragZeroesIt) {
    StickWorld w(StickPlacement::Fixed);
    w.Press({540, 400});
    w.Drag({640, 400});
    ExpectReading(w.Reading(), {1, 0}, "held right");
    w.stick->sceneObject().SetActive(false);  // the race ends with the finger still down
    ExpectReading(w.Reading(), {0, 0}, "switched off");
    // The finger's remaining events arrive while the stick is off and must leave nothing behind
    // when it is switched on again.
    w.Drag({700, 400});
    w.Release({700, 400});
    w.stick->sceneObject().SetActive(true);
    ExpectReading(w.Reading(), {0, 0}, "back on");
    EXPECT_FALSE(w.stick->isPressed());
}

TEST(OnScreenStick, PressOutsideItsZoneIsIgnoredAndABadRangeReadsZero) {
    StickWorld w(StickPlacement::Fixed);
    w.Press({540, 1500});  // upper half: not the stick's zone
    w.Drag({640, 1500});
    EXPECT_FALSE(w.stick->isPressed());
    w.Release({640, 1500});

    LogCapture log;
    // A range of 0 cannot be divided by, so the stick reads zero and warns once for the press and
    // drag together.
    w.stick->handleRange = 0;
    w.Press({540, 400});
    w.Drag({600, 400});
    ExpectReading(w.Reading(), {0, 0}, "no range");
    EXPECT_EQ(log.Count(LogLevel::Warning, "field 'handleRange' is 0"), 1);
}
