#pragma once
// The deck arena's sound cues, read off the round's tallies: wood picked up, a bump that knocks a
// carrier over, a delivery at the castle and a carrier in the water. The player's own moments
// play loud, the computer carriers' softer.

#include "platform/core/Component.h"

#include <vector>

namespace Tovrin {

struct CarrierTally;
class DeckArena;

class ArenaCues : public platform::Component {
public:
    /// Loudness of what the computer carriers do, against the player's. [0, 1]
    float othersVolume = 0.45f;

    void OnStart() override;
    void OnFrame() override;

private:
    /// The arena of the cues' scene, found once.
    platform::Ref<DeckArena> arena_;
    std::vector<CarrierTally> last_;
};

}  // namespace Tovrin
