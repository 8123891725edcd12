/*
 * Shows or hides the hint each frame from the stick's state and one flag held by the world, which
 * all hints in that world share and which is never lowered here.
 */
#include "crowd/DragHint.h"

#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/OnScreenStick.h"

using namespace platform;

PLATFORM_COMPONENT(DragHint) {
    type.Field("stick", &DragHint::stick);
    type.Field("hint", &DragHint::hint);
}

namespace {
// What the world remembers across levels: each level brings its own hint.
struct DragHintMemory : WorldModule {
    explicit DragHintMemory(World&) {}
    bool used = false;
};
}  // namespace

void DragHint::OnFrame() {
    if (!Present(*this, stick, "stick") || !Present(*this, hint, "hint")) return;
    auto& memory = world().Module<DragHintMemory>();
    // A press alone has no direction and leaves the hint up; the stick must actually move.
    if (stick->isPressed() && math::Magnitude(Vector3(stick->Direction(), 0)) > 0) memory.used = true;
    const bool show = !memory.used && stick->sceneObject().activeInHierarchy();
    if (hint->activeSelf() != show) hint->SetActive(show);
}
