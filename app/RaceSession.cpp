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

RaceSession::RaceSession(World& world) : world_(world), mode_(world) {}

bool RaceSession::PlayOne(RaceOutcome& out) {
    out = {};
    auto& scenes = world_.Module<SceneLoader>();
    mode_.Follow();
    const int index = scenes.activeSceneBuildIndex();
    const auto& order = world_.project.buildScenes;
    out.level = index >= 0 && index < static_cast<int>(order.size()) ? order[index]
                                                                     : world_.SceneName(world_.activeScene());
    if (!mode_) {
        Log::Error("session: {}: the scene has no game mode to play", out.level);
        return false;
    }
    out.mode = mode_->name();
    if (!mode_->Autoplay(world_)) {
        Log::Error("session: {}: the bot cannot start the {}", out.level, out.mode);
        return false;
    }
    const double started = world_.time.unscaledTime;
    std::string stuck;
    bool late = false;
    out.frames += PlayFrames(world_, FramesFor(3600), [&] {
        mode_->Frame(world_);
        stuck = mode_->Stuck(world_);
        late = !mode_->decided() && world_.time.unscaledTime - started > mode_->TimeLimit(world_);
        return stuck.empty() && !late && !mode_->Ended(world_);
    });
    out.decided = mode_->decided();
    out.result = mode_->Summary(world_, true);
    out.line = mode_->SummaryLine(world_);
    if (!stuck.empty() || !out.decided) {
        Log::Error("session: {}: the {} has no result: {}", out.level, out.mode,
                   !stuck.empty()
                       ? stuck
                       : "none within its " + std::to_string(int(mode_->TimeLimit(world_))) + " s");
        return false;
    }
    const std::uint64_t loads = scenes.scenesLoaded();
    if (!mode_->PlayOn(world_)) {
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
