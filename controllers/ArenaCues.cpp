/*
 * Turns rises in the arena's per-carrier tallies into sounds. Each frame it compares the counters
 * with the copy kept from the frame before, plays a cue for a counter that went up, then keeps the
 * new values. Index 0 is treated as the player, and without an arena nothing plays.
 */
#include "controllers/ArenaCues.h"

#include "controllers/DeckArena.h"
#include "platform/audio/Audio.h"
#include "platform/core/World.h"

using namespace platform;
using Tovrin::ArenaCues;

PLATFORM_COMPONENT(ArenaCues) { type.Field("othersVolume", &ArenaCues::othersVolume); }

void ArenaCues::OnStart() { arena_.Reset(DeckArena::Find(world())); }

void ArenaCues::OnFrame() {
    const DeckArena* arena = arena_.Get();
    if (!arena) return;
    const std::vector<CarrierTally>& now = arena->tallies();
    // A changed number of carriers starts again from default tallies, which also keeps last_[i] in
    // range below.
    if (last_.size() != now.size()) last_.assign(now.size(), {});
    auto& audio = world().Module<Audio>();
    for (std::size_t i = 0; i < now.size(); ++i) {
        const float volume = i == 0 ? 1.0f : othersVolume;
        const CarrierTally &was = last_[i], &is = now[i];
        // Only the player's pickups: three carriers picking up at once would never stop clicking.
        if (i == 0 && is.collected > was.collected) audio.Play("wood_pick", 0.8f);
        if (is.knockBacks > was.knockBacks) audio.Play("bump", i == 0 ? 1.0f : 0.7f);
        if (is.deliveries > was.deliveries) audio.Play("deliver", volume);
        if (is.drowned > was.drowned) audio.Play("splash", volume);
    }
    // A counter that dropped plays nothing; its lower value becomes the new base.
    last_ = now;
}
