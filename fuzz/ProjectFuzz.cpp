// Arbitrary bytes as the project settings file: refused with one message and the settings left
// exactly as they were, or read into settings a world can start from.
#include "FuzzSupport.h"
#include "platform/core/World.h"

using namespace platform;

namespace {
bool Same(const ProjectSettings& a, const ProjectSettings& b) {
    return a.tags == b.tags && a.layers == b.layers && a.collisionMask == b.collisionMask &&
           a.buildScenes == b.buildScenes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::UseShippedAssets();
    ProjectSettings settings = ProjectSettings::Global();
    const ProjectSettings before = settings;
    if (!ReadProjectSettings(fuzz::Text(data, size), "project.json", settings)) {
        if (!Same(settings, before)) std::abort();  // a refused file changed the settings
        return 0;
    }
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            if (settings.LayersCollide(a, b) != settings.LayersCollide(b, a)) std::abort();  // kept symmetric
    World world(settings);
    world.Tick(1.0f / 60.0f);
    return 0;
}
