#pragma once
// The sound switch in the corner of the screen: a toggle bound to SetSoundOn mutes or unmutes
// every cue and vibration of the game, and its label says which.

#include "platform/core/Component.h"

namespace platform {
class Text;
class Toggle;
}  // namespace platform

namespace Tovrin::Game {

class SoundToggle : public platform::Component {
public:
    /// The switch; its value is "sound on".
    platform::Ref<platform::Toggle> toggle;
    /// Reads "Sound on" or "Sound off".
    platform::Ref<platform::Text> label;

    /// Sound and vibration on or off from now on (the toggle calls it with its new value).
    void SetSoundOn(bool on);

    void OnStart() override;

private:
    void ShowLabel(bool on);
};

}  // namespace Tovrin::Game
