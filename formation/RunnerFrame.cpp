#include "formation/RunnerFrame.h"

#include "formation/Collector.h"
#include "formation/GroupManager.h"
#include "formation/Lips.h"
#include "formation/PathWalkController.h"
#include "formation/input/DragController.h"
#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Text.h"
#include "platform/view/Camera.h"
#include "platform/view/RenderTweens.h"

#include <algorithm>
#include <string>

using namespace platform;
using Tovrin::Game::RunnerFrame;
using Tovrin::Path::WalkerStatu;

PLATFORM_COMPONENT(RunnerFrame) {
    type.Field("walker", &RunnerFrame::walker);
    type.Field("group", &RunnerFrame::group);
    type.Field("collector", &RunnerFrame::collector);
    type.Field("countText", &RunnerFrame::countText);
    type.Field("hint", &RunnerFrame::hint);
    type.Field("resultPanel", &RunnerFrame::resultPanel);
    type.Field("resultTitle", &RunnerFrame::resultTitle);
    type.Field("resultDetail", &RunnerFrame::resultDetail);
    type.Field("menuBuildIndex", &RunnerFrame::menuBuildIndex);
    type.Method("BackToMenu", &RunnerFrame::BackToMenu);
    type.Method("PlayAgain", &RunnerFrame::PlayAgain);
}

void RunnerFrame::OnStart() {
    // The steering switch survives scene loads too, and a run may have left it off.
    if (auto drag = Tovrin::InputSys::DragController::Instance()) drag->EnableInput();
    world().time.timeScale = 1;
    if (resultPanel) resultPanel->SetActive(false);
}

int RunnerFrame::collected() const { return group ? group->joinedCount : 0; }

int RunnerFrame::lostToObstacles() const { return group ? group->knockedCount : 0; }

int RunnerFrame::lostToLips() const {
    int n = 0;
    for (Lips* lips : world().FindObjectsOfType<Lips>(true)) n += lips->taken();
    return n;
}

int RunnerFrame::placed() const { return collector ? collector->placed() : 0; }

void RunnerFrame::OnFrame() {
    if (countText && group) countText->text = std::to_string(std::max(0, group->total));
    if (hint && hint->activeSelf() && world().time.time > 3.0) hint->SetActive(false);
    if (decided_ || !Present(*this, walker, "walker")) return;
    if (walker->Statu() != WalkerStatu::End) return;
    // The formation stands at the end of the path while the grid is still filling.
    if (collector && !collector->isDone() && collector->placed() > 0) return;
    Decide();
}

void RunnerFrame::Decide() {
    decided_ = true;
    decidedAt_ = world().time.time;
    won_ = collector && collector->isFull();
    LookAtGrid();
    // The result shows once the camera has turned to the grid, whatever is still flying.
    Ref<RunnerFrame> self(this);
    Tweens::Sequence(world()).AppendInterval(kResultDelay).LinkTo(*this).OnComplete([self] {
        if (self) self->ShowResult(self->won_);
    });
    if (won_ && group) {
        // The lipsticks the grid had no room for leave row by row; they stay with this level.
        StartRoutine(TakeLastLipsticks(group), "TakeLastLipsticks");
    } else {
        settledAt_ = world().time.unscaledTime;
    }
}

Routine RunnerFrame::TakeLastLipsticks(Ref<Tovrin::Group::GroupManager> taken) {
    for (;;) {
        if (!taken || taken->total < 1) break;
        taken->isInvisible = true;
        const std::vector<Transform*> items = taken->RemoveRow(0);
        // A count that says "more" while the formation has nothing left to give must not keep
        // the routine asking for ever: the run is over.
        if (items.empty()) break;
        Ref<RunnerFrame> self(this);
        for (Transform* item : items) {
            Ref<Transform> itemRef(item);
            Tweens::Sequence(world())
                .Insert(0, Tweens::Turn(*item, Vector3(0, 0, 240), 0.3f, Tweens::TurnMode::FullTurn))
                .OnComplete([self, itemRef] {
                    if (self && itemRef) itemRef->SetParent(&self->transform(), true);
                });
            co_await WaitSeconds(0.1f);
        }
        co_await WaitSeconds(0.75f);
    }
    settledAt_ = world().time.unscaledTime;
    ShowResult(true);
}

void RunnerFrame::ShowResult(bool won) {
    if (shown_) return;
    shown_ = true;
    Log::Info("runner: {} ({} collected, {} to lips, {} to obstacles, {} in the grid)",
              won ? "grid full" : "grid short", collected(), lostToLips(), lostToObstacles(), placed());
    if (resultTitle) resultTitle->text = won ? "Grid full!" : "Not enough lipsticks";
    if (resultDetail)
        resultDetail->text =
            std::to_string(placed()) + " / " + std::to_string(Collector::kGridCells) + " in the grid";
    if (resultPanel) resultPanel->SetActive(true);
    // The count (and the box it sits in) has nothing more to say once the grid has spoken.
    if (countText) {
        Transform& t = countText->transform();
        (t.parent() ? t.parent()->sceneObject() : t.sceneObject()).SetActive(false);
    }
}

void RunnerFrame::LookAtGrid() {
    Camera* cam = Camera::main(world());
    if (!cam || !collector) return;
    Transform& eye = cam->transform();
    eye.SetParent(nullptr, true);
    const Vector3 grid =
        collector->transform().position() + Vector3(0, collector->isFull() ? 10.0f : 0.0f, 0);
    const Vector3 to = grid + Vector3(-1.5f, 7.5f, -10.0f);
    Tweens::Move(eye, to, 1.2f);
    Tweens::Turn(eye, math::LookRotation(grid + Vector3(1.5f, 0, 3.0f) - to), 1.2f);
    Tweens::FieldOfView(*cam, 60, 1.2f);
}

void RunnerFrame::LoadBuildIndex(int index) {
    auto& scenes = world().Module<SceneLoader>();
    if (index < 0 || index >= scenes.sceneCount()) {
        Log::Error("{}: build index {} is outside the build order (0..{})", DebugName(), index,
                   scenes.sceneCount() - 1);
        return;
    }
    world().time.timeScale = 1;
    // The menu's scene brings its own controller and menus: nothing of the race came along.
    scenes.LoadScene(index);
}

void RunnerFrame::BackToMenu() { LoadBuildIndex(menuBuildIndex); }

void RunnerFrame::PlayAgain() { LoadBuildIndex(world().Module<SceneLoader>().activeSceneBuildIndex()); }
