/*
 * Drives two separate motions: the walker goes from point to point each frame while statu is
 * Walking, and the handler shifts sideways whenever a drag is reported. curIndex names the point
 * last reached, selects the step kind in pathList, and goes up only on arrival. OnStart puts the
 * walker on the first point, derives the pixel scale and the bounds, and subscribes to the drag
 * and to row width changes, which later replace the bounds. OnCreate must have fetched groupMgr by
 * then.
 */
#include "formation/PathWalkController.h"

#include "formation/GroupManager.h"
#include "formation/SneakWalker.h"
#include "formation/input/DragController.h"
#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweens.h"

#include <algorithm>

using namespace platform;
using namespace Tovrin::Path;

PLATFORM_ENUM(Tovrin::Path::MoveType, {"Forward", 0}, {"Right", 1}, {"Left", 2}, {"Backward", 3},
              {"StepEnd", 4}, {"End", 5});
PLATFORM_ENUM(Tovrin::Path::WalkerStatu, {"Ready", 0}, {"Idle", 1}, {"Walking", 2}, {"End", 3});

PLATFORM_COMPONENT(PathWalkController) {
    type.Field("pointList", &PathWalkController::pointList);
    type.Field("pathList", &PathWalkController::pathList);
    type.Field("walker", &PathWalkController::walker);
    type.Field("speed", &PathWalkController::speed);
    type.Field("pathWidth", &PathWalkController::pathWidth);
    type.Field("handler", &PathWalkController::handler);
    type.Field("perUnitPixel", &PathWalkController::perUnitPixel);
    type.Field("boundPadding", &PathWalkController::boundPadding);
    type.Field("isCheckWidth", &PathWalkController::isCheckWidth);
    type.Field("isSneakWalker", &PathWalkController::isSneakWalker);
    type.Method("WalkerPause", &PathWalkController::WalkerPause);
    type.Method("WalkerPlay", &PathWalkController::WalkerPlay);
    type.Method("UpdateBounds",
                static_cast<void (PathWalkController::*)()>(&PathWalkController::UpdateBounds));
    type.Event("OnGetEnd", &PathWalkController::OnGetEnd);
    type.Event("OnGetStepEnd", &PathWalkController::OnGetStepEnd);
    type.Event("OnGetPoint", &PathWalkController::OnGetPoint);
    type.Event("OnHandlerMove", &PathWalkController::OnHandlerMove);
}

void PathWalkController::OnCreate() { groupMgr.Reset(GetComponent<Tovrin::Group::GroupManager>()); }

bool PathWalkController::PathUsable() const {
    if (pointList.size() >= 2 && pointList[0] && pointList[1]) return true;
    return false;
}

// Ready is the only value with side effects: it rewinds the index and length even when the path is
// unusable, and moves the walker only when it is usable.
void PathWalkController::Statu(WalkerStatu value) {
    if (value == WalkerStatu::Ready) {
        curIndex = 0;
        currentLength = 0;
        if (PathUsable()) {
            if (walker) walker->SetPosition(pointList[0]->position());
            current = pointList[0];
            currentTarget = pointList[1];
        } else if (!warnedPath) {
            warnedPath = true;
            Log::Error("{}: pointList needs at least two points, it has {}; the walker stays where it is",
                       DebugName(), pointList.size());
        }
    }
    statu = value;
}

void PathWalkController::SetBounds(float halfRoom) {
    // A row wider than the path leaves it no room to either side: it stays on the centre line.
    leftBounds = std::max(0.0f, halfRoom);
    // Left is the positive side and right the negative, so right never exceeds left: a half room
    // of 2.4 gives 2.4 and -2.4, one of -0.3 gives 0 for both.
    rightBounds = -leftBounds;
}

void PathWalkController::OnStart() {
    Statu(WalkerStatu::Ready);
    statu = PathUsable() ? WalkerStatu::Walking : WalkerStatu::Ready;
    // A drag across the screen less 64 pixels crosses the whole path; a tiny screen or a path of
    // no width must not turn that into a division by zero or a negative scale.
    const float usable = std::max(1.0f, static_cast<float>(world().screen.width) - 64.0f);
    if (pathWidth > 0) {
        // On a screen 1080 pixels wide with a 6 metre path this is 1016 / 6, about 169 pixels a
        // metre.
        perUnitPixel = usable / pathWidth;
    } else {
        Log::Warning("{}: pathWidth is {}, it must be above 0; drags move {} pixels a metre", DebugName(),
                     pathWidth, perUnitPixel);
    }
    // HandlerSlide divides by this, so a zero or negative value left in the field must not
    // survive.
    if (perUnitPixel <= 0) perUnitPixel = 100;
    if (Present(*this, handler, "handler")) {
        childBox.Reset(handler->sceneObject().GetComponent<BoxCollider>());
        const float boxWidth = childBox ? childBox->size.x * handler->localScale().x : 0;
        // With a 6 metre path, 0.1 padding and a box 1 metre wide this is 3 - 0.1 - 0.5 = 2.4.
        SetBounds(pathWidth * 0.5f - boundPadding - boxWidth * 0.5f);
    }
    Ref<PathWalkController> self(this);
    OnGetEnd.Subscribe(this, [self] {
        if (self) Log::Info("GetEnd");
    });
    if (auto drag = Tovrin::InputSys::DragController::Instance())
        drag->OnTriggerDrag.Subscribe(this, &PathWalkController::HandlerSlide);
    else Log::Warning("{}: no DragController in the scene; the formation cannot be steered", DebugName());
    if (groupMgr)
        groupMgr->OnUpdateRowWidth.Subscribe(
            this, static_cast<void (PathWalkController::*)(float)>(&PathWalkController::UpdateBounds));
}

// The size becomes an int before 1 is taken off, so an empty list gives -1 and counts as finished
// instead of wrapping round.
bool PathWalkController::IsLastPoint() const { return curIndex >= static_cast<int>(pointList.size()) - 1; }

void PathWalkController::GetNextPoint() {
    if (IsLastPoint()) return;
    curIndex += 1;
    current = currentTarget;
    // With three points, reaching the second makes the third the target; reaching the third leaves
    // it as its own target.
    currentTarget = IsLastPoint() ? current : pointList[static_cast<std::size_t>(curIndex + 1)];
}

void PathWalkController::WalkByPath() {
    if (statu != WalkerStatu::Walking) return;
    if (curIndex < 0 || static_cast<std::size_t>(curIndex) >= pathList.size()) {
        // No step kind for this point: the walk ends here instead of reading past the list.
        Log::Error("{}: pathList has no step for point {}; the walk stops", DebugName(), curIndex);
        statu = WalkerStatu::End;
        return;
    }
    switch (pathList[static_cast<std::size_t>(curIndex)]) {
        case MoveType::Forward: WalkForward(); break;
        case MoveType::Right:
        case MoveType::Left: WalkCorner(); break;
        case MoveType::Backward: break;
        case MoveType::StepEnd:
            OnGetStepEnd.Raise();
            if (auto drag = Tovrin::InputSys::DragController::Instance()) drag->DisableInput();
            WalkForward();
            break;
        case MoveType::End:
            // Set before the event, so subscribers already read End and the next frame returns at
            // the top instead of raising it again.
            statu = WalkerStatu::End;
            OnGetEnd.Raise();
            break;
    }
}

void PathWalkController::WalkForward() {
    if (!Present(*this, walker, "walker") || !currentTarget) return;
    const Vector3 p = walker->position();
    // The step follows the walker's forward axis, so the walker has to face the next point
    // already.
    const Vector3 next = p + walker->forward() * speed * world().time.deltaTime;
    const Vector3 target = currentTarget->position();
    // Squared lengths compare the same without a root. At speed 6 and 1/60 s a step is 0.1, so
    // with 0.08 left the walker lands exactly on the point instead of passing it.
    if (math::SqrMagnitude(next - p) >= math::SqrMagnitude(target - p)) {
        walker->SetPosition(target);
        // Raised before GetNextPoint, so a subscriber gets the index just reached while
        // currentIndex() still returns the one before.
        OnGetPoint.Raise(curIndex + 1);
        GetNextPoint();
    } else {
        walker->SetPosition(next);
    }
    currentLength = walker->position().z;
}

void PathWalkController::HandlerSlide(Vector3 direct, float distance) {
    if (!Present(*this, handler, "handler")) return;
    Transform& h = *handler;
    // The previous move ends first, so this one starts where that one was going: a drag reported
    // every physics step must add up, not fall back to where the handler stood when it began.
    curTweenZ.Complete();
    const Vector3 lp = h.localPosition();
    const float k = distance / perUnitPixel;
    float x = lp.x + direct.x * k;
    if (distance > 0 && isCheckWidth) {
        if (x > leftBounds) x = leftBounds;
        else if (x < rightBounds) x = rightBounds;
    }
    const Vector3 to(x, lp.y + direct.y * k, lp.z + direct.z * k);
    if (isSneakWalker) {
        SneakWalker* s = GetComponent<SneakWalker>();
        if (!s) {
            s = sceneObject().AddComponent<SneakWalker>();
            s->sneakBody = handler;
        }
        sneak.Reset(s);
        // The offset is taken before the tween starts, while the handler still stands at its old
        // place; the event below relies on the same order.
        s->AddMovement(to - h.localPosition());
    }
    OnHandlerMove.Raise(to - h.localPosition());
    curTweenZ = Tweens::MoveLocal(h, to, 0.05f);
}

void PathWalkController::UpdateBounds(float width) { SetBounds(pathWidth * 0.5f - boundPadding - width); }

void PathWalkController::UpdateBounds() {
    // Without a box or a handler the bounds stay as they were.
    if (!childBox || !handler) return;
    SetBounds(pathWidth * 0.5f - boundPadding - childBox->size.x * handler->localScale().x);
}
