/*
 * Switches the menus around a race, starts that race through the logic controller and loads
 * levels. A race start goes out through StartGame, and the controller answers with events: its
 * running event opens the window in which one result is accepted, and its success or fail event
 * then fills the result menu. Both sides keep their own state, so the subscriptions made in
 * OnStart are what keep them in step. A level loaded through the LoadScene routine re-initialises
 * the logic first and the menus after it. The blur and transition fades run beside this and do not
 * touch the race state.
 */
#include "game/GameUIController.h"

#include "game/GameLogicController.h"
#include "game/LevelParameter.h"
#include "kit/ResultCard.h"
#include "platform/core/Missing.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Texture.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"

#include <charconv>

using namespace platform;

PLATFORM_ENUM(Tovrin::Game::TURN_STATU, {"Waiting", 0}, {"PreDrop", 1}, {"MovePlatform", 2}, {"Dropping", 3},
              {"DropFail", 4}, {"DropSuccess", 5});

using namespace Tovrin::Game;

PLATFORM_COMPONENT(GameUIController) {
    type.Field("blurMask", &GameUIController::blurMask);
    type.Field("transMask", &GameUIController::transMask);
    type.Field("mainMenu", &GameUIController::mainMenu);
    type.Field("gameMenu", &GameUIController::gameMenu);
    type.Field("accountMenu", &GameUIController::accountMenu);
    type.Field("levelBoard", &GameUIController::levelBoard);
    type.Field("success", &GameUIController::success);
    type.Field("fail", &GameUIController::fail);
    type.Field("isAutoStart", &GameUIController::isAutoStart);
    type.Field("playerScore", &GameUIController::playerScore);
    type.Field("AIScore", &GameUIController::AIScore);
    type.Field("accountPScore", &GameUIController::accountPScore);
    type.Field("accountAIScore", &GameUIController::accountAIScore);
    type.Field("nextSceneName", &GameUIController::nextSceneName);
    type.Field("levelName", &GameUIController::levelName);
    type.Method("StartGame", &GameUIController::StartGame);
    type.Method("InitGame", &GameUIController::InitGame);
    type.Method("InitLevel", &GameUIController::InitLevel);
    type.Method("InitAccount", &GameUIController::InitAccount);
    type.Method("InitAccountFail", &GameUIController::InitAccountFail);
    type.Method("AccountGame", &GameUIController::AccountGame);
    type.Method("ResetGame", &GameUIController::ResetGame);
    type.Method("ReLoadSelf", &GameUIController::ReLoadSelf);
    type.Method("LoadNextLevel", &GameUIController::LoadNextLevel);
    type.Method("LoadLevelByIndex", &GameUIController::LoadLevelByIndex);
    type.Method("LoadScene", &GameUIController::LoadScene);
    type.Event("OnScaleStoped", &GameUIController::OnScaleStoped);
    type.Event("OnTransitionFilled", &GameUIController::OnTransitionFilled);
    type.Event("OnTransitionComplete", &GameUIController::OnTransitionComplete);
}

namespace {
// An unset reference is skipped, so callers can switch optional menus without testing them first.
void Show(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
}  // namespace

// Subscribing comes before the automatic start, because a race whose running event went unheard
// would leave the state short of Running and ShowResult would drop its result.
void GameUIController::OnStart() {
    logicCtrl = GameLogicController::Instance();
    if (Present(*this, logicCtrl, "logicCtrl")) {
        logicCtrl->OnGameSuccess.Subscribe(this, &GameUIController::InitAccount);
        logicCtrl->OnGameFail.Subscribe(this, &GameUIController::InitAccountFail);
        Ref<GameUIController> self(this);
        logicCtrl->OnGameRunning.Subscribe(this, [self] {
            if (self) self->statu_ = GAME_STATU::Running;
        });
        // ShowResult hides the game menu as well, so a race that ends without this event still
        // leaves it hidden.
        logicCtrl->OnGameSuccessPre.Subscribe(&gameMenu, [self] {
            if (self) Show(self->gameMenu, false);
        });
    }
    if (isAutoStart) StartGame();
}

void GameUIController::StartGame() {
    // Asked for before the UI's own start-up (a bot starting the race at once): take the
    // controller now.
    if (!logicCtrl) logicCtrl = GameLogicController::Instance();
    // Set before the controller is asked to start, so that the running event can only move the
    // state forward. Set afterwards, it could overwrite Running, and the result would then be
    // ignored.
    statu_ = GAME_STATU::PreRunning;
    Show(mainMenu, false);
    Show(gameMenu, true);
    if (Present(*this, logicCtrl, "logicCtrl")) logicCtrl->StartGame();
    Show(blurMask, false);
}

// Puts the menus back to their state before a race. The race state is left as it is; StartGame
// sets it.
void GameUIController::InitGame() {
    srch = static_cast<float>(world().screen.height);
    srcw = static_cast<float>(world().screen.width);
    if (Present(*this, blurMask, "blurMask")) {
        // Zeroed as well as hidden, since IE_BlurMaskFade starts from whatever size the material
        // holds.
        if (auto* img = blurMask->GetComponent<Image>()) img->SetMaterialFloat("_Size", 0);
        blurMask->SetActive(false);
    }
    Show(mainMenu, true);
    Show(gameMenu, false);
    Show(accountMenu, false);
}

// A null texture clears the board's picture.
void GameUIController::InitData(std::shared_ptr<Texture> tipboard) {
    if (Present(*this, levelBoard, "levelBoard")) levelBoard->sprite = tipboard ? tipboard->resourcePath : "";
}

// An empty level name or an unset board picture leaves what the UI showed before.
void GameUIController::InitLevel() {
    SceneObject* found = world().Find("LevelParameter");
    LevelParameter* param = found ? found->GetComponent<LevelParameter>() : nullptr;
    if (!param) return;  // the controller's InitData has logged it
    if (!param->levelName.empty() && Present(*this, levelName, "levelName"))
        levelName->text = param->levelName;
    if (param->tipboard) InitData(param->tipboard);
}

void GameUIController::InitAccount() { ShowResult(true); }

void GameUIController::InitAccountFail() { ShowResult(false); }

// The result menu, for a win or a loss; a result while the race is not running changes nothing.
void GameUIController::ShowResult(bool won) {
    if (statu_ != GAME_STATU::Running) return;
    // Leaving Running before anything is shown makes a second result for the same race stop at the
    // check above.
    statu_ = GAME_STATU::PreAccount;
    Show(mainMenu, false);
    Show(gameMenu, false);
    Show(accountMenu, true);
    // The text is copied once, so later changes to the running score do not reach the result menu.
    if (Present(*this, accountPScore, "accountPScore") && Present(*this, playerScore, "playerScore"))
        accountPScore->text = playerScore->text;
    if (Present(*this, accountAIScore, "accountAIScore") && Present(*this, AIScore, "AIScore"))
        accountAIScore->text = AIScore->text;
    // Both lists are set on each result, so a win after a loss also hides the loss objects.
    for (auto& o : success) Show(o, won);
    for (auto& o : fail) Show(o, !won);
    // A result card on the menu shows the copies counting up to what they read now.
    if (auto* card = accountMenu ? accountMenu->GetComponent<Tovrin::Tool::ResultCard>() : nullptr) {
        // Reads the leading digits only: "7/10" gives 7, while an empty text, a leading space or
        // plus sign, or a number too large for int leaves 0.
        auto value = [](const Ref<Text>& t) {
            int v = 0;
            if (t) std::from_chars(t->text.data(), t->text.data() + t->text.size(), v);
            return v;
        };
        card->Show(won, value(accountPScore), value(accountAIScore));
    }
    statu_ = GAME_STATU::Account;
}

// Ten equal steps, each computed from the starting size so that rounding does not add up. From 0
// to 5 over 0.5 seconds, the size is 0.5 at once, then rises by 0.5 every 0.05 seconds.
Routine GameUIController::IE_BlurMaskFade(float tar, float duration) {
    if (!Present(*this, blurMask, "blurMask")) co_return;
    Image* image = blurMask->GetComponent<Image>();
    if (!image) {
        ReportMissing(*this, "blurMask's Image");
        co_return;
    }
    Ref<Image> img(image);
    const float cur = img->GetMaterialFloat("_Size");
    const float step = duration / 10;
    if (tar > 0) blurMask->SetActive(true);
    for (int i = 1; i <= 10; ++i) {
        img->SetMaterialFloat("_Size", cur + (tar - cur) * static_cast<float>(i) / 10.0f);
        co_await WaitSeconds(step);
    }
    // Only a target of exactly 0 hides the mask; it is tested again because it may have gone
    // during the waits.
    if (tar == 0 && blurMask) blurMask->SetActive(false);
}

// Fades the mask in, holds it for the delay and fades it out, so a duration of 0.5 and a delay of
// 1 take 2 seconds in all. The colour's own alpha is ignored.
void GameUIController::MakeTransitionWithColor(Color color, float duration, float delay) {
    if (!Present(*this, transMask, "transMask")) return;
    Image& mask = *transMask;
    mask.color = Color(color.r, color.g, color.b, 0);
    mask.sceneObject().SetActive(true);
    Ref<GameUIController> self(this);
    Ref<Image> maskRef(mask);
    Tweens::Sequence(world())
        .Append(UiTweens::Fade(mask, 1, duration).OnComplete([self] {
            if (!self) return;
            self->OnTransitionFilled.Raise();
            // Clearing after the raise makes handlers one-shot: they must subscribe again for each
            // transition.
            self->OnTransitionFilled.Clear();
        }))
        .AppendInterval(delay)
        .Append(UiTweens::Fade(mask, 0, duration))
        .LinkTo(*this)
        .OnComplete([self, maskRef] {
            // Done before the check on the controller, so the mask is hidden even if the
            // controller has gone, and handlers of the event find it already off.
            if (maskRef) maskRef->sceneObject().SetActive(false);
            if (!self) return;
            self->OnTransitionComplete.Raise();
            self->OnTransitionComplete.Clear();
        });
}

Routine GameUIController::LoadScene(int buildID) {
    auto& scenes = world().Module<SceneLoader>();
    // The new level's rival must not see the old race as still running while it comes in.
    if (auto logic = GameLogicController::Instance()) logic->AbandonRace();
    async = scenes.LoadSceneAsync(buildID);
    if (!async) co_return;
    while (!async->isDone()) co_await NextFrame();
    // A refused scene left the level as it was: re-initialising would reset a finished race on
    // the old level behind the player's back.
    if (!async->succeeded()) co_return;
    // Fetched again, not kept across the waits, as the load spans frames. InitData must precede
    // InitGame so that the race is prepared with the new level's actors.
    if (auto logic = GameLogicController::Instance()) {
        logic->InitData();
        logic->InitGame();
    }
    InitGame();
    InitLevel();
}

void GameUIController::ReLoadSelf() {
    const int index = world().Module<SceneLoader>().activeSceneBuildIndex();
    StartRoutine(LoadScene(index), "LoadScene");
}

void GameUIController::LoadNextLevel() {
    auto& scenes = world().Module<SceneLoader>();
    // Wraps to the first scene after the last: with five scenes, 3 leads to 4 and 4 leads to 0.
    const int next = scenes.activeSceneBuildIndex() + 1;
    if (auto logic = GameLogicController::Instance()) logic->AbandonRace();
    scenes.LoadScene(next < scenes.sceneCount() ? next : 0);
}

void GameUIController::LoadLevelByIndex(int index) {
    auto& scenes = world().Module<SceneLoader>();
    // Checked before the race is abandoned, so a bad index leaves a running race untouched.
    if (index < 0 || index >= scenes.sceneCount()) {
        Log::Error("{}: no scene with build index {} (the build order has {})", DebugName(), index,
                   scenes.sceneCount());
        return;
    }
    if (auto logic = GameLogicController::Instance()) logic->AbandonRace();
    // Goes straight to the loader, so the steps that the LoadScene routine takes after a load are
    // not run from here.
    scenes.LoadScene(index);
}
