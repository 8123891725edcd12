// Arbitrary bytes as an animator controller: refused with one message, or run by an animator
// for a few frames (transitions, events, zero-length states).
#include "FuzzSupport.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::UseShippedAssets();
    auto controller = AnimatorController::Parse(fuzz::Text(data, size), "fuzz.json");
    if (!controller) return 0;
    World world(ProjectSettings::Global());
    auto* animator = world.CreateObject("Stickman").AddComponent<Animator>();
    animator->SetController(controller);
    for (int frame = 0; frame < 5; ++frame) world.Tick(1.0f / 60.0f);
    return 0;
}
