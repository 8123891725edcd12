#pragma once
// DevTools: what the game's program switches on from its command line: the frame profiler
// (--profile: its figures go in the summary), live reload of level files (--watch) and the
// overlay (F1 in the window; --overlay opens it at start, also on a headless screenshot;
// --debug-views turns views on). Off, none of it costs the frame anything.

#include "app/devtools/LiveReload.h"
#include "app/devtools/Overlay.h"
#include "app/devtools/Profiler.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class RenderBackend;
class World;
}  // namespace platform

namespace crowdrace::devtools {

struct DevToolsOptions {
    bool profile = false;
    bool watch = false;
    bool overlay = false;
    /// "colliders,navigation,grid,lines"
    std::string views;
    /// The object the inspector shows at start (a name or path, as World::Find takes it).
    std::string inspect;
    /// The scene the game started with, a file of assets/scenes; empty for a scene built in code
    /// (live reload then restarts none). Later levels are followed as they load.
    std::string scene;
};

class DevTools {
public:
    /// `nowMs` is the program's clock in milliseconds.
    DevTools(platform::World& world, DevToolsOptions options, std::function<double()> nowMs);
    ~DevTools();

    /// False with the reason when the options cannot be used (an unknown view).
    bool Check(std::string& why) const;
    /// The backend to draw through: `inner` with the overlay over it. `fromWindow`: `inner` is the
    /// game's window, just opened (its context current), which gives the overlay mouse, keys and F1.
    std::shared_ptr<platform::RenderBackend> Wrap(std::shared_ptr<platform::RenderBackend> inner,
                                                  bool fromWindow);
    /// Call before each frame: attaches the profiler while it is wanted and, with --watch, takes in
    /// changed files (looked for twice a second). True when the running scene was restarted.
    bool BeforeFrame();
    /// The overlay has the pointer: the game should not take this click.
    bool WantsPointer() const;
    /// The overlay is being typed into: keys (Escape included) are not the game's.
    bool WantsKeys() const;
    /// The profiler's figures under "profile" (with --profile).
    void AddToSummary(nlohmann::json& summary) const;
    /// The run is over: an object asked for with --inspect and never found is reported now.
    void EndOfRun();

    Overlay& overlay() { return *overlay_; }
    Profiler& profiler() { return profiler_; }

private:
    platform::World& world_;
    DevToolsOptions options_;
    std::function<double()> now_;
    Profiler profiler_;
    std::unique_ptr<Overlay> overlay_;
    std::optional<LiveReload> reload_;
    double nextPoll_ = 0;
    bool viewsOk_ = true;
    std::string badView_;
    std::string pendingInspect_;
};

}  // namespace crowdrace::devtools
