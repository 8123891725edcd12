#pragma once
// Runs one race from its start to its result: starts it when the UI asks, ends it when the
// countdown runs out, stops both teams, compares the two car totals 1.5 s later (the player wins
// only with a strictly higher total) and announces the result through its events.

#include "game/GameStatu.h"
#include "game/Singleton.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

#include <memory>
#include <vector>

class Timer;
class PlayerSignController;
class CollectorArea;
class TextureSet;
namespace platform {
class Animator;
class ObjectTemplate;
}  // namespace platform

namespace Tovrin::Game {

class LevelParameter;

/// Callbacks of the controller's events take nothing and return nothing.
using GameStatuHandler = platform::Event<>;

class GameLogicController : public Tovrin::Standard::Singleton<GameLogicController> {
public:
    // Level actors (all but timer are replaced by InitData).
    std::vector<platform::Ref<platform::SceneObject>> cheerUpItems;
    platform::Ref<Timer> timer;
    std::vector<platform::Ref<platform::Animator>> doorList;
    platform::Ref<PlayerSignController> player;
    platform::Ref<CollectorArea> playerCar;
    platform::Ref<platform::SceneObject> joystick;
    platform::Ref<PlayerSignController> AIplayer;
    platform::Ref<CollectorArea> AICar;

    // Editor slots nothing reads.
    std::shared_ptr<platform::ObjectTemplate> starEffect;
    platform::Vector3 starScale{1, 1, 1};
    std::shared_ptr<platform::ObjectTemplate> successEffect;
    platform::Vector3 sefkScale{1, 1, 1};
    bool isActiveInput = false;
    float holdTime = 0.5f;
    int levelIndex = 0;
    bool isShowTips = false;
    bool isGuideShow = true;
    bool isFirstInit = true;
    float lenLimit = 5;

    GameStatuHandler OnGameSuccessPre;
    GameStatuHandler OnGameSuccess;
    GameStatuHandler OnGameFail;
    GameStatuHandler OnGameRunning;
    GameStatuHandler OnGameRunningPause;
    GameStatuHandler OnGameShowTipsAnim;
    GameStatuHandler OnGameHideTipsAnim;

    /// Prepares a race (state PreRunning).
    void InitGame();
    /// Takes the actors of the level scene that has just loaded (the "LevelParameter" object).
    void InitData();
    /// Stores the main camera's five rays (centre, right, left, top, bottom edge middles).
    void InitViewportToWorld(const platform::Ray& center, const platform::Ray& rightCenter,
                             const platform::Ray& leftCenter, const platform::Ray& topCenter,
                             const platform::Ray& downCenter);
    /// Starts the race at the tween step of this frame (never inside the call).
    virtual void StartGame();
    /// Ends the race (the countdown's OnDoneCount).
    void CheckGameStatu();
    void GameSuccess();
    void GameOver();
    /// Moves to Account and frees the main camera from its parent.
    void CheckGameSuccess();
    /// The next GameOver declares a win.
    void GameStatuChange() { isSuccess = true; }
    void PassGuide() {}
    void ChangeScore(int value, const std::string& item) { (void)value, (void)item; }

    void OnStart() override;
    /// While the race runs: a countdown that is gone ends the race at once, one that is hidden or
    /// switched off is reported once, so no race waits for ever in silence.
    void OnFrame() override;

    GAME_STATU statu() const { return statu_; }
    /// The cheer-up list now in use (the level parameter's own once InitData has run).
    std::vector<platform::Ref<platform::SceneObject>>& CheerUpItems();
    std::vector<platform::Ref<platform::Animator>>& DoorList();
    const platform::Ray& originCenterRay() const { return originCenter; }

private:
    void RaceStart();
    void FinalComparison();

    GAME_STATU statu_ = GAME_STATU::Ready;
    int stage = 0;
    bool isSuccess = false;
    // CheckGameStatu ran for this race (the result is on its way).
    bool raceEnding = false;
    bool stalledTimerReported = false;
    float srch = 1920;
    float srcw = 1080;
    platform::Ray originCenter, originRightCenter, originleftCenter, originTopCenter, originDownCenter;
    std::shared_ptr<TextureSet> textureSet;
    // InitData makes the lists the level parameter's own (shared, not copied).
    platform::Ref<LevelParameter> sharedLists;
    // The timer CheckGameStatu is subscribed to, so a re-initialised race ends once.
    platform::Ref<Timer> subscribedTimer;
};

}  // namespace Tovrin::Game
