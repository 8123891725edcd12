/*
 * Works out the build index that follows the active scene, starts the UI's load for it and keeps
 * the load's handle to ignore presses meanwhile.
 */
#include "game/NextLevelControl.h"

#include "game/GameUIController.h"
#include "platform/core/Missing.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

#include <algorithm>

using namespace platform;
using Tovrin::Game::NextLevelControl;

PLATFORM_COMPONENT(NextLevelControl) {
    type.Field("levelCount", &NextLevelControl::levelCount);
    type.Method("Go", &NextLevelControl::Go);
}

void NextLevelControl::Go() {
    if (load && !load->isDone()) return;
    auto ui = GameUIController::Instance();
    if (!Present(*this, ui, "GameUIController")) return;
    auto& scenes = world().Module<SceneLoader>();
    // Never more than the build order holds: levelCount 5 with 3 scenes gives 3.
    const int count = levelCount > 0 ? std::min(levelCount, scenes.sceneCount()) : scenes.sceneCount();
    if (count == 0) {
        Log::Error("{}: the build order holds no scene", DebugName());
        return;
    }
    // With count 3, index 1 leads to 2; index 2, or a scene beyond the race levels, leads to 0.
    const int next = scenes.activeSceneBuildIndex() + 1 < count ? scenes.activeSceneBuildIndex() + 1 : 0;
    ui->StartRoutine(ui->LoadScene(next), "LoadScene");
    load = ui->lastLoad();
    // The loader has said what is wrong with the file; say what it means for the player.
    if (load && load->isDone() && !load->succeeded())
        Log::Error("{}: the next level (build index {}) cannot be loaded; the result screen stays",
                   DebugName(), next);
}
