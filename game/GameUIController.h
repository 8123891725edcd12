#pragma once
// The game's screens: the main menu before a race, the in-game menu during it and the result menu
// with both scores and the win or loss decorations; also the screen-wide colour transition, the
// stepwise blur of the result mask and the loading of whole scenes.

#include "game/GameStatu.h"
#include "kit/Singleton.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;
class Text;
class SceneLoad;
class Texture;
}  // namespace platform

namespace Tovrin::Game {

class GameLogicController;

enum class TURN_STATU {
    Waiting = 0,
    PreDrop = 1,
    MovePlatform = 2,
    Dropping = 3,
    DropFail = 4,
    DropSuccess = 5
};

/// Callbacks of the UI's events take nothing and return nothing.
using UIStatuHandler = platform::Event<>;

class GameUIController : public Tovrin::Standard::Singleton<GameUIController> {
public:
    /// Full-screen image whose material float "_Size" is the blur strength.
    platform::Ref<platform::SceneObject> blurMask;
    /// Full-screen cover of the colour transition.
    platform::Ref<platform::Image> transMask;
    platform::Ref<platform::SceneObject> mainMenu;
    platform::Ref<platform::SceneObject> gameMenu;
    platform::Ref<platform::SceneObject> accountMenu;
    /// The current level's tip picture.
    platform::Ref<platform::Image> levelBoard;
    std::vector<platform::Ref<platform::SceneObject>> success;
    std::vector<platform::Ref<platform::SceneObject>> fail;
    /// Start the race at start-up instead of waiting on the main menu.
    bool isAutoStart = false;
    platform::Ref<platform::Text> playerScore;
    platform::Ref<platform::Text> AIScore;
    platform::Ref<platform::Text> accountPScore;
    platform::Ref<platform::Text> accountAIScore;
    std::string nextSceneName;
    /// The main menu's level name, which each level arriving as a scene replaces.
    platform::Ref<platform::Text> levelName;

    UIStatuHandler OnScaleStoped;
    /// One-shot: the transition's colour covers the screen (emptied after each raise).
    UIStatuHandler OnTransitionFilled;
    /// One-shot: the transition has faded out and its cover is hidden (emptied after each raise).
    UIStatuHandler OnTransitionComplete;

    /// Leaves the main menu and starts the race.
    void StartGame();
    /// Back to the main menu with the blur cleared.
    void InitGame();
    /// Shows the level's tip picture.
    void InitData(std::shared_ptr<platform::Texture> tipboard);
    /// Shows the name and tip picture of the level under the "LevelParameter" object, where it
    /// names them.
    void InitLevel();
    /// The win screen.
    void InitAccount();
    /// The loss screen.
    void InitAccountFail();
    void AccountGame() { statu_ = GAME_STATU::Account; }
    void ResetGame() { statu_ = GAME_STATU::Reset; }
    void AdjustCamera() {}
    /// Moves the blur strength to `tar` in ten steps of duration / 10 seconds. [duration >= 0]
    platform::Routine IE_BlurMaskFade(float tar, float duration);
    /// Covers the screen with `color` over `duration`, holds it `delay`, then uncovers it over
    /// `duration`; the colour's alpha is not used.
    void MakeTransitionWithColor(platform::Color color, float duration, float delay);
    /// Loads the scene of `buildID` asynchronously, then re-initialises the controller and the UI.
    platform::Routine LoadScene(int buildID);
    /// Reloads the active scene through LoadScene.
    void ReLoadSelf();
    /// Loads the next scene of the build order at once, wrapping to the first.
    void LoadNextLevel();
    /// Loads the scene with build index `index` at once (an index outside the order is logged).
    void LoadLevelByIndex(int index);

    void OnStart() override;

    GAME_STATU statu() const { return statu_; }
    /// The handle of the last load LoadScene started (empty before the first).
    std::shared_ptr<const platform::SceneLoad> lastLoad() const { return async; }

private:
    void ShowResult(bool won);

    GAME_STATU statu_ = GAME_STATU::Ready;
    TURN_STATU tstatu = TURN_STATU::Waiting;
    platform::Ref<GameLogicController> logicCtrl;
    float srch = 1920;
    float srcw = 1080;
    int checkCount = 0;
    std::shared_ptr<const platform::SceneLoad> async;
};

}  // namespace Tovrin::Game
