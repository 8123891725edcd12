#pragma once
// The sound switch in the corner of the screen: a toggle bound to SetSoundOn mutes or unmutes
// every cue, the music and the vibrations of the game, and its label says which. It starts its
// screen's music loop.

#include "platform/core/Component.h"

#include <string>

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
    /// The music that loops under the cues while this switch is on the screen ("sounds/<music>.wav");
    /// empty leaves the music as it is.
    std::string music;
    /// Its loudness under the cues. [0..1]
    float musicVolume = 0.35f;

    /// Sound and vibration on or off from now on (the toggle calls it with its new value).
    void SetSoundOn(bool on);

    void OnStart() override;

private:
    void ShowLabel(bool on);
};

}  // namespace Tovrin::Game
