/*
 * Runs tweens on renderers, materials and a camera, and checks both their end values and whom they
 * affect. A tween given a renderer works on that renderer's own material, while one given a
 * material changes it for its users. Tweens whose target is destroyed midway must end without
 * logging errors.
 */
#include "platform/view/RenderTweens.h"

#include "platform/core/World.h"
#include "platform/view/Camera.h"
#include "platform/view/MeshRenderer.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(RenderTweens, FadeAndTintChangeOnlyTheirRenderer) {
    World world;
    auto shared = std::make_shared<Material>(Color::Red());
    auto* a = world.CreateObject("a").AddComponent<MeshRenderer>();
    auto* b = world.CreateObject("b").AddComponent<MeshRenderer>();
    a->sharedMaterial = b->sharedMaterial = shared;
    Tweens::Fade(*a, 0, 0.5f);
    Tweens::MaterialFloat(*b, "_Size", 4, 0.5f);
    world.Run(0.25f);
    // Halfway through the 0.5 s fade the bounds are loose, so the check does not depend on the
    // exact easing curve.
    EXPECT_GT(a->sharedMaterial->alpha(), 0.05f);
    EXPECT_LT(a->sharedMaterial->alpha(), 0.95f);
    world.Run(0.3f);
    EXPECT_FLOAT_EQ(a->sharedMaterial->alpha(), 0);
    EXPECT_FLOAT_EQ(b->sharedMaterial->GetFloat("_Size"), 4);
    // Both renderers started on this material, so its unchanged colour and missing float show that
    // each tween worked on a copy.
    EXPECT_EQ(shared->color, Color::Red());
    EXPECT_FALSE(shared->HasFloat("_Size"));

    // A shared tint reaches every renderer still using the material.
    auto other = std::make_shared<Material>(Color::White());
    auto* c = world.CreateObject("c").AddComponent<MeshRenderer>();
    c->sharedMaterial = other;
    Tweens::Tint(world, other, Color::Blue(), 0.2f);
    world.Run(0.3f);
    EXPECT_EQ(c->sharedMaterial->color, Color::Blue());
}

TEST(RenderTweens, FieldOfViewZoomsAndStopsWithTheCamera) {
    World world;
    auto* cam = world.CreateObject("Main Camera").AddComponent<Camera>();
    Tweens::FieldOfView(*cam, 40, 1);
    world.Run(1.05f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);

    auto* r = world.CreateObject("fading").AddComponent<MeshRenderer>();
    Tweens::FieldOfView(*cam, 70, 1);
    Tweens::Fade(*r, 0, 1);
    world.Run(0.3f);
    world.Destroy(cam->sceneObject());
    world.Destroy(r->sceneObject());
    // Capture starts with 0.7 s of both tweens left, and the 1 s run outlasts that.
    LogCapture log;
    world.Run(1);  // the tweens end quietly with their targets
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}
