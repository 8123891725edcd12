/*
 * Keeps the switch, its label and the world's mute state in agreement. OnStart reads the state
 * from the audio module, and SetSoundOn writes it back; the component holds no copy of its own.
 */
#include "game/SoundToggle.h"

#include "platform/audio/Audio.h"
#include "platform/core/Missing.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

using namespace platform;
using Tovrin::Game::SoundToggle;

PLATFORM_COMPONENT(SoundToggle) {
    type.Field("toggle", &SoundToggle::toggle);
    type.Field("label", &SoundToggle::label);
    type.Field("music", &SoundToggle::music);
    type.Field("musicVolume", &SoundToggle::musicVolume);
    type.Method("SetSoundOn", &SoundToggle::SetSoundOn);
}

void SoundToggle::OnStart() {
    // The switch shows the world's sound as it is (a level arriving later keeps the choice).
    auto& audio = world().Module<Audio>();
    if (!music.empty()) audio.PlayMusic(music, musicVolume);
    const bool on = !audio.muted();
    // Set without notifying, because this only mirrors the current state and must not come back
    // through SetSoundOn as if the player had switched it.
    if (Present(*this, toggle, "toggle")) toggle->SetIsOnWithoutNotify(on);
    ShowLabel(on);
}

void SoundToggle::SetSoundOn(bool on) {
    world().Module<Audio>().SetMuted(!on);
    ShowLabel(on);
}

void SoundToggle::ShowLabel(bool on) {
    if (Present(*this, label, "label")) label->text = on ? "Sound on" : "Sound off";
}
