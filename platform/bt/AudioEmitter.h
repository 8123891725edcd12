#pragma once
// AudioEmitter: a sound an object gives off, as far as computer-driven characters can hear it
// (the hearing test of their trees). It carries no audio data: loudness and reach only.

#include "platform/core/Component.h"
#include "platform/core/World.h"

#include <vector>

namespace platform {

class AudioEmitter : public Component {
public:
    /// Loudness at the source. [0, 1]
    float volume = 1.0f;
    /// Metres at which the sound has faded to nothing (linear fall-off). [> 0]
    float maxDistance = 20.0f;
    /// Sounding now.
    bool isPlaying = false;

    /// How loud it is at `point`: volume × (1 − distance / maxDistance), 0 when silent or beyond.
    float AudibilityAt(const Vector3& point) const;

    void OnEnabled() override;
    void OnDisabled() override;
};

/// The emitters of a world that are switched on, so hearing tests need not look at every object.
class AudioEmitters : public WorldModule {
public:
    explicit AudioEmitters(World& world) { (void)world; }
    const std::vector<AudioEmitter*>& all() const { return emitters_; }
    void Add(AudioEmitter& e);
    void Remove(AudioEmitter& e);

private:
    std::vector<AudioEmitter*> emitters_;
};

}  // namespace platform
