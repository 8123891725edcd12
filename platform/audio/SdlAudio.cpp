// The SDL2 sound output: cues are decoded once from their WAV files into the device's format
// (mono float at the device's rate) and mixed in the audio callback, a few at a time, so a cue
// never waits for another to end; the music loops under them. The callback runs on SDL's audio thread: the
// voice list is touched only with the device locked.
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace platform {
namespace {

constexpr int kRate = 44100;
// Cues over this many at once drop the oldest: a punch brawl stays a few clear hits.
constexpr std::size_t kVoices = 8;

// One sound being mixed. The samples are shared with the cache, so the same cue can overlap itself
// with just a second position and volume.
struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    // Index of the next sample to mix, counted in floats and not bytes.
    std::size_t at = 0;
    float volume = 1;
};

class SdlAudioBackend : public AudioBackend {
public:
    ~SdlAudioBackend() override {
        // Closing the device ends the callback, so it must come before the members the callback
        // reads are destroyed.
        if (device_) SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* name() const override { return "sdl"; }

    bool Open(std::string* error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        // 512 samples at 44100 Hz is about 11.6 ms of sound per callback.
        want.samples = 512;
        want.callback = &SdlAudioBackend::Callback;
        want.userdata = this;
        // The final 0 allows no format changes: SDL converts for the hardware itself, and the
        // callback can count on mono float samples.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, 0);
        if (!device_) {
            if (error) *error = SDL_GetError();
            return false;
        }
        // SDL opens devices paused; the callback starts running from here.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void Play(const std::string& path, float volume) override {
        // Fetched before the lock is taken, so reading and converting a file does not hold up the
        // callback.
        auto samples = Samples(path);
        if (!samples || samples->empty()) return;
        SDL_LockAudioDevice(device_);
        // New voices go to the back, so the front one is the oldest: with 8 sounding, a ninth cuts
        // off the first.
        if (voices_.size() >= kVoices) voices_.erase(voices_.begin());
        voices_.push_back({std::move(samples), 0, volume});
        SDL_UnlockAudioDevice(device_);
    }

    void SetMusic(const std::string& path, float volume) override {
        // Stays null for an empty path or a failed load; the music then ends up without samples,
        // which the callback skips.
        std::shared_ptr<const std::vector<float>> samples;
        if (!path.empty()) samples = Samples(path);
        SDL_LockAudioDevice(device_);
        // The same music at another volume (muted, unmuted) keeps its place in the loop.
        if (samples != music_.samples) music_ = {samples && !samples->empty() ? samples : nullptr, 0, volume};
        music_.volume = volume;
        SDL_UnlockAudioDevice(device_);
    }

private:
    // A cue's samples at the device's rate; a missing or unreadable file is logged once.
    std::shared_ptr<const std::vector<float>> Samples(const std::string& path) {
        if (auto it = cache_.find(path); it != cache_.end()) return it->second;
        std::shared_ptr<const std::vector<float>> out;
        std::string why;
        const std::string file = Resources::FileOf(path, ".wav", why);
        SDL_AudioSpec spec{};
        Uint8* data = nullptr;
        Uint32 length = 0;
        if (file.empty()) {
            Log::Warning("audio: no sound for the cue '{}': {}", path, why);
        } else if (!SDL_LoadWAV(file.c_str(), &spec, &data, &length)) {
            Log::Warning("audio: {}: {}", Resources::Shown(file), SDL_GetError());
        } else {
            SDL_AudioCVT cvt;
            if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, have_.freq) <
                0) {
                Log::Warning("audio: {}: {}", Resources::Shown(file), SDL_GetError());
            } else {
                // SDL converts in place, so the buffer needs room for the largest stage: going
                // from 16-bit to float alone doubles the bytes.
                std::vector<Uint8> buffer(std::size_t(length) * std::max(1, cvt.len_mult));
                std::copy(data, data + length, buffer.begin());
                cvt.buf = buffer.data();
                cvt.len = static_cast<int>(length);
                if (SDL_ConvertAudio(&cvt) == 0) {
                    auto samples =
                        std::make_shared<std::vector<float>>(std::size_t(cvt.len_cvt) / sizeof(float));
                    // `len_cvt` is the converted size in bytes, so 4000 bytes make 1000 samples.
                    std::copy_n(buffer.data(), samples->size() * sizeof(float),
                                reinterpret_cast<Uint8*>(samples->data()));
                    out = std::move(samples);
                } else {
                    Log::Warning("audio: {}: {}", Resources::Shown(file), SDL_GetError());
                }
            }
            SDL_FreeWAV(data);
        }
        // Failures are stored as null too, which keeps a bad file from being read and logged
        // again. A good file keeps giving the same pointer, and SetMusic compares pointers to
        // recognise music that is already playing.
        cache_[path] = out;
        return out;
    }

    // SDL holds the device lock while it calls this, so the voices are used here without locking.
    static void Callback(void* self, Uint8* stream, int bytes) {
        auto& me = *static_cast<SdlAudioBackend*>(self);
        float* out = reinterpret_cast<float*>(stream);
        const std::size_t count = std::size_t(bytes) / sizeof(float);
        // Voices are added onto the buffer, so it has to start as silence.
        std::fill(out, out + count, 0.0f);
        // At volume 0 the position stands still too, so muted music resumes where it stopped.
        if (Voice& m = me.music_; m.samples && m.volume > 0) {
            const std::vector<float>& loop = *m.samples;
            for (std::size_t i = 0; i < count; ++i) {
                out[i] += loop[m.at] * m.volume;
                // Wraps inside the buffer, so the loop has no gap. SetMusic never stores an empty
                // vector, so `at` is a valid index.
                if (++m.at >= loop.size()) m.at = 0;
            }
        }
        for (Voice& v : me.voices_) {
            // A cue near its end fills only part of the buffer: with 100 samples left of a
            // 512-sample request it adds 100 and is finished.
            const std::size_t n = std::min(count, v.samples->size() - v.at);
            for (std::size_t i = 0; i < n; ++i) out[i] += (*v.samples)[v.at + i] * v.volume;
            v.at += n;
        }
        // Voices can add up past full scale: two at 0.8 make 1.6, which is cut to 1.
        for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
        // Finished cues leave only after mixing, so each remaining voice has samples left next
        // time. The cache still holds their data, so nothing large is freed on the audio thread.
        std::erase_if(me.voices_, [](const Voice& v) { return v.at >= v.samples->size(); });
    }

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec have_{};
    std::vector<Voice> voices_;
    Voice music_;
    std::map<std::string, std::shared_ptr<const std::vector<float>>> cache_;
};

class SdlHaptics : public HapticsBackend {
public:
    ~SdlHaptics() override {
        if (haptic_) SDL_HapticClose(haptic_);
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
    const char* name() const override { return "sdl"; }
    bool Open(std::string* error) {
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0 || SDL_NumHaptics() < 1) {
            if (error) *error = SDL_NumHaptics() < 1 ? "no vibration device" : SDL_GetError();
            return false;
        }
        haptic_ = SDL_HapticOpen(0);
        // Rumble has to be initialised once before Vibrate can play it.
        if (!haptic_ || SDL_HapticRumbleInit(haptic_) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        return true;
    }
    void Vibrate(float seconds, float strength) override {
        // SDL takes whole milliseconds: 0.25 s becomes 250, and any fraction of a millisecond is
        // cut off.
        SDL_HapticRumblePlay(haptic_, strength, static_cast<Uint32>(seconds * 1000));
    }

private:
    SDL_Haptic* haptic_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string* error) {
    auto backend = std::make_unique<SdlAudioBackend>();
    // On failure the half-opened backend is destroyed on return, after Open has filled in `error`.
    if (!backend->Open(error)) return nullptr;
    return backend;
}

std::unique_ptr<HapticsBackend> MakeSdlHaptics(std::string* error) {
    auto haptics = std::make_unique<SdlHaptics>();
    if (!haptics->Open(error)) return nullptr;
    return haptics;
}

}  // namespace platform
