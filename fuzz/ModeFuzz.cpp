// A shipped mode played by its bot from a fuzzed scene: the race, the lipstick runner or the deck
// arena, with fields and bindings changed, is loaded, its pilots take the controls as in an
// autoplayed run, and it plays for a few hundred frames. Refused with one message, or played,
// never a crash, a hang or a leak. Seeded with the shipped scenes whole (scripts/fuzz raises the
// input limit for this target).
#include "FuzzSupport.h"
#include "platform/core/World.h"
#include "platform/data/GameMode.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"

using namespace platform;

namespace {
// Four seconds of a mode: the race is under way, the runner past its first gates, the arena's
// carriers have picked up wood.
constexpr int kFrames = 240;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::UseShippedAssets();
    World world(ProjectSettings::Global());
    world.screen = {540, 960};
    world.random.SetSeed(1);
    world.Module<Input>();
    const std::size_t before = world.objectCount();
    if (!world.Module<SceneLoader>().LoadSceneText(fuzz::Text(data, size), "fuzz.json")) {
        if (world.objectCount() != before) std::abort();  // a refused scene left objects behind
        return 0;
    }
    // The scene's mode and its bot, as --autoplay engages them; the mode is asked what it
    // decided after every frame, as the headless run asks it, and follows the scene's own loads.
    PlayedMode mode(world);
    mode.Follow();
    if (mode) mode->Autoplay(world);
    for (int frame = 0; frame < kFrames; ++frame) {
        world.Tick(1.0f / 60.0f);
        mode.Follow();
        if (!mode) continue;
        mode->Frame(world);
        (void)mode->Stuck(world);
        (void)mode->Ended(world);
        (void)mode->TimeLimit(world);
    }
    if (mode) (void)mode->Summary(world, false).dump();
    return 0;
}
