#pragma once
// The race's own controls: the pause button of the in-game screen (the race freezes; resume, or
// go back to the level's main menu) and "Play again" on the result screen (the level again from
// its start line, straight into the race).

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <vector>

namespace Tovrin::Game {

class RaceMenu : public platform::Component {
public:
    /// Shown while the race is paused (Resume and Menu buttons).
    platform::Ref<platform::SceneObject> pausePanel;
    /// The pause button, hidden while paused.
    platform::Ref<platform::SceneObject> pauseButton;
    /// Hidden while paused and shown again on resume if they were shown; the race's own stick (the
    /// controller's joystick) is hidden with them.
    std::vector<platform::Ref<platform::SceneObject>> hideWhilePaused;
    /// Where Menu goes in a mode without the race's screens: this scene of the build order.
    int menuBuildIndex = 0;

    /// Freezes the race: scaled time stops, so the countdown, both crowds and every tween wait.
    void Pause();
    /// The race goes on where it stopped.
    void Resume();
    /// Leaves the paused race for the level's main menu (the level loads again, untouched).
    void BackToMenu();
    /// Plays the level again from its start, without the main menu.
    void Restart();

    bool paused() const { return isPaused; }

    void OnDestroyed() override;

private:
    platform::Routine ReloadLevel(bool startAtOnce);
    void ShowPaused(bool on);

    std::vector<platform::Ref<platform::SceneObject>> hidden;
    bool isPaused = false;
    bool reloading = false;
};

}  // namespace Tovrin::Game
