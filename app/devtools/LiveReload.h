#pragma once
// LiveReload: watches the level files under the assets folder while the game runs (--watch) and
// takes in what changed. A scene file restarts its scene when it is the one running; a template
// restarts the running scene (its copies are made when the scene loads); a behaviour tree or an
// animator controller is swapped into every component that runs it. A file that is refused logs
// its message (file, JSON pointer, what was expected) and what was running goes on unchanged.
//
//   LiveReload reload(Resources::Root());
//   ... between frames, every half second:
//   for (const auto& r : reload.Apply(world, reload.Poll(), "race1")) ...

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {
class World;
}

namespace crowdrace::devtools {

class LiveReload {
public:
    /// Watches scenes/, templates/, trees/ and anim/ under `root`; files there now are the baseline.
    explicit LiveReload(std::string root);

    /// Files added or changed since the last poll, as paths under the root ("scenes/race1.json").
    std::vector<std::string> Poll();

    enum class Kind { Scene, Template, Tree, Controller };
    struct Result {
        std::string file;  ///< "scenes/race1.json"
        Kind kind = Kind::Scene;
        bool reloaded = false;        ///< taken in (false: refused, what ran goes on)
        bool sceneRestarted = false;  ///< the running scene was loaded again
        int swapped = 0;              ///< trees or animators given the new asset
    };
    /// Takes in `changed` (from Poll) in `world`, whose running scene file is `scene` (a name of
    /// assets/scenes; empty when the scene is not a file, and then none is restarted). Call it
    /// between frames. Each outcome is logged.
    std::vector<Result> Apply(platform::World& world, const std::vector<std::string>& changed,
                              const std::string& scene);

    /// Runs after the running scene was restarted (TakeUpRestartedMode for the game).
    std::function<void(platform::World&)> afterRestart;

private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> Scan() const;
    /// A link whose target lies out of the root (logged the first time it is met).
    bool LeavesTheRoot(const std::filesystem::path& link) const;

    std::string root_;
    std::map<std::string, Stamp> seen_;
    mutable std::set<std::string> warnedLinks_;
};

/// What a mode kept across the restart (the race's controllers and menus) takes up the new scene
/// as after the mode's own loads: the scene's mode does it (GameMode::Restarted).
void TakeUpRestartedMode(platform::World& world);

}  // namespace crowdrace::devtools
