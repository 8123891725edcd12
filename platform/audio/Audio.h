#pragma once
// Audio: the game's short sound cues, its music loop and the phone's vibration. Game code asks for a cue by
// name
// ("grab" plays "sounds/grab.wav"); the backend makes it heard. Headless runs and tests keep the
// null backend, which plays nothing and records every cue with the moment it was asked for, so a
// test can check when each sound would have played. The haptics seam works the same way.

#include "platform/core/World.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A cue or a vibration as the player would have met it.
struct PlayedCue {
    std::string name;
    /// Scaled world time of the frame that asked for it. [s]
    double time = 0;
    /// Cue loudness, or the vibration's strength. [0, 1]
    float volume = 1;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// "none" or "sdl".
    virtual const char* name() const = 0;
    /// Starts the cue of resource path `path` ("sounds/grab.wav") over whatever is playing.
    virtual void Play(const std::string& path, float volume) = 0;
    /// Loops the file of `path` under the cues from now on ("" stops it). [volume 0..1]
    virtual void SetMusic(const std::string& path, float volume) {
        (void)path;
        (void)volume;
    }
};

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual const char* name() const = 0;
    /// A short vibration. [seconds > 0, strength 0..1]
    virtual void Vibrate(float seconds, float strength) = 0;
};

class Audio : public WorldModule {
public:
    explicit Audio(World& world) : world_(world) {}
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// Plays the cue `name` (the file "sounds/<name>.wav" under the assets). The same cue asked
    /// for again within `minGap` seconds is dropped: a crowd grabbing at once rattles, it does
    /// not roar. Muted, nothing plays. [volume 0..1]
    void Play(std::string_view name, float volume = 1);
    /// A short vibration where the device has one; silent while muted. [seconds > 0, strength 0..1]
    void Vibrate(float seconds, float strength = 1);

    /// Mutes or unmutes the cues, the vibrations and the music.
    void SetMuted(bool on);
    bool muted() const { return muted_; }

    /// Loops "sounds/<name>.wav" under the cues, at `volume`, until another music or none; the
    /// music already playing goes on untouched (a level arriving keeps the beat). "" stops it.
    /// [volume 0..1]
    void PlayMusic(std::string_view name, float volume = 0.35f);
    /// The music that loops now ("" for none), heard or muted.
    const std::string& music() const { return music_; }
    /// The music is heard now (there is one and the sound is on).
    bool musicHeard() const { return !music_.empty() && !muted_; }

    /// Seconds within which a repeated cue is dropped. [>= 0]
    float minGap = 0.06f;

    /// Where cues go; nullptr keeps the null backend (records, plays nothing).
    void AttachBackend(std::unique_ptr<AudioBackend> backend);
    void AttachHaptics(std::unique_ptr<HapticsBackend> haptics);
    const char* backendName() const { return backend_ ? backend_->name() : "none"; }

    /// What the null backends heard, in order; empty while a real backend plays.
    const std::vector<PlayedCue>& played() const { return played_; }
    const std::vector<PlayedCue>& vibrations() const { return vibrations_; }
    /// How many times `name` was heard (null backend).
    int PlayedCount(std::string_view name) const;
    void ClearRecord() {
        played_.clear();
        vibrations_.clear();
    }

private:
    World& world_;
    bool muted_ = false;
    std::string music_;
    float musicVolume_ = 0;
    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<HapticsBackend> haptics_;
    std::vector<PlayedCue> played_, vibrations_;
    struct Last {
        std::string name;
        double time;
    };
    std::vector<Last> last_;
};

/// SDL2 audio on the default output device, with the cues mixed in its callback. nullptr when no
/// device opens; `error` then says why.
std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string* error = nullptr);
/// SDL2's haptic device (a phone's vibrator); nullptr when the device has none.
std::unique_ptr<HapticsBackend> MakeSdlHaptics(std::string* error = nullptr);

}  // namespace platform
