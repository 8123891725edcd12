/*
 * Turns a held pointer into a stream of OnTriggerDrag reports. InputCheck tracks the pointer and
 * ActiveEventMsg measures from press_pos to move_pos; after a report press_pos moves up to
 * move_pos, so no part of the path is counted twice.
 */
#include "formation/input/DragController.h"

#include "platform/core/World.h"

using namespace platform;
using namespace Tovrin::InputSys;

PLATFORM_ENUM(Tovrin::InputSys::InputCtrlStatuType, {"Disable", 0}, {"Accept", 1}, {"Idle", 2});
PLATFORM_ENUM(Tovrin::InputSys::DirectionFliter, {"None", 0}, {"OnlyHorizontal", 1}, {"OnlyVertical", 2},
              {"FourDirect", 3}, {"EightDirect", 4});

PLATFORM_COMPONENT(DragController) {
    type.Field("minDistance", &DragController::minDistance);
    type.Field("delay", &DragController::delay);
    type.Field("direct_fliter", &DragController::direct_fliter);
    type.Method("EnableInput", &DragController::EnableInput);
    type.Method("DisableInput", &DragController::DisableInput);
    type.Event("OnTriggerDrag", &DragController::OnTriggerDrag);
}

void DragController::InputCheck() {
    if (statu == InputCtrlStatuType::Disable) return;
    const Input& in = input();
    const Vector3 pointer = Pointer();
    if (in.GetPointerDown()) {
        press_pos = move_pos = pointer;
        if (!isHold) {
            isHold = true;
            moveDistance = 0;
        }
    }
    if (in.GetPointerHeld()) {
        move_pos = pointer;
        if (!isHold) {
            // Input switched on again under a held finger: measure from here.
            press_pos = pointer;
            isHold = true;
            return;
        }
        if (ActiveEventMsg()) {
            press_pos = move_pos;
            moveDistance = 0;
        }
    } else if (in.GetPointerUp()) {
        release_pos = pointer;
        isHold = false;
        moveDistance = 0;
    }
}

bool DragController::ActiveEventMsg() {
    // Runs only while the pointer is held, so every held step reports, a still finger included.
    Vector3 direct{0};
    const float distance = ApplyFliter(direct_fliter, press_pos, move_pos, direct);
    if (distance < 0) return false;
    // InputCheck sets isHold before it calls this, so distances below minDistance pass too. With
    // OnlyHorizontal, x going from 300 to 288 gives (-1, 0, 0) and 12.
    if (distance > minDistance || isHold) {
        // Written before the event is raised, so a subscriber that calls DisableInput is not
        // overruled on return.
        statu = InputCtrlStatuType::Idle;
        cur_direct = direct;
        moveDistance = distance;
    }
    // With the None filter a still finger has no direction and reports nothing.
    if (cur_direct == Vector3(0)) return false;
    cur_direct = math::Normalized(cur_direct);
    OnTriggerDrag.Raise(cur_direct, moveDistance);
    cdTimer = delay;
    return true;
}

void DragController::DisableInput() {
    statu = InputCtrlStatuType::Disable;
    moveDistance = 0;
    // Sends InputCheck into its measure-from-here branch if the finger is still down when input
    // returns; otherwise the next report would start from the zeroed press_pos.
    isHold = false;
    press_pos = Vector3(0);
}
