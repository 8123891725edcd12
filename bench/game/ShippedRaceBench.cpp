// The autoplayed race on the biggest shipped level with both crowds grown to N stickmen per team
// (through the leaders' AddOneFollower, the call math pads make), no drawing: median and worst
// milliseconds per frame, and in the same run the fair bare baseline (../crowd/BareBaseline.h:
// Bullet with only what the game has in it, the same crowd update, a plain grid for the same
// sensing), each timed alone, with the ratio of the frame to it. A table is printed at the end.

#include "../crowd/BareBaseline.h"

#include "bench/BenchClock.h"
#include "bench/RaceCrowds.h"
#include "crowd/StickPilot.h"
#include "game/GameUIController.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace platform;

namespace {

struct Row {
    int perTeam;
    double median, worst, bare;
};
std::vector<Row> rows;

using bench::NowMs;

// Frames timed per run, and frames of each bare library's work (scripts/bench-instructions
// divides instruction counts by them).
constexpr int kTimedFrames = 180;
constexpr int kBareFrames = 30;

void BM_ShippedRace(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Resources::SetRoot(CROWD_ASSETS_DIR);
    LoadGlobalProjectSettings();
    auto world = std::make_unique<World>(ProjectSettings::Global());
    World& w = *world;
    w.jobs.SetThreads(1);  // timed in this thread's CPU time: the game's thread alone
    w.Module<SceneLoader>().LoadScene("race3");
    StickPilot::EngageAll(w);
    Tovrin::Game::GameUIController::Instance()->StartGame();
    const int perTeam = static_cast<int>(state.range(0));
    bench::GrowCrowds(perTeam);
    PhysicsWorld& physics = w.Module<PhysicsWorld>();
    physics.profileClock = NowMs;
    w.Run(3.0f, 1.0f / 60);  // the crowds spread out behind their leaders

    std::vector<double> frameMs;
    double bulletMs = 0;
    for (auto _ : state) {
        const double steps = w.time.fixedTime;
        const double t0 = NowMs();
        bench::GameFrame(w, 1.0f / 60);
        frameMs.push_back(NowMs() - t0);
        if (w.time.fixedTime != steps) bulletMs += physics.lastStepProfile().simulateMs;
    }
    const bench::BareFrame bare = bench::MeasureBare(w, kBareFrames);
    std::sort(frameMs.begin(), frameMs.end());
    const double frames = static_cast<double>(frameMs.size());
    const double median = frameMs[frameMs.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = frameMs.back();
    state.counters["game_bullet_ms"] = bulletMs / frames;
    state.counters["bare_bullet_ms"] = bare.bulletMs;
    state.counters["bare_detour_ms"] = bare.crowdMs;
    state.counters["bare_sensing_ms"] = bare.sensingMs;
    state.counters["median_per_bare"] = median / std::max(1e-6, bare.total());
    state.counters["stickmen"] = 2.0 * perTeam;
    rows.push_back({perTeam, median, frameMs.back(), bare.total()});
}

}  // namespace

BENCHMARK(BM_ShippedRace)
    ->Arg(50)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kTimedFrames);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nframes per run: timed %d, bare %d\n", kTimedFrames, kBareFrames);
    std::printf("\n| per team | median ms | worst ms | bare ms | median / bare |\n|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %d | %.2f | %.2f | %.2f | %.2f |\n", r.perTeam, r.median, r.worst, r.bare,
                    r.median / std::max(1e-6, r.bare));
    return 0;
}
