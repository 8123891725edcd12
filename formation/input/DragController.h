#pragma once
// The runner's steering: while the pointer is held it reports, at every physics step, the
// movement since its last report as a unit direction and a distance in screen pixels (0 when the
// finger stays still). The path walker moves the formation sideways by it.

#include "formation/input/InputBase.h"
#include "platform/core/Event.h"

namespace Tovrin::InputSys {

/// A drag report: unit direction (x sideways, z depth) and pixels.
using DragMsgHandler = platform::Event<platform::Vector3, float>;

class DragController : public InputBase<DragController> {
public:
    /// Pixels a drag must cover to report (a held pointer reports anyway). [>= 0]
    float minDistance = 10;
    /// Seconds written into cdTimer after each report; nothing waits on it. [>= 0]
    float delay = 0;
    DirectionFliter direct_fliter = DirectionFliter::OnlyHorizontal;

    DragMsgHandler OnTriggerDrag;

    platform::Vector3 cur_direct{0};
    float moveDistance = 0;
    float cdTimer = 0;

    void InputCheck() override;
    bool ActiveEventMsg() override;
    /// Off, and forgets the held pointer: switching on again starts a fresh measurement.
    void DisableInput() override;
    /// Drops every subscriber of OnTriggerDrag.
    void ClearEventHandler() { OnTriggerDrag.Clear(); }

    /// Polls at the physics-step rate, not the frame rate.
    void OnFrame() override {}
    void OnPhysicsStep() override { InputCheck(); }
};

}  // namespace Tovrin::InputSys
