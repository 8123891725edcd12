// Feeds arbitrary bytes to the scene loader as a scene file: it must refuse or build, never
// crash, leak into the world half a scene, or hang. The test component types give it every kind
// of field to aim at; the test assets folder gives it templates, data assets and pictures.

#include "TestTypes.h"
#include "platform/core/Log.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Log::SetConsoleEnabled(false);
        Resources::SetRoot(FixtureRoot());
        return LoadGlobalProjectSettings();
    }();
    if (!ready) std::abort();
    World world;
    auto& loader = world.Module<SceneLoader>();
    const std::size_t before = world.objectCount();
    const bool built =
        loader.LoadSceneText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    if (!built && world.objectCount() != before) std::abort();  // a refused scene left objects behind
    world.Tick(1.0f / 60.0f);
    return 0;
}
