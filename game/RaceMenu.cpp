#include "game/RaceMenu.h"

#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

using namespace platform;
using Tovrin::Game::RaceMenu;

PLATFORM_COMPONENT(RaceMenu) {
    type.Field("pausePanel", &RaceMenu::pausePanel);
    type.Field("pauseButton", &RaceMenu::pauseButton);
    type.Field("hideWhilePaused", &RaceMenu::hideWhilePaused);
    type.Field("menuBuildIndex", &RaceMenu::menuBuildIndex);
    type.Method("Pause", &RaceMenu::Pause);
    type.Method("Resume", &RaceMenu::Resume);
    type.Method("BackToMenu", &RaceMenu::BackToMenu);
    type.Method("Restart", &RaceMenu::Restart);
}

void RaceMenu::ShowPaused(bool on) {
    isPaused = on;
    if (Present(*this, pausePanel, "pausePanel")) pausePanel->SetActive(on);
    if (pauseButton) pauseButton->SetActive(!on);
    if (on) {
        // The stick of the level now in play, wherever the list came from: the screens outlive
        // the level they were loaded with.
        std::vector<Ref<SceneObject>> hide = hideWhilePaused;
        if (auto logic = GameLogicController::Instance()) hide.push_back(logic->joystick);
        for (auto& o : hide)
            if (o && o->activeSelf()) {
                o->SetActive(false);
                hidden.push_back(o);
            }
    } else {
        for (auto& o : hidden)
            if (o) o->SetActive(true);
        hidden.clear();
    }
}

void RaceMenu::Pause() {
    if (isPaused || reloading) return;
    world().time.timeScale = 0;
    ShowPaused(true);
}

void RaceMenu::Resume() {
    // Without a pause of its own to end, this leaves the time scale alone.
    if (!isPaused) return;
    world().time.timeScale = 1;
    ShowPaused(false);
}

void RaceMenu::BackToMenu() {
    if (reloading) return;
    StartRoutine(ReloadLevel(false), "ReloadLevel");
}

void RaceMenu::Restart() {
    if (reloading) return;
    StartRoutine(ReloadLevel(true), "ReloadLevel");
}

void RaceMenu::OnDestroyed() {
    // A paused race must not leave the world frozen behind it.
    if (isPaused) world().time.timeScale = 1;
}

Routine RaceMenu::ReloadLevel(bool startAtOnce) {
    auto ui = GameUIController::Instance();
    if (!ui) {
        // A mode without the race's screens: its menu is a scene of its own.
        world().time.timeScale = 1;
        ShowPaused(false);
        if (!startAtOnce) {
            world().Module<SceneLoader>().LoadScene(menuBuildIndex);
        } else {
            world().Module<SceneLoader>().LoadScene(world().Module<SceneLoader>().activeSceneBuildIndex());
        }
        co_return;
    }
    reloading = true;
    world().time.timeScale = 1;
    ShowPaused(false);
    // The UI's own load hands the fresh level's actors, name and countdown to the controller and
    // brings the main menu back.
    co_await ui->LoadScene(world().Module<SceneLoader>().activeSceneBuildIndex());
    reloading = false;
    if (startAtOnce && ui) ui->StartGame();
}
