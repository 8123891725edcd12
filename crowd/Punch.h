#pragma once
// The hit volume on a stickman's fist: switched on by the attack clip (it listens to the nearest
// animation-event relay up its parents), it knocks over the first rival stickman it touches (who
// drops its goods), then switches itself off until the next swing.

#include "platform/core/Component.h"

#include <memory>

namespace platform {
class ObjectTemplate;
}

class Punch : public platform::Component {
public:
    /// The team index of the stickman that owns the fist.
    int queueIndex = 0;
    /// Kept on the fist; the knock-over itself is fixed.
    float force = 10;
    /// The flash at the point of the hit; may be empty.
    std::shared_ptr<platform::ObjectTemplate> hitEfk;
    /// The knocked stickman's hop, away from the fist and up, so the hit reads from afar (on
    /// top of the fixed knock-over). [m/s >= 0]
    float knockAway = 3;
    float knockUp = 4;

    /// Listens to the relay of the stickman that owns the fist (none: only code switches it).
    void OnCreate() override;
    void OnTriggerBegin(platform::Collider& other) override;
    /// Switching the punch on or off switches its volume with it: an idle fist senses nothing.
    void OnEnabled() override { SwitchVolume(true); }
    void OnDisabled() override { SwitchVolume(false); }

private:
    void SwitchVolume(bool on);
    /// The relay's EnablePunch and DisablePunch.
    void OnClipSwitch(bool on) { SetEnabled(on); }
};
