/*
 * Turns a level index into a live level. InitLevelData instantiates the template and shows its tip
 * picture, LoadLevel adds the re-initialisation of the logic controller and the UI, and
 * LoadNextLevel chooses the index and schedules what happens to the outgoing level. OnStart has to
 * come first, because it fetches the two singletons and the tip pictures that the loads use.
 * Levels that stay behind under SelfDestory are held in unRelease until a DestoryAll exit clears
 * them.
 */
#include "game/LevelManager.h"

#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/LevelParameter.h"
#include "platform/core/Debug.h"
#include "platform/core/Missing.h"
#include "platform/core/World.h"
#include "platform/data/DataAsset.h"
#include "platform/data/Resources.h"
#include "platform/data/Texture.h"
#include "platform/tween/Tweens.h"
#include "platform/view/Camera.h"

using namespace platform;
using namespace Tovrin::Game;

PLATFORM_ASSET(LevelTipboard) { type.Field("tipSpr", &LevelTipboard::tipSpr); }

PLATFORM_COMPONENT(LevelManager) {
    type.Field("levelSet", &LevelManager::levelSet);
    type.Field("levelRoot", &LevelManager::levelRoot);
    type.Method("LoadLevel", &LevelManager::LoadLevel);
    type.Method("LoadNextLevel", &LevelManager::LoadNextLevel);
    type.Method("ReloadCurrentLevel", &LevelManager::ReloadCurrentLevel);
    type.Method("InitLevelData", &LevelManager::InitLevelData);
    type.Method("CalculateViewportToWorld", &LevelManager::CalculateViewportToWorld);
}

LevelParameter* LevelManager::currentLevel() const { return curLevel.Get(); }

// Counts only the references that still hold a level; emptied entries stay in the list until a
// DestoryAll exit clears it.
int LevelManager::keptCount() const {
    int n = 0;
    for (auto& l : unRelease) n += l ? 1 : 0;
    return n;
}

void LevelManager::OnStart() {
    // The rays have to be computed before InitViewportToWorld hands them to the controller.
    CalculateViewportToWorld();
    logicCore = GameLogicController::Instance();
    UIctrl = GameUIController::Instance();
    if (Present(*this, logicCore, "logicCore"))
        logicCore->InitViewportToWorld(originCenter, originRightCenter, originleftCenter, originTopCenter,
                                       originDownCenter);
    // An asset of another type casts to null, which InitLevelData treats like a missing tip
    // picture.
    if (auto asset = Resources::Load("Data/Default"))
        dataSet = std::dynamic_pointer_cast<LevelTipboard>(asset);
}

void LevelManager::CalculateViewportToWorld() {
    Camera* cam = Camera::main(world());
    if (!cam) {
        Log::Warning("{}: no main camera: the view rays stay as they were", DebugName());
        return;
    }
    // Viewport coordinates run from 0 to 1 on both axes, so (1, 0.5) is the middle of the right
    // edge and (0.5, 0) the middle of the bottom edge.
    originCenter = cam->ViewportPointToRay({0.5f, 0.5f, 0});
    originRightCenter = cam->ViewportPointToRay({1, 0.5f, 0});
    originleftCenter = cam->ViewportPointToRay({0, 0.5f, 0});
    originTopCenter = cam->ViewportPointToRay({0.5f, 1, 0});
    originDownCenter = cam->ViewportPointToRay({0.5f, 0, 0});
    for (const Ray* r :
         {&originCenter, &originRightCenter, &originleftCenter, &originTopCenter, &originDownCenter})
        Debug::DrawLine(world(), r->origin, r->origin + r->direction * 10.0f, Color::Red(), 50);
}

void LevelManager::InitLevelData(int levelIndex) {
    Log::Info("LoadLevel=>{}", levelIndex);
    // An index outside the list would read past it: the call is logged and loads nothing.
    if (levelIndex < 0 || levelIndex >= static_cast<int>(levelSet.size()) || !levelSet[levelIndex]) {
        Log::Error("{}: no level template at index {} (the list holds {})", DebugName(), levelIndex,
                   levelSet.size());
        return;
    }
    SceneObject* copy = world().Instantiate(*levelSet[levelIndex]);
    // The index and curLevel change only below this point, so a failed instantiation leaves both
    // describing the previous level.
    if (!copy) return;
    curLevelIndex = levelIndex;
    if (Present(*this, levelRoot, "levelRoot")) copy->transform().SetParent(levelRoot.Get(), true);
    curLevel.Reset(copy->GetComponent<LevelParameter>());
    // A missing tip picture leaves the board showing what it had.
    if (!dataSet || curLevelIndex >= static_cast<int>(dataSet->tipSpr.size()) ||
        !dataSet->tipSpr[curLevelIndex]) {
        Log::Warning("{}: no tip picture for level {}", DebugName(), curLevelIndex);
        return;
    }
    if (Present(*this, UIctrl, "UIctrl")) UIctrl->InitData(dataSet->tipSpr[curLevelIndex]);
}

void LevelManager::LoadLevel(int levelIndex) {
    InitLevelData(levelIndex);
    if (Present(*this, logicCore, "logicCore")) logicCore->InitGame();
    if (Present(*this, UIctrl, "UIctrl")) UIctrl->InitGame();
}

void LevelManager::LoadNextLevel() {
    const int count = static_cast<int>(levelSet.size());
    // With three templates, index 1 leads to 2, while index 2 gives 3, which is not below the
    // count, and so wraps to 0.
    const int next = curLevelIndex + 1 < count ? curLevelIndex + 1 : 0;
    if (curLevel) {
        // LoadLevel at the end replaces curLevel at once, but the disposal runs half a second
        // later, so the callbacks need their own reference to the outgoing level.
        Ref<LevelParameter> old = curLevel;
        auto seq = Tweens::Sequence(world()).AppendInterval(0.5f).LinkTo(*this);
        // Wrapping overrides the level's own quit type, so the levels in unRelease go with it
        // instead of carrying over into the next round.
        if (next == 0) old->quitType = QuitType::DestoryAll;
        Ref<LevelManager> self(this);
        switch (old->quitType) {
            case QuitType::CompleteDestory:
                // Both references are tested again when the callback runs, since either object may
                // be gone by then.
                seq.OnComplete([self, old] {
                    if (self && old) self->world().Destroy(old->sceneObject());
                });
                break;
            case QuitType::SelfDestory:
                seq.OnComplete([self, old] {
                    if (!self || !old) return;
                    // Recorded before the hook runs; the base hook does nothing, so the level
                    // stays in the scene until DestoryAll finds it in this list.
                    self->unRelease.push_back(old);
                    old->SelfDestory();
                });
                break;
            case QuitType::DestoryAll:
                seq.OnComplete([self, old] {
                    if (!self) return;
                    for (auto& kept : self->unRelease)
                        if (kept) self->world().Destroy(kept->sceneObject());
                    self->unRelease.clear();
                    if (old) self->world().Destroy(old->sceneObject());
                });
                break;
            // No callback is attached: the level stays in the scene and is not entered in
            // unRelease.
            case QuitType::CompleteSave: break;
        }
    }
    LoadLevel(next);
}

void LevelManager::ReloadCurrentLevel() {
    if (!Present(*this, UIctrl, "UIctrl")) return;
    UIctrl->MakeTransitionWithColor(Color::White(), 0.3f, 0.1f);
    Ref<LevelManager> self(this);
    // The restart waits until white covers the screen, about 0.3 s in, so the player does not see
    // the reset. The event is emptied after each raise, so every call has to subscribe again. No
    // template is instantiated here.
    UIctrl->OnTransitionFilled.Subscribe(this, [self] {
        if (!self) return;
        if (self->logicCore) self->logicCore->InitGame();
        if (self->UIctrl) self->UIctrl->InitGame();
    });
}
