/*
 * Plays one round of whatever mode the scene has through PlayRound, leaving by the PlayOn button,
 * and records its outcome; a separate helper reads the process's memory.
 */
#include "app/RaceSession.h"

#include "app/HeadlessRun.h"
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
    const int index = scenes.activeSceneBuildIndex();
    const auto& order = world_.project.buildScenes;
    // A scene outside the build list has no usable index and goes by its own name.
    out.level = index >= 0 && index < static_cast<int>(order.size()) ? order[index]
                                                                     : world_.SceneName(world_.activeScene());
    if (const GameMode* mode = run_.mode.get()) out.mode = mode->name();
    // The new scene's first frames: its menus are set up and up.
    const RoundEnd goOn{&GameMode::PlayOn, "go on", 2};
    // The outcome is read in this callback, before the button is pressed, because the next scene
    // may bring another mode.
    return PlayRound(world_, run_, entered, goOn, "session: " + out.level, out.frames, [&](GameMode& mode) {
        out.decided = mode.decided();
        out.result = mode.Summary(world_, true);
        out.line = mode.SummaryLine(world_);
    });
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    // The second figure in statm is the resident size in pages, hence the multiplication.
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace crowdrace
