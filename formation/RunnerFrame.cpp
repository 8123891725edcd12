#include "formation/RunnerFrame.h"

#include "formation/Collector.h"
#include "formation/GroupManager.h"
#include "formation/Lips.h"
#include "formation/PathWalkController.h"
#include "formation/RunnerFeedback.h"
#include "formation/input/DragController.h"
#include "kit/ResultCard.h"
#include "platform/audio/Audio.h"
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
#include <cmath>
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
    type.Field("resultCard", &RunnerFrame::resultCard);
    type.Field("menuBuildIndex", &RunnerFrame::menuBuildIndex);
    type.Method("BackToMenu", &RunnerFrame::BackToMenu);
    type.Method("PlayAgain", &RunnerFrame::PlayAgain);
}

void RunnerFrame::OnStart() {
    // The steering switch survives scene loads too, and a run may have left it off.
    if (auto drag = Tovrin::InputSys::DragController::Instance()) {
        drag->EnableInput();
        drag->OnTriggerDrag.Subscribe(this, &RunnerFrame::Dragged);
    }
    if (hint) hint->SetActive(true);
    world().time.timeScale = 1;
    if (resultCard) resultCard->sceneObject().SetActive(false);
}

int RunnerFrame::collected() const { return group ? group->joinedCount : 0; }

int RunnerFrame::lostToObstacles() const { return group ? group->knockedCount - lostToDoors() : 0; }

int RunnerFrame::lostToDoors() const {
    const auto* feedback = world().FindObjectOfType<RunnerFeedback>();
    return feedback ? feedback->lostTo(RunnerFeedback::Cause::Door) : 0;
}

void RunnerFrame::Dragged(Vector3, float) {
    if (hint && hint->activeSelf()) hint->SetActive(false);
}

int RunnerFrame::lostToLips() const {
    int n = 0;
    for (Lips* lips : world().FindObjectsOfType<Lips>(true)) n += lips->taken();
    return n;
}

int RunnerFrame::placed() const { return collector ? collector->placed() : 0; }

void RunnerFrame::OnFrame() {
    if (countText && group) countText->text = std::to_string(std::max(0, group->total));
    if (decided_ || !Present(*this, walker, "walker")) return;
    // The grid is framed as soon as it starts filling, so the player watches it fill.
    if (collector && collector->placed() > 0 && !gridFramed_) LookAtGrid();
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
    co_await Tovrin::Group::TakeRowsAway(world(), taken, Ref<Transform>(&transform()));
    settledAt_ = world().time.unscaledTime;
    ShowResult(true);
}

void RunnerFrame::ShowResult(bool won) {
    if (shown_) return;
    shown_ = true;
    shownAt_ = world().time.unscaledTime;
    Log::Info("runner: {} ({} collected, {} to lips, {} to obstacles, {} to doors, {} in the grid)",
              won ? "grid full" : "grid short", collected(), lostToLips(), lostToObstacles(), lostToDoors(),
              placed());
    world().Module<Audio>().Play(won ? "grid_full" : "grid_short");
    if (Present(*this, resultCard, "resultCard"))
        resultCard->Show(won, {placed(), collected(), lostToLips(), lostToObstacles(), lostToDoors()});
    Dragged(Vector3(0), 0);
    // The count (and the box it sits in) has nothing more to say once the grid has spoken.
    if (countText) {
        Transform& t = countText->transform();
        (t.parent() ? t.parent()->sceneObject() : t.sceneObject()).SetActive(false);
    }
}

// The camera stands back until the whole grid, its lipsticks standing in it included, fits the
// upper part of the screen; the result card takes the lower part.
void RunnerFrame::LookAtGrid() {
    Camera* cam = Camera::main(world());
    if (!cam || !collector) return;
    if (!gridFramed_) gridBase_ = collector->transform().position();
    gridFramed_ = true;
    const Vector3 lift =
        Vector3(0, collector->isFull() ? 10.0f : 0.0f, 0) + gridBase_ - collector->transform().position();
    Vector3 lo(1e9f), hi(-1e9f);
    const Vector3 origin =
        collector->origin ? collector->origin->position() : collector->transform().position();
    for (int r : {0, std::max(0, collector->row - 1)})
        for (int c : {0, std::max(0, collector->col - 1)})
            for (float up : {-0.6f, 1.8f}) {
                const Vector3 p = collector->CellPosition(origin, r, c) + lift + Vector3(0, up, 0);
                lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
    const Vector3 centre = (lo + hi) * 0.5f;
    const float radius = math::Distance(lo, hi) * 0.5f;
    // The row-count field of view a short formation ends with, so the two never pull apart.
    const float fov = Tovrin::Group::GroupManager::cameraFOV[0];
    const float tanV = std::tan(fov * math::kDeg2Rad * 0.5f);
    const float aspect = world().screen.height > 0 ? static_cast<float>(world().screen.width) /
                                                         static_cast<float>(world().screen.height)
                                                   : 9.0f / 16.0f;
    const float tanH = tanV * aspect;
    // The grid gets the upper 45 % of the screen's height and 90 % of its width.
    const float distance = std::max(radius / (0.9f * tanH), radius / (0.42f * tanV));
    const Vector3 back = math::Normalized(Vector3(-0.12f, 0.62f, -1.0f));
    const Quaternion look = math::LookRotation(-back);
    const Vector3 up = look * Vector3(0, 1, 0);
    // Aimed below the grid by half the screen's upper half, the grid sits in the upper part.
    const Vector3 to = centre + back * distance - up * (0.5f * distance * tanV);
    Transform& eye = cam->transform();
    eye.SetParent(nullptr, true);
    Tweens::Move(eye, to, 1.2f);
    Tweens::Turn(eye, look, 1.2f);
    Tweens::FieldOfView(*cam, fov, 1.2f);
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
