#pragma once
// Runs one race from its start to its result: starts it when the UI asks, ends it when the
// countdown runs out, stops both teams, compares the two car totals 1.5 s later (the player wins
// only with a strictly higher total) and announces the result through its events.

#include "game/GameStatu.h"
#include "kit/Singleton.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

#include <memory>
#include <vector>

class Timer;
class PlayerSignController;
class CollectorArea;
class TextureSet;
namespace platform {
class Animator;
class ObjectTemplate;
class Transform;
}  // namespace platform
namespace Tovrin::Tool {
class EasyLock;
}
namespace Tovrin::Group {
class GroupManager;
}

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
    // More editor slots and scratch values nothing reads: the intro and outro players, the hold
    // gesture, the guide path, the tip animation, the camera's lock and the pointer's cached rays.
    platform::Ref<platform::SceneObject> startDirector;
    platform::Ref<platform::SceneObject> endDirector;
    float holdTimer = 0;
    bool isHolding = false;
    std::vector<platform::Ref<platform::Transform>> path;
    std::vector<platform::Vector2> pathPoint;
    int total = 0;
    platform::Vector3 offset{0};
    platform::Ref<platform::Animator> tipAnim;
    /// The main camera's transform lock.
    platform::Ref<Tovrin::Tool::EasyLock> cameraLock;
    platform::Vector3 mouseOrigin{0};
    platform::Vector3 mouseDirect{0};
    platform::Vector3 mouseCache{0};
    platform::Vector3 directCache{0};
    platform::Ref<Tovrin::Group::GroupManager> groupMgr;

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

    // Utilities beside the race, open to callers, controls and animation events.
    /// Empties the formation row by row at the end of a run (each lipstick turns 240° about z
    /// and joins the controller, 0.1 s apart; 0.75 s between rows), then declares the win.
    platform::Routine LipstickUsed(platform::Ref<Tovrin::Group::GroupManager> groupMgr);
    /// Segment AB against segment CD: 1 when they cross (ends included), -1 when only the lines
    /// cross (both write the crossing into `intersection`), 0 for parallel or degenerate ones.
    int GetIntersection(platform::Vector2 a, platform::Vector2 b, platform::Vector2 c, platform::Vector2 d,
                        platform::Vector2& intersection);
    /// Turns `curDirect` by `angle` degrees clockwise, sine and cosine rounded to whole numbers
    /// (true rotations for multiples of 90° only).
    platform::Vector2 RotateVector2ByAngle(float angle, platform::Vector2 curDirect);
    /// The world point under the pointer (depth 0 in front of the main camera).
    platform::Vector3 GetMouseInScene();
    /// Arms a fade of the game's time scale to `value` over `duration` seconds; a duration of 0
    /// freezes the game at once.
    void FadeTimeScale(float value, float duration);
    /// Advances an armed fade by this frame's scaled time (call once a frame).
    void TimeScaleFade();
    /// A copy of `effect` under `pos` (local `offset` and `scale`), gone after `delay` seconds.
    void ActiveEffect(platform::Transform& pos, const std::shared_ptr<platform::ObjectTemplate>& effect,
                      float delay, platform::Vector3 offset, platform::Vector3 scale);
    /// A copy of `effect` at the world point `pos` + `offset`, gone after `delay` seconds.
    void ActiveEffect(platform::Vector3 pos, const std::shared_ptr<platform::ObjectTemplate>& effect,
                      float delay, platform::Vector3 offset, platform::Vector3 scale);
    bool isTimeFading() const { return isTimeFade; }

    GAME_STATU statu() const { return statu_; }
    /// The race has started and not yet ended: what the rival and the pilot wait for. (After a
    /// won race the state stays Running, so the state alone cannot say it.)
    bool isRaceLive() const { return statu_ == GAME_STATU::Running && !raceEnding; }
    /// A level is loading over the race: nothing of it runs on, and the countdown stops, until
    /// the next race starts.
    void AbandonRace();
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
    // The time-scale fade.
    float originScale = 1;
    float targetScale = -1;
    float duration = -1;
    bool isTimeFade = false;
    float fadeTimer = 0;
};

}  // namespace Tovrin::Game
