/*
 * Raises OnTriggerSlide when the held pointer gets more than slideDistance away from press_pos,
 * then rests in the Idle state until cdTimer runs out. InputCheck also counts the rest down, so
 * the rest lasts `delay` seconds only when it is called once a frame.
 */
#include "formation/input/SlideController.h"

#include "platform/core/World.h"

using namespace platform;
using namespace Tovrin::InputSys;

PLATFORM_COMPONENT(SlideController) {
    type.Field("slideDistance", &SlideController::slideDistance);
    type.Field("delay", &SlideController::delay);
    type.Field("direct_fliter", &SlideController::direct_fliter);
    type.Method("InputCheck", &SlideController::InputCheck);
    type.Method("EnableInput", &SlideController::EnableInput);
    type.Method("DisableInput", &SlideController::DisableInput);
    type.Event("OnTriggerSlide", &SlideController::OnTriggerSlide);
}

void SlideController::InputCheck() {
    // Tested before the countdown, so the poll that brings cdTimer to zero still rests and the
    // next one accepts swipes.
    if (cdTimer <= 0 && statu == InputCtrlStatuType::Idle) statu = InputCtrlStatuType::Accept;
    // Comes before the Disable test: the rest also runs down while input is off.
    if (cdTimer >= 0) cdTimer -= world().time.deltaTime;
    if (statu == InputCtrlStatuType::Disable) return;
    const Input& in = input();
    const Vector3 pointer = Pointer();
    if (in.GetPointerDown()) {
        cur_direct = Vector3(0);
        press_pos = move_pos = pointer;
    }
    if (in.GetPointerHeld()) {
        move_pos = pointer;
        if (statu == InputCtrlStatuType::Idle) {
            // Cooling down: a swipe is measured only from the end of the rest.
            press_pos = pointer;
            return;
        }
        if (ActiveSlideMsg()) {
            press_pos = move_pos;
            cur_direct = Vector3(0);
        }
    } else if (in.GetPointerUp()) {
        cur_direct = Vector3(0);
    }
}

bool SlideController::ActiveSlideMsg() {
    Vector3 direct{0};
    const float distance = ApplyFliter(direct_fliter, press_pos, move_pos, direct);
    if (distance > slideDistance) {
        statu = InputCtrlStatuType::Idle;
        cur_direct = direct;
    }
    // InputCheck clears cur_direct on press, on release and after a report, so it is non-zero here
    // when this call crossed slideDistance.
    if (cur_direct == Vector3(0)) return false;
    cur_direct = math::Normalized(cur_direct);
    OnTriggerSlide.Raise(cur_direct);
    cdTimer = delay;
    return true;
}
