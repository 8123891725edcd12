#include "app/ModeReplay.h"

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

using namespace platform;

namespace crowdrace {

ModeReplay::ModeReplay(World& world) : world_(world), run_(world) {}

bool ModeReplay::PlayOne(ReplayRound& out) {
    out = {};
    auto& scenes = world_.Module<SceneLoader>();
    // A fresh level has fresh pilots: the bot takes them again each round.
    if (!run_.Follow(world_, false)) run_.enteredAt = world_.time.unscaledTime;
    GameMode* mode = run_.mode.get();
    if (!mode) {
        Log::Error("mode replay: the scene has no game mode to play");
        return false;
    }
    if (!mode->Autoplay(world_)) {
        Log::Error("mode replay: the bot cannot start the {}", mode->name());
        return false;
    }
    out.frames += PlayFrames(world_, FramesFor(3600), [&] { return run_.AfterFrame(world_, true); });
    // A scene loaded during the round brought its own mode.
    mode = run_.mode.get();
    if (!mode) {
        Log::Error("mode replay: the round left for a scene with no game mode");
        return false;
    }
    out.decided = mode->decided();
    if (!out.decided) {
        Log::Error("mode replay: the {} has no result{}", mode->name(),
                   run_.stopped.empty() ? "" : ": " + run_.stopped);
        return false;
    }
    const std::uint64_t loads = scenes.scenesLoaded();
    if (!mode->Replay(world_)) {
        Log::Error("mode replay: the {}'s result shows no button to play again", mode->name());
        return false;
    }
    out.frames += PlayFrames(world_, FramesFor(10), [&] { return scenes.scenesLoaded() == loads; });
    if (scenes.scenesLoaded() == loads) {
        Log::Error("mode replay: the level did not come back within 10 s of the replay button");
        return false;
    }
    // The level's loading routines finish and its menus come up.
    out.frames += PlayFrames(world_, FramesFor(0.5));
    // Headless, the sound module records every cue it would have played; a long session has no
    // use for the last round's.
    if (auto* audio = world_.FindModule<Audio>()) audio->ClearRecord();
    out.objects = world_.objectCount();
    return true;
}

}  // namespace crowdrace
