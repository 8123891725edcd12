// A stick figure with an animator moves as the animator's current state says: the state's pose
// picks the motion and the share of the state played so far is how far into it the figure is.
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/view/StickFigure.h"
#include "platform/view/ViewModule.h"

namespace platform {

namespace {

void PoseFromAnimator(World& world, const StickFigure& figure, FigureFrame& frame) {
    const Animator* animator = figure.GetComponent<Animator>();
    if (!animator) return;
    const AnimatorStateInfo state = animator->GetCurrentState(0);
    if (state.name.empty()) return;
    frame.phase = state.normalizedTime;
    if (StickMotionOfPose(state.pose, frame.motion)) return;
    if (auto* view = world.FindModule<ViewModule>(); view && view->FirstTime("pose:" + state.pose))
        Log::Warning(
            "render: {}: animator state '{}' has pose '{}', which stick figures do not know; drawn standing",
            figure.DebugName(), state.name, state.pose);
}

[[maybe_unused]] const bool registered = ViewModule::RegisterFigurePoser(PoseFromAnimator);

}  // namespace

}  // namespace platform
