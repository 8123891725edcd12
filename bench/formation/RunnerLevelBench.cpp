// The shipped lipstick runner (runner1) steered by its pilot, no drawing: median and worst
// milliseconds per frame once the formation holds about 40 lipsticks, and in the same run the bare
// cost of Bullet stepping the same bodies, with the ratio of the frame to that.

#include "bench/BenchClock.h"
#include "formation/GroupManager.h"
#include "formation/RunnerPilot.h"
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

void BM_RunnerLevel(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Resources::SetRoot(CROWD_ASSETS_DIR);
    LoadGlobalProjectSettings();
    auto world = std::make_unique<World>(ProjectSettings::Global());
    World& w = *world;
    w.jobs.SetThreads(1);  // timed in this thread's CPU time: the game's thread alone
    w.Module<SceneLoader>().LoadScene("runner1");
    RunnerPilot::EngageAll(w);
    PhysicsWorld& physics = w.Module<PhysicsWorld>();
    physics.profileClock = NowMs;
    auto* group = w.FindObjectOfType<Tovrin::Group::GroupManager>();
    // Walk on until the formation holds about 40 lipsticks (half way along the path).
    for (int i = 0; i < 60 * 30 && group && group->total < 40; ++i) w.Tick(1.0f / 60);

    std::vector<double> frameMs;
    double bulletMs = 0;
    for (auto _ : state) {
        const double steps = w.time.fixedTime;
        const double t0 = NowMs();
        w.Tick(1.0f / 60);
        frameMs.push_back(NowMs() - t0);
        if (w.time.fixedTime != steps) bulletMs += physics.lastStepProfile().simulateMs;
    }
    std::sort(frameMs.begin(), frameMs.end());
    const double frames = static_cast<double>(frameMs.size());
    state.counters["median_ms"] = frameMs[frameMs.size() / 2];
    state.counters["worst_ms"] = frameMs.back();
    state.counters["bullet_ms"] = bulletMs / frames;
    state.counters["median_per_bullet"] = frameMs[frameMs.size() / 2] / std::max(1e-6, bulletMs / frames);
    state.counters["lipsticks"] = group ? group->total : 0;
}

}  // namespace

BENCHMARK(BM_RunnerLevel)->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK_MAIN();
