#pragma once
// The component on a level's root that names the level's actors for the logic controller and
// says how the level is disposed of when the next one replaces it.

#include "platform/core/Component.h"

#include <memory>
#include <string>
#include <vector>

class Timer;
class PlayerSignController;
class CollectorArea;
namespace platform {
class Animator;
class Texture;
}  // namespace platform

namespace Tovrin::Game {

enum class QuitType { CompleteDestory = 0, SelfDestory = 1, CompleteSave = 2, DestoryAll = 3 };

class LevelParameter : public platform::Component {
public:
    std::vector<platform::Ref<platform::SceneObject>> cheerUpItem;
    /// Carried for the editor: the controller keeps its own timer.
    platform::Ref<Timer> timer;
    std::vector<platform::Ref<platform::Animator>> doorList;
    platform::Ref<PlayerSignController> player;
    platform::Ref<CollectorArea> playerCar;
    platform::Ref<platform::SceneObject> joystick;
    platform::Ref<PlayerSignController> AIplayer;
    platform::Ref<CollectorArea> AICar;
    QuitType quitType = QuitType::SelfDestory;

    // The level's own face on the race frame, carried over to the surviving menus and countdown
    // when the level arrives as a whole scene (the frame that comes with it removes itself).
    /// The level's name on the main menu; empty keeps what the menu shows.
    std::string levelName;
    /// The level's tip picture on the main menu; none keeps what the board shows.
    std::shared_ptr<platform::Texture> tipboard;
    /// Seconds of the level's countdown. [>= 1; 0 keeps the countdown's own length]
    int totalSecond = 0;

    /// Called when the level is kept in the scene after the next one arrives; the base does nothing.
    virtual void SelfDestory() {}
};

}  // namespace Tovrin::Game
