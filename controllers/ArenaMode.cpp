// The deck arena as a game mode: its referee decides the round (the most wood delivered wins),
// the carriers' pilots take the player's carrier, and "Play again" plays the round once more.
#include "controllers/DeckArena.h"
#include "controllers/DeckPilot.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/GameMode.h"
#include "platform/ui/Button.h"

#include <cmath>
#include <cstdio>

using namespace platform;
using Tovrin::DeckArena;

namespace {

// The mode holds no score of its own: it reads the arena and adds just the moment at which the
// round was first seen finished. Every query copes with a missing arena, since the scene may have
// none or may lose it later.
class ArenaMode : public GameMode {
public:
    void Enter(World& world) override {
        arena_.Reset(DeckArena::Find(world));
        // A scene without it cannot decide: Stuck says so.
    }

    void Frame(World& world) override {
        // The test for a negative doneAt_ latches the first finished frame, so later frames do not
        // move the decision time.
        if (arena_ && doneAt_ < 0 && arena_->finished()) doneAt_ = world.time.unscaledTime;
    }

    bool Autoplay(World& world) override {
        const bool piloted = Tovrin::DeckPilot::EngageAll(world) > 0;
        if (!piloted)
            Log::Warning("arena: --autoplay: the scene has no pilot; the player's carrier stands still");
        // The round is started even when no pilot was engaged, but the result is then still false.
        if (arena_) arena_->StartRound();
        return piloted && arena_;
    }

    bool PlayOn(World& world) override { return Button::PressShown(world, "PlayAgain"); }

    bool Replay(World& world) override { return PlayOn(world); }

    bool decided() const override { return doneAt_ >= 0; }
    double decidedAt() const override { return doneAt_; }
    std::string outcome() const override {
        // The winner is an index into the tallies: negative means a draw, 0 is the player's
        // carrier, and a higher index is a computer carrier, so a loss.
        if (!decided() || !arena_) return "undecided";
        return arena_->winner() < 0 ? "draw" : arena_->winner() == 0 ? "win" : "loss";
    }
    // Without autoplay a result is expected just when the arena starts its rounds by itself.
    bool ComesToAResult(bool autoplay) const override { return arena_ && (autoplay || arena_->isAutoStart); }

    std::string Stuck(const World&) const override {
        if (!arena_ && !decided()) return "its DeckArena is gone: nobody can decide the round";
        // Written as a negated "greater than zero" so that NaN is caught along with zero and
        // negative lengths; isfinite catches infinity.
        if (arena_ && !decided() && !(arena_->roundSeconds > 0 && std::isfinite(arena_->roundSeconds))) {
            char round[32];
            std::snprintf(round, sizeof round, "%g", arena_->roundSeconds);
            return "its round lasts " + std::string(round) + " s: the round cannot end";
        }
        return {};
    }
    double TimeLimit(const World&) const override {
        // A 90 s round gives a limit of 120 s, while a negative or infinite length counts as 0 and
        // leaves the 30 s margin alone.
        const double round = arena_ && std::isfinite(arena_->roundSeconds) ? arena_->roundSeconds : 0;
        return std::max(0.0, round) + 30;
    }

    nlohmann::json Summary(const World&, bool) const override {
        // The three keys that describe the result are present without an arena too, so a reader of
        // the summary can rely on them.
        if (!arena_) return {{"winner", "undecided"}, {"result", "undecided"}, {"finished", false}};
        nlohmann::json carriers = nlohmann::json::array();
        const auto& tallies = arena_->tallies();
        for (std::size_t i = 0; i < tallies.size(); ++i) {
            const Tovrin::CarrierTally& t = tallies[i];
            carriers.push_back({{"name", Name(i)},
                                {"collected", t.collected},
                                {"deliveries", t.deliveries},
                                {"delivered", t.delivered},
                                {"knockBacks", t.knockBacks},
                                {"handOvers", t.handOvers},
                                {"drowned", t.drowned}});
        }
        return {{"carriers", carriers},
                {"winner", Winner()},
                {"result", outcome()},
                {"finished", arena_->finished()},
                {"timeLeft", arena_->timeLeft()}};
    }

    std::string SummaryLine(const World&) const override {
        std::string out;
        char line[200];
        if (arena_) {
            const auto& tallies = arena_->tallies();
            for (std::size_t i = 0; i < tallies.size(); ++i) {
                const Tovrin::CarrierTally& t = tallies[i];
                // snprintf cuts the text at 199 characters, so a very long carrier name costs the
                // end of its line, the line break included.
                std::snprintf(
                    line, sizeof line,
                    "arena: %s collected %d, delivered %d in %d trips, knocked back %d, handed over %d\n",
                    Name(i).c_str(), t.collected, t.delivered, t.deliveries, t.knockBacks, t.handOvers);
                out += line;
            }
        }
        return out + "arena: winner: " + Winner();
    }

private:
    std::string Name(std::size_t i) const {
        // The names list may be shorter than the tallies: with two names, index 2 becomes "carrier
        // 2". Callers must have checked arena_ first.
        return i < arena_->carrierNames.size() ? arena_->carrierNames[i] : "carrier " + std::to_string(i);
    }
    std::string Winner() const {
        if (!arena_ || !arena_->finished()) return "undecided";
        return arena_->winner() < 0 ? "draw" : Name(static_cast<std::size_t>(arena_->winner()));
    }

    Ref<DeckArena> arena_;
    // Negative means undecided; decided() and the latch in Frame both rest on this.
    double doneAt_ = -1;
};

PLATFORM_GAME_MODE("arena", ArenaMode);

}  // namespace
