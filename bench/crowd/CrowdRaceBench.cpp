// Whole races on the test level with N stickmen per team (no drawing): from the first frame after
// the crowds are grown until the race is decided (leaders walking their routes, crowds following
// through their agents, grabbing, handing over, sensing rivals), then the result screen for
// kResultFrames frames (poses, faces turned to the camera). Every frame is timed; the median and
// 99th percentile are given over the race and, apart, over the result screen.
// Beside it, in the same run:
//  - the fair bare baseline (BareBaseline.h: Bullet stepping only what the game has in it,
//    DetourCrowd updating the same agents, a plain grid answering the same sensing), each timed
//    alone every two seconds of the race on the world as it is then;
//  - the floors (Floor.h: the same job on the bare libraries, with standing stickmen outside
//    Bullet and sensing included, as a DetourCrowd design and a flow-field design), stepped frame
//    by frame interleaved with the game's frames and following the game's leaders.
// Peak memory is the process's peak resident size over the same race played alone just before
// (reset before it; the floors and the bare copies are not in it).
// The game's frames above play on its own thread alone (project's workerThreads set to 1) and are
// timed in that thread's CPU time. The threaded column plays the same race again with
// kThreadedWorkers threads sharing the frame's passes, timed by the wall clock (the thread clock
// would miss the workers' time): pin such a run to that many cores of its own (taskset -c a,b,c,d).
// "same end" says whether it ended where the race played alone on one thread for the peak ended
// (every stickman's torso and whether it stands, to the bit).
// A table of the runs and the goals, as ratios, is printed at the end.

#include "BareBaseline.h"
#include "Floor.h"
#include "bench/BenchClock.h"
#include "bench/RaceCrowds.h"
#include "game/GameLogicController.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ragdoll/Puppet.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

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

// Result-screen frames timed per run (three seconds), bare frames per measurement, and the
// race's frames between two bare measurements.
constexpr int kResultFrames = 180;
constexpr int kBareFrames = 20;
constexpr int kBareEvery = 120;
// A race that is not decided in this many frames is cut off (and says so).
constexpr int kMostRaceFrames = 60 * 60;
// Threads of the threaded column, the game's own among them.
constexpr int kThreadedWorkers = 4;

double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The process's peak resident memory (VmHWM) or resident memory now (VmRSS), in MB; 0 where
// /proc is missing.
double ProcMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}
// Starts the peak over again (Linux: writing 5 to clear_refs resets VmHWM to the resident size).
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The result screen's frames in a function of their own, so instruction counts keep them apart.
[[gnu::noinline]] void ResultFrame(World& w, float dt) { w.Tick(dt); }

struct Series {
    std::vector<double> ms;
    double Quantile(double q) const {
        if (ms.empty()) return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, static_cast<std::size_t>(q * static_cast<double>(s.size())))];
    }
    double median() const { return Quantile(0.5); }
    double p99() const { return Quantile(0.99); }
};

struct Row {
    int perTeam;
    double raceMedian, raceP99, resultMedian, resultP99, bare, floorDetour, floorFlow, peakMb;
    int raceFrames, fallen, overlaps, floorDetourOverlaps, floorFlowOverlaps;
    bool decided;
    // The same race on kThreadedWorkers threads, wall clock; whether it ended as the serial one.
    double threadedMedian = 0, threadedP99 = 0, threadedResultMedian = 0;
    bool threadedSameEnd = false;
};
std::vector<Row> rows;
int lastRaceFrames = 0, lastBareFrames = 0;

// Standing team mates more than a fifth inside each other (torsos of radius 0.25 closer than
// 0.4 m), over a grid of 1 m cells; `fallen` counts the stickmen down.
int StandingOverlaps(World& w, int& fallen) {
    fallen = 0;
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
    return overlaps / 2;
}

// The crowd test level with both crowds grown to `perTeam` on `threads` threads, listening for the
// race's decision.
struct GrownRace {
    explicit GrownRace(int perTeam, int threads = 1) {
        Log::SetConsoleEnabled(false);
        Resources::SetRoot(CROWD_ASSETS_DIR);  // from any working folder
        LoadGlobalProjectSettings();
        ProjectSettings project = ProjectSettings::Global();
        project.workerThreads = threads;
        world = std::make_unique<World>(project);
        world->Module<SceneLoader>().LoadScene("crowd_test");
        world->Tick(1.0f / 60);
        bench::GrowCrowds(perTeam);
        logic = Tovrin::Game::GameLogicController::Instance();
        logic->OnGameSuccess.Subscribe(this, [this] { decided = true; });
        logic->OnGameFail.Subscribe(this, [this] { decided = true; });
    }
    ~GrownRace() {
        if (!logic) return;
        logic->OnGameSuccess.Unsubscribe(this);
        logic->OnGameFail.Unsubscribe(this);
    }
    GrownRace(const GrownRace&) = delete;
    GrownRace& operator=(const GrownRace&) = delete;

    std::unique_ptr<World> world;
    Ref<Tovrin::Game::GameLogicController> logic;
    bool decided = false;
};

// Where the race ended: every stickman's torso and whether it stands, in creation order.
std::vector<float> EndState(World& w) {
    std::vector<float> out;
    for (Puppet* p : w.FindObjectsOfType<Puppet>()) {
        out.push_back(p->isStanding() ? 1.0f : 0.0f);
        if (!p->torso()) continue;
        const Vector3 at = p->torso()->position();
        out.insert(out.end(), {at.x, at.y, at.z});
    }
    return out;
}

// The game's own peak memory over a whole race and its result screen: the same race played
// alone first (no floors or bare copies, whose memory would count too), from a trimmed heap.
// `end` is where it ended (the timed race below cannot tell: the bare copies step its bodies).
double GamePeakMb(int perTeam, std::vector<float>& end) {
    malloc_trim(0);
    ResetPeakMemory();
    {
        GrownRace grown(perTeam);
        World& w = *grown.world;
        bool& decided = grown.decided;
        for (int frame = 0; !decided && frame < kMostRaceFrames; ++frame) w.Tick(1.0f / 60);
        w.Run(kResultFrames / 60.0f, 1.0f / 60);
        end = EndState(w);
    }
    const double peak = ProcMb("VmHWM");
    malloc_trim(0);
    return peak;
}

struct Threaded {
    Series race, result;
    std::vector<float> end;
};

// The same whole race with kThreadedWorkers threads, its frames timed by the wall clock.
Threaded ThreadedRace(int perTeam) {
    Threaded t;
    GrownRace grown(perTeam, kThreadedWorkers);
    World& w = *grown.world;
    for (int frame = 0; !grown.decided && frame < kMostRaceFrames; ++frame) {
        const double t0 = WallMs();
        bench::GameFrame(w, 1.0f / 60);
        t.race.ms.push_back(WallMs() - t0);
    }
    for (int frame = 0; frame < kResultFrames; ++frame) {
        const double t0 = WallMs();
        ResultFrame(w, 1.0f / 60);
        t.result.ms.push_back(WallMs() - t0);
    }
    t.end = EndState(w);
    return t;
}

void BM_WholeRace(benchmark::State& state) {
    const int perTeam = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<float> serialEnd;
        const double gamePeakMb = GamePeakMb(perTeam, serialEnd);
        // Before the one-thread race: one race at a time holds the game's single instances.
        const Threaded threaded = ThreadedRace(perTeam);
        state.ResumeTiming();
        GrownRace grown(perTeam);
        World& w = *grown.world;
        auto& logic = grown.logic;
        bool& decided = grown.decided;
        PhysicsWorld& physics = w.Module<PhysicsWorld>();
        physics.profileClock = NowMs;
        NavMesh* mesh = w.FindObjectOfType<NavMesh>();
        const Transform& leader0 = logic->player->transform();
        const Transform& leader1 = logic->AIplayer->transform();
        bench::Floors floors(w, *mesh, perTeam, leader0.position(), leader1.position());

        Series race, result, floorDetour, floorFlow;
        double bare = 0;
        int bareRuns = 0, triggerPairs = 0, fallen = 0, overlaps = 0;
        for (int frame = 0; !decided && frame < kMostRaceFrames; ++frame) {
            const double t0 = NowMs();
            bench::GameFrame(w, 1.0f / 60);
            race.ms.push_back(NowMs() - t0);
            const bench::Floors::FrameMs f = floors.Frame(leader0.position(), leader1.position());
            floorDetour.ms.push_back(f.detour);
            floorFlow.ms.push_back(f.flow);
            if (frame % kBareEvery == kBareEvery / 2) {
                bare += bench::MeasureBare(w, kBareFrames).total();
                ++bareRuns;
                triggerPairs = std::max(triggerPairs, physics.lastStepProfile().triggerPairs);
            }
            if (frame == 6 * 60) overlaps = StandingOverlaps(w, fallen);  // crowds gathered mid-race
        }
        if (!bareRuns) {
            bare += bench::MeasureBare(w, kBareFrames).total();
            ++bareRuns;
        }
        for (int frame = 0; frame < kResultFrames; ++frame) {
            const double t0 = NowMs();
            ResultFrame(w, 1.0f / 60);
            result.ms.push_back(NowMs() - t0);
        }
        int fallenAtEnd = 0;
        StandingOverlaps(w, fallenAtEnd);
        Row r{perTeam,
              race.median(),
              race.p99(),
              result.median(),
              result.p99(),
              bare / bareRuns,
              floorDetour.median(),
              floorFlow.median(),
              gamePeakMb,
              static_cast<int>(race.ms.size()),
              fallen,
              overlaps,
              floors.detourOverlaps(),
              floors.flowOverlaps(),
              decided,
              threaded.race.median(),
              threaded.race.p99(),
              threaded.result.median(),
              threaded.end == serialEnd};
        lastRaceFrames = r.raceFrames;
        lastBareFrames = bareRuns * kBareFrames;
        state.counters["race_median_ms"] = r.raceMedian;
        state.counters["race_p99_ms"] = r.raceP99;
        state.counters["result_median_ms"] = r.resultMedian;
        state.counters["result_p99_ms"] = r.resultP99;
        state.counters["bare_ms"] = r.bare;
        state.counters["floor_detour_ms"] = r.floorDetour;
        state.counters["floor_flow_ms"] = r.floorFlow;
        state.counters["race_frames"] = r.raceFrames;
        state.counters["fallen_mid"] = fallen;
        state.counters["fallen_end"] = fallenAtEnd;
        state.counters["overlap_pairs"] = overlaps;
        state.counters["trigger_pairs"] = triggerPairs;
        state.counters["peak_rss_mb"] = r.peakMb;
        state.counters["threaded_median_ms"] = r.threadedMedian;
        state.counters["threaded_p99_ms"] = r.threadedP99;
        state.counters["threaded_result_median_ms"] = r.threadedResultMedian;
        state.counters["threaded_same_end"] = r.threadedSameEnd;
        rows.push_back(r);
    }
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace

BENCHMARK(BM_WholeRace)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // scripts/bench-instructions divides instruction counts by these (one size per run there).
    std::printf("\nframes per run: timed %d, bare %d, result %d\n", lastRaceFrames, lastBareFrames,
                kResultFrames);
    std::printf(
        "\n| per team | race frames | race median | race p99 | result median | result p99 | bare | floor "
        "DetourCrowd | floor flow field | race ÷ floor DC | growth vs 100 | fallen | overlaps (floor DC, "
        "flow) | "
        "peak MB | %d threads: race median (wall) | race p99 | result median | same end |\n",
        kThreadedWorkers);
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    const Row* hundred = nullptr;
    for (const Row& r : rows)
        if (r.perTeam == 100) hundred = &r;
    for (const Row& r : rows)
        std::printf(
            "| %d | %d%s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %d | %d (%d, %d) | "
            "%.0f | %.2f | %.2f | %.2f | %s |\n",
            r.perTeam, r.raceFrames, r.decided ? "" : " (cut off)", r.raceMedian, r.raceP99, r.resultMedian,
            r.resultP99, r.bare, r.floorDetour, r.floorFlow, r.raceMedian / std::max(1e-6, r.floorDetour),
            hundred ? (std::to_string(r.raceMedian / hundred->raceMedian).substr(0, 4) + "×").c_str() : "—",
            r.fallen, r.overlaps, r.floorDetourOverlaps, r.floorFlowOverlaps, r.peakMb, r.threadedMedian,
            r.threadedP99, r.threadedResultMedian, r.threadedSameEnd ? "yes" : "NO");
    std::printf("\nGoals (one core):\n");
    for (const Row& r : rows) {
        const double p99 = r.raceP99 / r.raceMedian, screen = r.resultMedian / r.raceMedian,
                     floor = r.raceMedian / std::max(1e-6, r.floorDetour);
        std::printf(
            "  %4d/team: p99 ÷ median %.2f (≤ 1.5 %s), result ÷ race %.2f (≤ 1.2 %s), race ÷ floor %.2f "
            "(≤ 1.5 %s)",
            r.perTeam, p99, Verdict(p99 <= 1.5), screen, Verdict(screen <= 1.2), floor,
            Verdict(floor <= 1.5));
        if (r.perTeam == 1000)
            std::printf(", median %.2f ms (≤ 8 %s), peak %.0f MB (< 90 %s)", r.raceMedian,
                        Verdict(r.raceMedian <= 8), r.peakMb, Verdict(r.peakMb < 90));
        if (r.perTeam == 2000)
            std::printf(", median %.2f ms (≤ 20 %s), peak %.0f MB (< 150 %s)", r.raceMedian,
                        Verdict(r.raceMedian <= 20), r.peakMb, Verdict(r.peakMb < 150));
        std::printf("\n");
    }
    for (const Row& r : rows)
        if (hundred && r.perTeam == 1000) {
            const double g = r.raceMedian / hundred->raceMedian;
            std::printf("  growth 1000 ÷ 100 per team: %.1f× (≤ 12 %s)\n", g, Verdict(g <= 12));
        }
    std::printf("\nGoals (%d threads, wall clock):\n", kThreadedWorkers);
    for (const Row& r : rows) {
        std::printf("  %4d/team: race median %.2f ms, %.2f× the one-thread median (its CPU time)%s",
                    r.perTeam, r.threadedMedian, r.threadedMedian / std::max(1e-6, r.raceMedian),
                    r.threadedSameEnd ? "" : ", NOT the same end as on one thread");
        if (r.perTeam == 2000)
            std::printf(", with %d workers 2 000/team ≤ 10 ms %s", kThreadedWorkers,
                        Verdict(r.threadedMedian <= 10));
        std::printf("\n");
    }
    return 0;
}
