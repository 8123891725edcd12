#pragma once
// A way to play the game (the race, the runner, the arena...), seen from the program that runs it.
// A scene names its mode ({"mode": "runner", "objects": [...]}); a mode registers itself under
// that name, the way components do, and the program asks the registry for the mode of whatever
// scene is loaded, so it knows no mode by name:
//
//   PLATFORM_GAME_MODE("runner", RunnerMode);
//
// What survives a scene load: objects marked to survive scene loads (a mode's controllers and
// menus) stay while scenes of the same mode follow each other; a scene of another mode starts
// without them (the scene loader frees them before it builds the new scene). A load the mode's
// own menus did not ask for (a live-reload restart) is followed by Restarted, where the mode
// re-initialises what it kept.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class World;

class GameMode {
public:
    virtual ~GameMode() = default;

    /// The mode's name: the scenes' "mode" and the key of its block in a run's summary.
    const std::string& name() const { return name_; }

    /// Takes up the scene just loaded: finds its pieces. Runs once per scene load, before the
    /// scene's first frame is played by the program.
    virtual void Enter(World& world) = 0;
    /// The scene was restarted by live reload: what survived the load is set up again for it.
    virtual void Restarted(World& /*world*/) {}
    /// Once a frame, after the world's frame (samples for the summary and the like).
    virtual void Frame(World& /*world*/) {}

    // The bot.
    /// Takes the player's side with its pilots and presses start. False (logged) when the
    /// scene gives the bot nothing to play.
    virtual bool Autoplay(World& world) = 0;
    /// Presses what goes on after a result ("Next level", "Again"): false when it is not shown.
    virtual bool PlayOn(World& world) = 0;
    /// Presses what plays the same round again ("Play again", "Again"): false when it is not shown.
    virtual bool Replay(World& world) = 0;

    // What the mode decides.
    virtual bool decided() const = 0;
    /// When it decided, in unscaled seconds of the world's clock; -1 before.
    virtual double decidedAt() const = 0;
    /// "win", "loss", "draw" or "undecided".
    virtual std::string outcome() const = 0;
    /// Whether the round comes to a result by itself once Autoplay (if `autoplay`) has run;
    /// false when it waits for a player (a race nobody starts).
    virtual bool ComesToAResult(bool autoplay) const = 0;
    /// Why the mode can no longer come to a result (its deciding piece destroyed, a walk that
    /// cannot reach its end...); empty while it still can.
    virtual std::string Stuck(const World& world) const = 0;
    /// Seconds of the world's unscaled clock within which a round must have decided; past them a
    /// headless run gives up with the result "undecided".
    virtual double TimeLimit(const World& world) const = 0;
    /// A headless run played to its result ends once this holds: by default, once the result
    /// has shown for 1.5 s.
    virtual bool Ended(const World& world) const;

    // What it reports.
    /// The mode's block of the summary. `brief` leaves out what grows with the round's length
    /// (time series), for a session of many rounds.
    virtual nlohmann::json Summary(const World& world, bool brief) const = 0;
    /// The line printed at the end of a headless run.
    virtual std::string SummaryLine(const World& world) const = 0;

private:
    friend std::unique_ptr<GameMode> MakeGameMode(const std::string& name);
    std::string name_;
};

using GameModeFactory = std::unique_ptr<GameMode> (*)();

/// Registers a mode under `name`; a second registration of a name is refused (logged).
bool RegisterGameMode(const std::string& name, GameModeFactory make);
/// A new mode object of that name; empty for "" and (logged) for a name nobody registered.
std::unique_ptr<GameMode> MakeGameMode(const std::string& name);
/// The registered names, sorted.
std::vector<std::string> GameModeNames();

/// The mode of the loaded scene, followed across scene loads.
class PlayedMode {
public:
    explicit PlayedMode(World& world);
    /// Takes up the mode of a scene loaded since the last call (a new mode object, entered).
    /// True when a scene was loaded.
    bool Follow();
    GameMode* get() const { return mode_.get(); }
    GameMode* operator->() const { return mode_.get(); }
    explicit operator bool() const { return mode_ != nullptr; }

private:
    World& world_;
    std::uint64_t loads_ = 0;
    std::unique_ptr<GameMode> mode_;
};

}  // namespace platform

#define PLATFORM_GAME_MODE_CAT2(a, b) a##b
#define PLATFORM_GAME_MODE_CAT(a, b) PLATFORM_GAME_MODE_CAT2(a, b)
/// Registers the mode type T under `name` (at load of the module that defines it).
#define PLATFORM_GAME_MODE(name, T)                                                            \
    [[maybe_unused]] static const bool PLATFORM_GAME_MODE_CAT(platformGameMode, __COUNTER__) = \
        ::platform::RegisterGameMode(name, [] { return std::unique_ptr<::platform::GameMode>(new T()); })
