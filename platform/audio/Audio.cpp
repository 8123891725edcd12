/*
 * Turns requests for cues, vibrations and music into backend calls, and records cues and
 * vibrations instead when nothing is attached to take them. While muted, cues and vibrations are
 * dropped for good, but music is remembered and sent on at volume 0, so unmuting or attaching a
 * backend later picks it up. Names become "sounds/<name>.wav" paths here, before any backend sees
 * them.
 */
#include "platform/audio/Audio.h"

#include <algorithm>

namespace platform {

void Audio::Play(std::string_view name, float volume) {
    if (muted_ || name.empty()) return;
    const double now = world_.time.time;
    auto it = std::find_if(last_.begin(), last_.end(), [&](const Last& l) { return l.name == name; });
    if (it != last_.end()) {
        // A new race restarts the world's clock only in tests; a clock that went back plays.
        if (now >= it->time && now - it->time < minGap) return;
        // Only a cue that gets through moves the stamp, so a steady stream is thinned and not
        // silenced: with a gap of 0.06, requests at 0, 0.04 and 0.08 play the first and the third.
        it->time = now;
    } else {
        last_.push_back({std::string(name), now});
    }
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (backend_) {
        backend_->Play("sounds/" + std::string(name) + ".wav", volume);
    } else {
        played_.push_back({std::string(name), now, volume});
    }
}

void Audio::Vibrate(float seconds, float strength) {
    // The negated test also turns away a NaN duration, which `seconds <= 0` would let through.
    if (muted_ || !(seconds > 0)) return;
    strength = std::clamp(strength, 0.0f, 1.0f);
    if (haptics_) {
        haptics_->Vibrate(seconds, strength);
    } else {
        vibrations_.push_back({"vibrate", world_.time.time, strength});
    }
}

void Audio::SetMuted(bool on) {
    muted_ = on;
    if (backend_ && !music_.empty())
        backend_->SetMusic("sounds/" + music_ + ".wav", on ? 0.0f : musicVolume_);
}

void Audio::PlayMusic(std::string_view name, float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (name == music_ && volume == musicVolume_) return;
    music_ = std::string(name);
    musicVolume_ = volume;
    if (backend_)
        backend_->SetMusic(music_.empty() ? "" : "sounds/" + music_ + ".wav", muted_ ? 0.0f : volume);
}

void Audio::AttachBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = std::move(backend);
    if (backend_ && !music_.empty())
        backend_->SetMusic("sounds/" + music_ + ".wav", muted_ ? 0.0f : musicVolume_);
}

void Audio::AttachHaptics(std::unique_ptr<HapticsBackend> haptics) { haptics_ = std::move(haptics); }

int Audio::PlayedCount(std::string_view name) const {
    return static_cast<int>(
        std::count_if(played_.begin(), played_.end(), [&](const PlayedCue& c) { return c.name == name; }));
}

}  // namespace platform
