/*
 * Each frame, measures the held pointer's offset from its press point and deactivates the object
 * once that is long enough.
 */
#include "controllers/FirstDragHint.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

using namespace platform;
using Tovrin::FirstDragHint;

PLATFORM_COMPONENT(FirstDragHint) { type.Field("minPixels", &FirstDragHint::minPixels); }

void FirstDragHint::OnFrame() {
    const Input& input = world().Module<Input>();
    if (!input.GetPointerHeld()) return;
    const Vector2 d = input.pointerPosition() - input.pointerDownPosition();
    // Compares squares: an offset of (12, 16) gives 400, which just meets 20 squared.
    if (d.x * d.x + d.y * d.y >= minPixels * minPixels) sceneObject().SetActive(false);
}
