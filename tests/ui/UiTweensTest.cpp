/*
 * Checks that UI tweens bring alpha, fill and colour to their targets, and end once their element
 * is destroyed. Each test starts tweens on components of its own world. Ticking that world by hand
 * lets values be read at known moments.
 */
#include "UiTestWorld.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"

#include <gtest/gtest.h>

using namespace platform;
using uitest::UiTestWorld;

TEST(UiTweens, FadeColourAndFillReachTheirTargetsWithTheDefaultEase) {
    UiTestWorld ui;
    auto& o = ui.Element("Bar", {0.5f, 0.5f}, {0, 0}, {100, 10}).sceneObject();
    auto* image = o.AddComponent<Image>();
    auto* text = o.AddComponent<Text>();
    UiTweens::Fade(*image, 0, 0.5f);
    UiTweens::Fill(*image, 0.2f, 0.5f);
    UiTweens::ColorTo(*text, Color::Red(), 0.5f);
    ui.world.Tick(0.25f);
    EXPECT_NEAR(image->color.a, 0.25f, 1e-4);  // out-quad: three quarters of the way at half time
    // The fill starts at 1, so three quarters of the way to 0.2 is 1 - 0.8 * 0.75 = 0.4.
    EXPECT_NEAR(image->fillAmount, 0.4f, 1e-4);
    EXPECT_NEAR(text->color.g, 0.25f, 1e-4);
    ui.world.Tick(0.25f);
    // The two ticks add up to the full 0.5 s, so the end values are compared without the wide
    // tolerance.
    EXPECT_FLOAT_EQ(image->color.a, 0);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.2f);
    EXPECT_EQ(text->color, Color::Red());
}

TEST(UiTweens, ATweenOfADestroyedElementStopsQuietly) {
    UiTestWorld ui;
    auto& o = ui.Element("Mask", {0.5f, 0.5f}, {0, 0}, {100, 10}).sceneObject();
    auto tween = UiTweens::ColorTo(*o.AddComponent<Image>(), Color::Black(), 1);
    ui.world.Tick(0.1f);
    ui.world.Destroy(o);
    ui.world.Run(1.0f, 0.1f);  // would write into freed memory if it did not stop
    EXPECT_FALSE(tween.IsPlaying());
    EXPECT_EQ(ui.world.caughtErrors(), 0);
}
