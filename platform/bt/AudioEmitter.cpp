/*
 * Works out how loud an emitter is at a point, and keeps the world's list of emitters in step with
 * their being enabled and disabled.
 */
#include "platform/bt/AudioEmitter.h"

#include "platform/core/SceneObject.h"

#include <algorithm>

namespace platform {

PLATFORM_COMPONENT(AudioEmitter) {
    type.Field("volume", &AudioEmitter::volume)
        .Field("maxDistance", &AudioEmitter::maxDistance)
        .Field("isPlaying", &AudioEmitter::isPlaying);
}

float AudioEmitter::AudibilityAt(const Vector3& point) const {
    // Also keeps the division below away from a zero reach.
    if (!isPlaying || maxDistance <= 0) return 0;
    // At 5 m of a 20 m reach the fall is 0.75, so a volume of 0.8 is heard as 0.6.
    const float fall = 1.0f - math::Distance(transform().position(), point) / maxDistance;
    return math::Clamp01(volume) * std::max(fall, 0.0f);
}

void AudioEmitter::OnEnabled() { world().Module<AudioEmitters>().Add(*this); }
void AudioEmitter::OnDisabled() {
    if (auto* m = world().FindModule<AudioEmitters>()) m->Remove(*this);
}

void AudioEmitters::Add(AudioEmitter& e) {
    if (std::find(emitters_.begin(), emitters_.end(), &e) == emitters_.end()) emitters_.push_back(&e);
}
void AudioEmitters::Remove(AudioEmitter& e) { std::erase(emitters_, &e); }

}  // namespace platform
