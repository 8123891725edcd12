/*
 * Runs a race from set-up to verdict. InitGame subscribes to the countdown, InitData takes over a
 * level's actors and lists, and StartGame defers to RaceStart, which sets everything going. When
 * the countdown ends, CheckGameStatu halts both teams, and after a pause FinalComparison weighs
 * the two cars' totals and calls GameSuccess or GameOver. statu_ holds the phase, while raceEnding
 * tells OnFrame to stop watching the timer even though statu_ may still say Running.
 */
#include "game/GameLogicController.h"

#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "formation/GroupManager.h"
#include "game/GameUIController.h"
#include "game/LevelParameter.h"
#include "game/Timer.h"
#include "game/data/TextureSet.h"
#include "kit/EasyLock.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/core/Missing.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/nav/NavAgent.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Text.h"
#include "platform/view/Camera.h"
#include "platform/view/RenderTweens.h"

using namespace platform;

PLATFORM_ENUM(Tovrin::Game::GAME_STATU, {"Ready", 0}, {"PreRunning", 1}, {"Running", 2}, {"PreAccount", 3},
              {"Account", 4}, {"PreReset", 5}, {"Reset", 6});

using namespace Tovrin::Game;

PLATFORM_COMPONENT(GameLogicController) {
    type.Field("cheerUpItems", &GameLogicController::cheerUpItems);
    type.Field("timer", &GameLogicController::timer);
    type.Field("doorList", &GameLogicController::doorList);
    type.Field("player", &GameLogicController::player);
    type.Field("playerCar", &GameLogicController::playerCar);
    type.Field("joystick", &GameLogicController::joystick);
    type.Field("AIplayer", &GameLogicController::AIplayer);
    type.Field("AICar", &GameLogicController::AICar);
    type.Field("starEffect", &GameLogicController::starEffect);
    type.Field("starScale", &GameLogicController::starScale);
    type.Field("successEffect", &GameLogicController::successEffect);
    type.Field("sefkScale", &GameLogicController::sefkScale);
    type.Field("isActiveInput", &GameLogicController::isActiveInput);
    type.Field("holdTime", &GameLogicController::holdTime);
    type.Field("levelIndex", &GameLogicController::levelIndex);
    type.Field("isShowTips", &GameLogicController::isShowTips);
    type.Field("isGuideShow", &GameLogicController::isGuideShow);
    type.Field("isFirstInit", &GameLogicController::isFirstInit);
    type.Field("lenLimit", &GameLogicController::lenLimit);
    type.Field("startDirector", &GameLogicController::startDirector);
    type.Field("endDirector", &GameLogicController::endDirector);
    type.Field("holdTimer", &GameLogicController::holdTimer);
    type.Field("isHolding", &GameLogicController::isHolding);
    type.Field("path", &GameLogicController::path);
    type.Field("pathPoint", &GameLogicController::pathPoint);
    type.Field("total", &GameLogicController::total);
    type.Field("offset", &GameLogicController::offset);
    type.Field("tipAnim", &GameLogicController::tipAnim);
    type.Field("cameraLock", &GameLogicController::cameraLock);
    type.Field("mouseOrigin", &GameLogicController::mouseOrigin);
    type.Field("mouseDirect", &GameLogicController::mouseDirect);
    type.Field("mouseCache", &GameLogicController::mouseCache);
    type.Field("directCache", &GameLogicController::directCache);
    type.Field("groupMgr", &GameLogicController::groupMgr);
    type.Method("TimeScaleFade", &GameLogicController::TimeScaleFade);
    type.Method("InitGame", &GameLogicController::InitGame);
    type.Method("InitData", &GameLogicController::InitData);
    type.Method("StartGame", &GameLogicController::StartGame);
    type.Method("CheckGameStatu", &GameLogicController::CheckGameStatu);
    type.Method("GameSuccess", &GameLogicController::GameSuccess);
    type.Method("GameOver", &GameLogicController::GameOver);
    type.Method("CheckGameSuccess", &GameLogicController::CheckGameSuccess);
    type.Method("GameStatuChange", &GameLogicController::GameStatuChange);
    type.Method("PassGuide", &GameLogicController::PassGuide);
    type.Event("OnGameSuccessPre", &GameLogicController::OnGameSuccessPre);
    type.Event("OnGameSuccess", &GameLogicController::OnGameSuccess);
    type.Raises("GameSuccess", "OnGameSuccess");
    type.Event("OnGameFail", &GameLogicController::OnGameFail);
    type.Event("OnGameRunning", &GameLogicController::OnGameRunning);
    type.Event("OnGameRunningPause", &GameLogicController::OnGameRunningPause);
    type.Event("OnGameShowTipsAnim", &GameLogicController::OnGameShowTipsAnim);
    type.Event("OnGameHideTipsAnim", &GameLogicController::OnGameHideTipsAnim);
}

// Hands out the adopted level's own list by reference, or the controller's list while no level is
// adopted. A change made through it, such as clear, therefore alters the level's data.
std::vector<Ref<SceneObject>>& GameLogicController::CheerUpItems() {
    return sharedLists ? sharedLists->cheerUpItem : cheerUpItems;
}

std::vector<Ref<Animator>>& GameLogicController::DoorList() {
    return sharedLists ? sharedLists->doorList : doorList;
}

void GameLogicController::OnStart() {
    srch = static_cast<float>(world().screen.height);
    srcw = static_cast<float>(world().screen.width);
    // An asset of another type casts to null, so textureSet stays empty and the warning below is
    // skipped.
    if (auto asset = Resources::Load("Data/FemaleConf2"))
        textureSet = std::dynamic_pointer_cast<TextureSet>(asset);
    if (textureSet && textureSet->texList.empty())
        Log::Warning("{}: Data/FemaleConf2: texList is empty; there are no skins to dress stickmen in",
                     DebugName());
    InitGame();
}

// Puts the controller back in its waiting state without starting anything.
void GameLogicController::InitGame() {
    isSuccess = false;
    statu_ = GAME_STATU::PreRunning;
    // Each race ends once: a controller initialised again against the same timer (a reload, the
    // next level) keeps its one subscription instead of stacking another.
    if (Present(*this, timer, "timer") && subscribedTimer != timer) {
        timer->OnDoneCount.Subscribe(this, &GameLogicController::CheckGameStatu);
        subscribedTimer = timer;
    }
    // The cheering items are hidden here so that GameSuccess can reveal them.
    for (auto& item : CheerUpItems())
        if (item) item->SetActive(false);
    stage = 0;
}

// Swaps in the actors, lists and race length of the level's LevelParameter. It finds the object by
// its exact name, and when that fails it returns before anything has been changed.
void GameLogicController::InitData() {
    SceneObject* found = world().Find("LevelParameter");
    LevelParameter* param = found ? found->GetComponent<LevelParameter>() : nullptr;
    if (!param) {
        // Without its parameter the level keeps the actors the controller already has.
        Log::Error("{}: the level has no \"LevelParameter\" object with a LevelParameter", DebugName());
        return;
    }
    // Both lists must be cleared before sharedLists points to the new parameter; done afterwards,
    // the clearing would empty the new level's lists.
    CheerUpItems().clear();
    // A totalSecond of 0 or less in the level keeps the length the timer already has.
    if (Present(*this, timer, "timer")) {
        // The surviving countdown takes the level's own length; the one that came with the
        // level's frame removed itself with it.
        if (param->totalSecond > 0) timer->totalSecond = param->totalSecond;
        timer->ResetCount();
        timer->Init();
    }
    DoorList().clear();
    sharedLists.Reset(param);
    player = param->player;
    AIplayer = param->AIplayer;
    playerCar = param->playerCar;
    joystick = param->joystick;
    AICar = param->AICar;
    auto ui = GameUIController::Instance();
    // The score texts are linked only when the UI and both cars exist, so one missing car leaves
    // the other unlinked too. Each car gets its text before InitText runs.
    if (Present(*this, ui, "GameUIController") && Present(*this, playerCar, "playerCar") &&
        Present(*this, AICar, "AICar")) {
        playerCar->linked_text = ui->playerScore;
        AICar->linked_text = ui->AIScore;
        playerCar->InitText();
        AICar->InitText();
    }
}

// All five parameters share one type, so swapped arguments would still compile: the order is
// centre, right, left, top, down.
void GameLogicController::InitViewportToWorld(const Ray& center, const Ray& rightCenter,
                                              const Ray& leftCenter, const Ray& topCenter,
                                              const Ray& downCenter) {
    originCenter = center;
    originRightCenter = rightCenter;
    originleftCenter = leftCenter;
    originTopCenter = topCenter;
    originDownCenter = downCenter;
}

// The race has not begun when this returns: statu_ changes only once the sequence completes and
// RaceStart runs.
void GameLogicController::StartGame() {
    // An empty sequence completes at the tween step, after the start-up of everything made with
    // this scene, so a UI that starts the race from its own start-up still comes after InitGame.
    Ref<GameLogicController> self(this);
    Tweens::Sequence(world()).LinkTo(*this).OnComplete([self] {
        // The callback runs later, so it checks that the controller still exists.
        if (self) self->RaceStart();
    });
}

// Opens the race. Clearing the two flags first lets OnFrame watch the timer again and allows one
// new warning for this race.
void GameLogicController::RaceStart() {
    raceEnding = false;
    stalledTimerReported = false;
    if (Present(*this, timer, "timer")) {
        // The timer's object is shown before the count starts, because a hidden countdown does not
        // run.
        timer->sceneObject().SetActive(true);
        timer->StartCount();
    }
    if (Present(*this, joystick, "joystick")) joystick->SetActive(true);
    for (auto& door : DoorList())
        if (door) door->SetEnabled(true);
    // The state is set before OnGameRunning is raised, so a listener that asks for it already
    // finds Running.
    statu_ = GAME_STATU::Running;
    world().Module<Audio>().Play("start");
    OnGameRunning.Raise();
}

// Drops a race without a verdict. Setting raceEnding matters because statu_ stays Running: if the
// timer then vanished, OnFrame would take it for a lost countdown and end the race with a result.
void GameLogicController::AbandonRace() {
    raceEnding = true;
    if (timer) timer->Init();
}

// Watches over the countdown during a race, since the race's end hangs on it. A lost timer ends
// the race at once; a hidden or disabled one only earns a warning, as it may run again.
void GameLogicController::OnFrame() {
    if (statu_ != GAME_STATU::Running || raceEnding) return;
    if (!timer) {
        Log::Error("{}: timer: the race's countdown is gone or was never set; the race ends now",
                   DebugName());
        // CheckGameStatu sets raceEnding, so this branch is not entered again on the next frame.
        CheckGameStatu();
        return;
    }
    if (!stalledTimerReported && !(timer->enabled() && timer->sceneObject().activeInHierarchy())) {
        stalledTimerReported = true;
        Log::Warning(
            "{}: timer: the countdown '{}' is hidden or switched off; the race ends only once it runs again",
            DebugName(), timer->sceneObject().DebugName());
    }
}

// Ends the play, called by the countdown or by OnFrame when the timer is gone. Every actor is
// tested separately, so a missing one does not keep the others from being halted.
void GameLogicController::CheckGameStatu() {
    raceEnding = true;
    if (Present(*this, player, "player")) player->StopAllFollower();
    if (Present(*this, joystick, "joystick")) joystick->SetActive(false);
    if (player) player->SelfStop();
    if (Present(*this, AIplayer, "AIplayer")) {
        AIplayer->StopAllFollower();
        SceneObject& rival = AIplayer->sceneObject();
        if (auto* tree = rival.GetComponent<BehaviourTree>()) {
            // The tree is silenced before the agent is stopped; left running, it could send the
            // rival off again.
            tree->StopAllTaskRoutines();
            tree->SetEnabled(false);
        }
        if (auto* agent = rival.GetComponent<NavAgent>(); agent && agent->enabled()) {
            // The rival's own position becomes its destination, so no old goal is left to walk to.
            agent->SetDestination(rival.transform().position());
            agent->SetStopped(true);
        }
        AIplayer->SelfStop();
    }
    if (Present(*this, playerCar, "playerCar")) playerCar->StartPopout();
    if (Present(*this, AICar, "AICar")) AICar->StartPopout();
    Ref<GameLogicController> self(this);
    // The verdict waits 1.5 s after the cars' StartPopout. statu_ is still Running meanwhile, and
    // raceEnding alone keeps OnFrame quiet.
    Tweens::Sequence(world()).AppendInterval(1.5f).LinkTo(*this).OnComplete([self] {
        if (self) self->FinalComparison();
    });
}

// Reads both totals once and uses the same comparison for the poses, the sound and the outcome, so
// these cannot disagree.
void GameLogicController::FinalComparison() {
    if (Camera* cam = Camera::main(world())) Tweens::FieldOfView(*cam, 27.0f, 1.0f);
    // Goods still rising into the cars after this moment do not change the result.
    const int playerTotal = playerCar ? playerCar->total : 0;
    const int rivalTotal = AICar ? AICar->total : 0;
    if (!playerCar || !AICar) Log::Error("{}: a team car is missing; its total counts as 0", DebugName());
    // A tie goes to the rival: 5 against 5 is not greater, so the player loses. If the player's
    // car is missing, its 0 cannot beat a rival total of 0 or more.
    PlayerSignController* winner = playerTotal > rivalTotal ? player.Get() : AIplayer.Get();
    PlayerSignController* loser = playerTotal > rivalTotal ? AIplayer.Get() : player.Get();
    if (winner) winner->SetSuccessPos();
    if (loser) loser->SetFailPos();
    if (winner) winner->AllShowHappyFace();
    if (loser) loser->AllShowSadFace();
    world().Module<Audio>().Play(playerTotal > rivalTotal ? "win" : "lose");
    if (playerTotal > rivalTotal) {
        GameSuccess();
    } else {
        GameOver();
    }
}

// Reveals the cheering items before listeners hear of the win. It leaves statu_ as it is and has
// no guard, so each call raises the event again.
void GameLogicController::GameSuccess() {
    for (auto& item : CheerUpItems())
        if (item) item->SetActive(true);
    OnGameSuccess.Raise();
}

// Reports a loss once: after Account is set, further calls return at the top. If isSuccess is set,
// the call turns into a win instead.
void GameLogicController::GameOver() {
    if (statu_ == GAME_STATU::Account) return;
    if (isSuccess) {
        GameSuccess();
        return;
    }
    // Account is set before the event, so a listener that calls GameOver again is turned away.
    statu_ = GAME_STATU::Account;
    OnGameFail.Raise();
}

// Compares no totals: it closes the race by setting Account, after which GameOver raises no
// failure.
void GameLogicController::CheckGameSuccess() {
    if (statu_ == GAME_STATU::Account) return;
    statu_ = GAME_STATU::Account;
    // Without a parent, the camera no longer follows the movement of the object that carried it.
    if (Camera* cam = Camera::main(world())) cam->transform().SetParent(nullptr, true);
}
