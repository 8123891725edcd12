#pragma once
// The gesture input's base: the primary pointer's state (where it went down, where it is, where it
// went up) and the on/off switch that the runner's triggers, step ends and end collector use to
// take the steering away from the player and give it back.

#include "kit/Singleton.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"

#include <cmath>

namespace Tovrin::InputSys {

enum class InputCtrlStatuType { Disable = 0, Accept = 1, Idle = 2 };

/// Which movements a detector reports. FourDirect and EightDirect report nothing.
enum class DirectionFliter {
    None = 0,
    OnlyHorizontal = 1,
    OnlyVertical = 2,
    FourDirect = 3,
    EightDirect = 4
};

template <class T>
class InputBase : public Tovrin::Standard::Singleton<T> {
public:
    InputCtrlStatuType statu = InputCtrlStatuType::Accept;
    /// Screen pixels, z = 0: where the current measurement starts, where the pointer is, where it
    /// went up.
    platform::Vector3 press_pos{0};
    platform::Vector3 move_pos{0};
    platform::Vector3 release_pos{0};
    bool isHold = false;

    /// Polls the pointer.
    virtual void InputCheck() {}
    /// Decides whether to report.
    virtual bool ActiveEventMsg() { return true; }
    virtual void EnableInput() { statu = InputCtrlStatuType::Accept; }
    virtual void DisableInput() { statu = InputCtrlStatuType::Disable; }

    /// A detector polls the pointer every frame unless it replaces this.
    void OnFrame() override { InputCheck(); }

protected:
    platform::Input& input() const { return this->world().template Module<platform::Input>(); }
    platform::Vector3 Pointer() const {
        const platform::Vector2 p = input().pointerPosition();
        return {p.x, p.y, 0};
    }
    /// The direction rule shared by both detectors: sets `direct` and returns the distance, or
    /// returns a negative distance for filters that report nothing.
    static float ApplyFliter(DirectionFliter fliter, const platform::Vector3& p, const platform::Vector3& m,
                             platform::Vector3& direct) {
        switch (fliter) {
            case DirectionFliter::OnlyHorizontal:
                direct = p.x > m.x ? platform::Vector3(-1, 0, 0) : platform::Vector3(1, 0, 0);
                return std::abs(p.x - m.x);
            case DirectionFliter::OnlyVertical:
                // A vertical screen movement becomes a movement along the depth axis.
                direct = p.y > m.y ? platform::Vector3(0, 0, -1) : platform::Vector3(0, 0, 1);
                return std::abs(p.y - m.y);
            case DirectionFliter::None: direct = m - p; return platform::math::Magnitude(direct);
            default: return -1;
        }
    }
};

}  // namespace Tovrin::InputSys
