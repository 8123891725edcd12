// What the frame profiler costs: the autoplayed race on the biggest shipped level with 150
// stickmen per team, no drawing, frames ticked alternately with the profiler detached (the
// world's one test per step) and attached (a clock read on each side of every step, module and
// fixed step), in the same run. Prints the median milliseconds of each and their ratio.

#include "app/devtools/Profiler.h"
#include "bench/BenchClock.h"
#include "bench/RaceCrowds.h"
#include "crowd/StickPilot.h"
#include "game/GameUIController.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace platform;

namespace {

using bench::NowMs;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ProfilerCost(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Resources::SetRoot(CROWD_ASSETS_DIR);
    LoadGlobalProjectSettings();
    auto world = std::make_unique<World>(ProjectSettings::Global());
    World& w = *world;
    w.jobs.SetThreads(1);  // timed in this thread's CPU time: the game's thread alone
    w.Module<SceneLoader>().LoadScene("race3");
    StickPilot::EngageAll(w);
    Tovrin::Game::GameUIController::Instance()->StartGame();
    bench::GrowCrowds(150);
    w.Run(2.0f, 1.0f / 60);

    crowdrace::devtools::Profiler profiler(NowMs);
    auto& physics = w.Module<PhysicsWorld>();
    std::vector<double> detached, attached;
    bool on = false;
    for (auto _ : state) {
        // Attached, the physics module also reads the clock around its own parts.
        w.profiler = on ? &profiler : nullptr;
        if (on) profiler.WatchPhysics(w);
        else physics.profileClock = nullptr;
        const double t0 = NowMs();
        w.Tick(1.0f / 60);
        (on ? attached : detached).push_back(NowMs() - t0);
        on = !on;
    }
    w.profiler = nullptr;
    const double off = Median(detached), with = Median(attached);
    state.counters["detached_ms"] = off;
    state.counters["attached_ms"] = with;
    state.counters["attached_per_detached"] = with / std::max(1e-6, off);
    state.counters["sections"] = static_cast<double>(profiler.sections().size());
}

}  // namespace

BENCHMARK(BM_ProfilerCost)->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
