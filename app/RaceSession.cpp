#include "app/RaceSession.h"

#include "app/HeadlessRun.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

#include <unistd.h>
#include <fstream>

using namespace platform;

namespace crowdrace {

RaceSession::RaceSession(World& world) : world_(world), run_(world) {}

bool RaceSession::PlayOne(RaceOutcome& out) {
    out = {};
    auto& scenes = world_.Module<SceneLoader>();
    const bool entered = run_.Follow(world_, false);
    GameMode* mode = run_.mode.get();
    const int index = scenes.activeSceneBuildIndex();
    const auto& order = world_.project.buildScenes;
    out.level = index >= 0 && index < static_cast<int>(order.size()) ? order[index]
                                                                     : world_.SceneName(world_.activeScene());
    if (!mode) {
        Log::Error("session: {}: the scene has no game mode to play", out.level);
        return false;
    }
    out.mode = mode->name();
    if (!entered) run_.enteredAt = world_.time.unscaledTime;
    if (!mode->Autoplay(world_)) {
        Log::Error("session: {}: the bot cannot start the {}", out.level, out.mode);
        return false;
    }
    out.frames += PlayFrames(world_, FramesFor(3600), [&] { return run_.AfterFrame(world_, true); });
    // A scene loaded during the round brought its own mode.
    mode = run_.mode.get();
    if (!mode) {
        Log::Error("session: {}: the round left for a scene with no game mode", out.level);
        return false;
    }
    out.decided = mode->decided();
    out.result = mode->Summary(world_, true);
    out.line = mode->SummaryLine(world_);
    if (!out.decided) {
        Log::Error("session: {}: the {} has no result{}", out.level, out.mode,
                   run_.stopped.empty() ? "" : ": " + run_.stopped);
        return false;
    }
    const std::uint64_t loads = scenes.scenesLoaded();
    if (!mode->PlayOn(world_)) {
        Log::Error("session: {}: the {}'s result shows no button to go on", out.level, out.mode);
        return false;
    }
    out.frames += PlayFrames(world_, FramesFor(10), [&] { return scenes.scenesLoaded() == loads; });
    if (scenes.scenesLoaded() == loads) {
        Log::Error("session: {}: the next scene did not load", out.level);
        return false;
    }
    // The new scene's first frames: its menus are set up and up.
    out.frames += PlayFrames(world_, 2);
    // Headless, the sound module records every cue it would have played; a session has no use
    // for the last round's, and keeping them would grow without end.
    if (auto* audio = world_.FindModule<Audio>()) audio->ClearRecord();
    return true;
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace crowdrace
