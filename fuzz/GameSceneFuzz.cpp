// Arbitrary bytes as a level scene with the game's own components (the race frame, leaders,
// crowds, pads, cars, goods, trees, animators): refused with one message, or built and run for a
// few frames, never a crash, a hang or a half-built world.
#include "FuzzSupport.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::UseShippedAssets();
    World world(ProjectSettings::Global());
    const std::size_t before = world.objectCount();
    const bool built = world.Module<SceneLoader>().LoadSceneText(fuzz::Text(data, size), "fuzz.json");
    if (!built && world.objectCount() != before) std::abort();  // a refused scene left objects behind
    for (int frame = 0; frame < 3; ++frame) world.Tick(1.0f / 60.0f);
    return 0;
}
