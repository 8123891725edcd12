#pragma once
// Profiler: milliseconds of each step of the world's frame, kept for the last few seconds. The
// world calls it around each step (World::profiler); the clock comes from the program, which is
// the only part of the game that reads the wall clock.
//
//   Profiler profiler([] { return SteadyMs(); });
//   world.profiler = &profiler;
//   ... world.Tick(dt) ...
//   profiler.Summary();  // {"frames": ..., "steps": {"physics": {"meanMs": ...}}}

#include "platform/core/World.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace crowdrace::devtools {

class Profiler : public platform::FrameProfiler {
public:
    /// `nowMs` reads a clock in milliseconds; `historyFrames` is how many frames the graph keeps.
    explicit Profiler(std::function<double()> nowMs, std::size_t historyFrames = 300);

    /// Also times the physics module's parts (Bullet, the trigger grid and contacts, the contact
    /// moments) from its own step profile, giving it this profiler's clock; false when the world
    /// has no physics (yet).
    bool WatchPhysics(platform::World& world);
    bool watchesPhysics() const { return physics_ != nullptr; }

    void BeginFrame() override;
    void Enter(const char* step, const platform::WorldModule* module) override;
    void Leave() override;
    void EndFrame() override;

    /// A timed section: its path ("physics/physics step/PhysicsWorld") and depth (0 for a step).
    struct Section {
        std::string path;
        std::string name;
        int depth = 0;
        // Over every frame timed.
        double totalMs = 0;
        double maxMs = 0;
        std::int64_t frames = 0;  // frames it ran in
        // This frame's and the recent frames' milliseconds (a ring of historyFrames).
        double frameMs = 0;
        std::vector<float> history;
    };
    /// In the order they were first met (a step before the sections inside it).
    const std::vector<Section>& sections() const { return sections_; }
    const Section* Find(const std::string& path) const;
    /// Whole frames: the recent frames' milliseconds, oldest first.
    std::vector<float> FrameHistory() const;
    std::vector<float> History(const Section& section) const;
    double lastFrameMs() const { return lastFrameMs_; }
    std::int64_t framesTimed() const { return frames_; }

    /// Sections that never took this long are left out of the summary and the panel: the parts
    /// of modules that have nothing to do in a step.
    static const double kNegligibleMs;
    /// What the summary shows: frames timed, whole-frame mean and max, and each section's mean
    /// (over all timed frames), max and share of the frame.
    nlohmann::json Summary() const;

private:
    int SectionIndex(const std::string& path, const std::string& name, int depth);
    void AddTime(int section, double ms);

    std::function<double()> now_;
    std::size_t historySize_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, int> byPath_;
    struct Open {
        int section;
        double start;
        bool physicsModule;
    };
    std::vector<Open> stack_;
    std::vector<float> frameHistory_;
    std::size_t cursor_ = 0;  // where the next frame goes in the rings
    std::size_t filled_ = 0;
    double frameStart_ = 0;
    double lastFrameMs_ = 0;
    double totalMs_ = 0, maxMs_ = 0;
    std::int64_t frames_ = 0;
    std::unordered_map<std::type_index, std::string> moduleNames_;
    const platform::WorldModule* physics_ = nullptr;
};

}  // namespace crowdrace::devtools
