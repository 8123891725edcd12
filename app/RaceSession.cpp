/*
 * Plays a level through its own buttons and reports the result, then measures the process's memory
 * for long runs. The constructor subscribes to the controller's success and failure events, which
 * both set decided_; PlayOne clears that flag, clicks Start and ticks frames until it is set. Each
 * later step depends on the one before, so a failing step returns at once, with the level and the
 * frames played so far left in the outcome.
 */
#include "app/RaceSession.h"

#include "app/HeadlessRun.h"
#include "crowd/CollectorArea.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/ui/Button.h"

#include <unistd.h>
#include <fstream>

using namespace platform;
using Tovrin::Game::GameLogicController;
using Tovrin::Game::GameUIController;

namespace crowdrace {

namespace {

// The shown button that calls `method`: what a player's tap would reach.
Button* ShownButton(World& world, const std::string& method) {
    // Several buttons may call the same method on different screens, so hidden and disabled ones
    // are passed over and the first usable one is taken.
    for (Button* b : world.FindObjectsOfType<Button>())
        if (b->method == method && b->interactable && b->sceneObject().activeInHierarchy()) return b;
    return nullptr;
}

}  // namespace

RaceSession::RaceSession(World& world) : world_(world) {
    // The controller survives every level, so one subscription covers the session.
    if (auto logic = GameLogicController::Instance()) {
        logic->OnGameSuccess.Subscribe(this, [this] { decided_ = true; });
        logic->OnGameFail.Subscribe(this, [this] { decided_ = true; });
    }
}

bool RaceSession::PlayOne(RaceOutcome& out) {
    out = {};
    auto& scenes = world_.Module<SceneLoader>();
    const int index = scenes.activeSceneBuildIndex();
    const auto& order = world_.project.buildScenes;
    // An index outside the build list still gets a readable name, such as "scene -1".
    out.level = index >= 0 && index < static_cast<int>(order.size()) ? order[index]
                                                                     : "scene " + std::to_string(index);
    auto logic = GameLogicController::Instance();
    auto ui = GameUIController::Instance();
    if (!logic || !ui) {
        Log::Error("race session: {}: no GameLogicController or GameUIController", out.level);
        return false;
    }
    StickPilot::EngageAll(world_);
    Button* start = ShownButton(world_, "StartGame");
    if (!start) {
        Log::Error("race session: {}: no Start button on the screen", out.level);
        return false;
    }
    // Cleared before the click, so a result raised during the click itself is not lost.
    decided_ = false;
    start->Click();
    out.frames += PlayFrames(world_, FramesFor(300), [this] { return !decided_; });
    out.decided = decided_;
    // Read before the check for a timeout, so an undecided race still reports its totals.
    out.playerTotal = logic->playerCar ? logic->playerCar->total : 0;
    out.rivalTotal = logic->AICar ? logic->AICar->total : 0;
    if (!decided_) {
        Log::Error("race session: {}: no result after 300 s", out.level);
        return false;
    }
    out.frames += PlayFrames(world_, FramesFor(1.5));
    Button* next = ShownButton(world_, "Go");
    if (!next) {
        Log::Error("race session: {}: no Next level button on the result screen", out.level);
        return false;
    }
    next->Click();
    auto load = ui->lastLoad();
    // Without a load this stops after one frame. A finished load may still have failed, hence the
    // separate check of succeeded().
    out.frames += PlayFrames(world_, FramesFor(10), [&load] { return load && !load->isDone(); });
    if (!load || !load->succeeded()) {
        Log::Error("race session: {}: the next level did not load", out.level);
        return false;
    }
    out.frames += PlayFrames(world_, 1);  // the new level's first frame: its menus are up
    // Headless, the sound module records every cue it would have played; a session of races
    // has no use for the last race's, and keeping them would grow without end.
    if (auto* audio = world_.FindModule<Audio>()) audio->ClearRecord();
    return true;
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    // The second field is the resident size in pages; the first is read only to get past it.
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace crowdrace
