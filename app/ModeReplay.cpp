/*
 * Replays the loaded mode by handing PlayRound the Replay button as the way out of each result.
 */
#include "app/ModeReplay.h"

#include "platform/core/World.h"

using namespace platform;

namespace crowdrace {

ModeReplay::ModeReplay(World& world) : world_(world), run_(world) {}

bool ModeReplay::PlayOne(ReplayRound& out) {
    out = {};
    const bool entered = run_.Follow(world_, false);
    // The level's loading routines finish and its menus come up.
    const RoundEnd playAgain{&GameMode::Replay, "play again", FramesFor(0.5)};
    const bool played = PlayRound(world_, run_, entered, playAgain, "mode replay", out.frames,
                                  [&](GameMode& mode) { out.decided = mode.decided(); });
    // Counted after the settling frames, so rounds are compared at the same point; a failed round
    // leaves it 0.
    if (played) out.objects = world_.objectCount();
    return played;
}

}  // namespace crowdrace
