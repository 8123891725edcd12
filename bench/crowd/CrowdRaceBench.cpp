// A whole race frame on the test level with N stickmen per team (no drawing): leaders walking
// their routes, crowds following through their agents, grabbing, handing over, sensing rivals.
// Beside it, in the same run, the fair bare baseline (BareBaseline.h: Bullet stepping only what
// the game has in it, DetourCrowd updating the same agents, a plain grid answering the same
// sensing), each timed alone, and the ratio of the frame to it. Frame times are mean, median and
// worst of the timed frames; the level's load and first frame, and the process's peak memory, are
// given beside them. A table of the runs is printed at the end.

#include "BareBaseline.h"
#include "bench/BenchClock.h"
#include "bench/RaceCrowds.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ragdoll/Puppet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace platform;

namespace {

using bench::NowMs;

// Frames timed per run, and frames of each bare library's work (scripts/bench-instructions
// divides instruction counts by them).
constexpr int kTimedFrames = 240;
constexpr int kBareFrames = 60;

// The process's peak resident memory so far, in MB (0 where /proc is missing).
double PeakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Row {
    int perTeam;
    double median, worst, bare, ratio, loadMs, peakMb;
    int fallen;
    std::size_t bulletBodies;
};
std::vector<Row> rows;

struct Race {
    std::unique_ptr<World> world;
    double loadMs = 0;
    explicit Race(int perTeam) {
        Log::SetConsoleEnabled(false);
        LoadGlobalProjectSettings();
        const double t0 = NowMs();
        world = std::make_unique<World>(ProjectSettings::Global());
        world->Module<SceneLoader>().LoadScene("crowd_test");
        world->Tick(1.0f / 60);
        loadMs = NowMs() - t0;  // the level and its first frame
        bench::GrowCrowds(perTeam);
        world->Module<PhysicsWorld>().profileClock = NowMs;
        // Past the start: the crowds have spread round their leaders and the leaders walk.
        world->Run(3.0f, 1.0f / 60);
    }
};

void BM_RaceFrame(benchmark::State& state) {
    Race race(static_cast<int>(state.range(0)));
    World& w = *race.world;
    PhysicsWorld& physics = w.Module<PhysicsWorld>();
    double bulletMs = 0, syncMs = 0, contactsMs = 0, dispatchMs = 0;
    std::vector<double> frameMs;
    frameMs.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const double steps = w.time.fixedTime;
        const double t0 = NowMs();
        bench::GameFrame(w, 1.0f / 60);
        frameMs.push_back(NowMs() - t0);
        if (w.time.fixedTime != steps) {
            const PhysicsStepProfile& p = physics.lastStepProfile();
            bulletMs += p.simulateMs;
            syncMs += p.syncMs;
            contactsMs += p.contactsMs;
            dispatchMs += p.dispatchMs;
        }
    }
    int fallen = 0;
    // Piling: standing team mates more than a fifth inside each other (torsos of radius 0.25
    // closer than 0.4 m), over a grid of 1 m cells.
    std::unordered_map<std::uint64_t, std::vector<std::pair<Vector3, int>>> cells;
    auto key = [](int x, int z) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
               static_cast<std::uint32_t>(z);
    };
    std::vector<std::pair<Vector3, int>> standing;
    for (Puppet* p : w.FindObjectsOfType<Puppet>()) {
        fallen += !p->isStanding();
        if (!p->isStanding() || !p->torso()) continue;
        const Vector3 at = p->torso()->position();
        standing.push_back({at, p->torso()->sceneObject().layer});
        cells[key(static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.z)))].push_back(
            standing.back());
    }
    int overlaps = 0;
    for (const auto& [at, team] : standing)
        for (int x = static_cast<int>(std::floor(at.x)) - 1; x <= static_cast<int>(std::floor(at.x)) + 1; ++x)
            for (int z = static_cast<int>(std::floor(at.z)) - 1; z <= static_cast<int>(std::floor(at.z)) + 1;
                 ++z) {
                auto it = cells.find(key(x, z));
                if (it == cells.end()) continue;
                for (const auto& [q, other] : it->second) {
                    const float dx = at.x - q.x, dz = at.z - q.z, d2 = dx * dx + dz * dz;
                    if (other == team && d2 > 0 && d2 < 0.4f * 0.4f) ++overlaps;
                }
            }
    state.counters["overlap_pairs"] = overlaps / 2;
    // The bare libraries alone on the world as it is now, right after.
    const bench::BareFrame bare = bench::MeasureBare(w, kBareFrames);
    const double frames = static_cast<double>(frameMs.size());
    double total = 0;
    for (double f : frameMs) total += f;
    std::sort(frameMs.begin(), frameMs.end());
    const double frame = total / frames, median = frameMs[frameMs.size() / 2], worst = frameMs.back();
    state.counters["frame_ms"] = frame;
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = worst;
    state.counters["game_bullet_ms"] = bulletMs / frames;
    state.counters["bare_bullet_ms"] = bare.bulletMs;
    state.counters["bare_detour_ms"] = bare.crowdMs;
    state.counters["bare_sensing_ms"] = bare.sensingMs;
    state.counters["median_per_bare"] = median / std::max(1e-6, bare.total());
    state.counters["bodies_in_bullet"] = static_cast<double>(bare.bulletBodies);
    state.counters["fallen"] = fallen;
    state.counters["load_ms"] = race.loadMs;
    state.counters["peak_rss_mb"] = PeakRssMb();
    // Where the rest of the physics step goes: reading transforms, deriving and calling contacts.
    state.counters["phys_sync_ms"] = syncMs / frames;
    state.counters["phys_contacts_ms"] = contactsMs / frames;
    state.counters["phys_dispatch_ms"] = dispatchMs / frames;
    state.counters["trigger_pairs"] = physics.lastStepProfile().triggerPairs;
    state.counters["stickmen"] = 2 * static_cast<double>(state.range(0));
    rows.push_back({static_cast<int>(state.range(0)), median, worst, bare.total(),
                    median / std::max(1e-6, bare.total()), race.loadMs, PeakRssMb(), fallen,
                    bare.bulletBodies});
}

}  // namespace

BENCHMARK(BM_RaceFrame)
    ->Arg(50)
    ->Arg(100)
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
    // Peak memory only grows over the runs: each row's is the peak up to and including it.
    std::printf(
        "\n| per team | median ms | worst ms | bare ms | median / bare | fallen | bodies in Bullet | load + "
        "first frame ms | peak MB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %d | %.2f | %.2f | %.2f | %.2f | %d | %zu | %.1f | %.0f |\n", r.perTeam, r.median,
                    r.worst, r.bare, r.ratio, r.fallen, r.bulletBodies, r.loadMs, r.peakMb);
    const Row* hundred = nullptr;
    const Row* thousand = nullptr;
    for (const Row& r : rows) {
        if (r.perTeam == 100) hundred = &r;
        if (r.perTeam == 1000) thousand = &r;
    }
    if (hundred && thousand) std::printf("1000 / 100 per team: %.1fx\n", thousand->median / hundred->median);
    return 0;
}
