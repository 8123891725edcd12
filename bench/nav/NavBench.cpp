// Cost of the crowd per frame: N stickmen chasing two leaders that run circles round a 60 x 60 m
// level with ten boxes, each stickman aiming for its own spot around its leader, as a race does.
// Reported per avoidance quality, since that is what a level trades for speed, with the crowds'
// own update and the navigation module's work around it apart.
#include "bench/BenchClock.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/Navigation.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

using namespace platform;

namespace {

// Times a NavAgent crowd inside a World ticked at a fixed 1/60 s, and separately the building of
// the level's mesh. The crowd benchmarks only choose agent settings and whether the leaders stop;
// RunFollowers does the rest: it builds the mesh, places the agents, warms them up untimed, then
// measures one Tick per iteration. The leaders are no objects, just points computed from a time,
// so the crowd follows destinations that are set again before each Tick. Results leave through the
// benchmark state's counters, with path state and overlaps sampled once after the last frame.
std::vector<NavBuildBox> Level() {
    // The slab is 1 m thick and centred at y = -0.5, so its top lies at y = 0, where the boxes
    // stand and the agents start.
    std::vector<NavBuildBox> boxes{{glm::translate(Matrix4(1), {0, -0.5f, 0}), {60, 1, 60}, true}};
    for (int i = 0; i < 10; ++i) {
        // Two rows of five: i = 7 gives x = -22 + 2 * 11 = 0 and z = 12.
        const float x = -22.0f + (i % 5) * 11.0f, z = i < 5 ? -12.0f : 12.0f;
        boxes.push_back({glm::translate(Matrix4(1), {x, 1, z}), {3, 2, 3}, false});
    }
    return boxes;
}

// At 0.25 rad/s on an 18 m radius a leader moves at 4.5 m/s, a little under the followers' 5 m/s,
// so they can catch up. Leader 1 is half a turn ahead of leader 0, on the opposite side of the
// circle.
Vector3 LeaderAt(int leader, double t) {
    const float a = static_cast<float>(t * 0.25) + leader * math::kPi;
    return {std::cos(a) * 18.0f, 0, std::sin(a) * 18.0f};
}

/// Followers' settings beyond their avoidance, as a template gives them.
struct FollowerSettings {
    const char* name;
    AvoidanceQuality avoidance;
    float neighbourRange, pathOptimizationRange;
    bool optimizeTopology;
    // Last and defaulted, so entries that end at optimizeTopology get 2.
    float separationWeight = 2.0f;
};
// The baseline: the two leader benchmarks copy it and replace only the avoidance, and it is also
// variant 0 of the settings table.
const FollowerSettings kToday{"today", AvoidanceQuality::Low, 3.0f, 30.0f, true};

/// `leadersStop`: after the warm-up the leaders stand where they are, and so, soon, do their crowds.
void RunFollowers(benchmark::State& state, int n, const FollowerSettings& settings,
                  bool leadersStop = false) {
    Log::SetConsoleEnabled(false);
    World world;
    auto* mesh = world.CreateObject("Level").AddComponent<NavMesh>();
    mesh->maxAgentRadius = 0.3f;
    mesh->retargetDistance = 0.5f;
    mesh->Build(Level());
    struct Follower {
        NavAgent* agent;
        int leader;
        Vector3 spot;
    };
    std::vector<Follower> crowd;
    for (int i = 0; i < n; ++i) {
        auto& o = world.CreateObject("Stickman");
        const int leader = i % 2;
        // Each leader's followers start in rows of 20, 0.7 m apart, which clears two radii of 0.3.
        // For i = 45 the leader is 1, the column 22 % 20 = 2 and the row 1, so the offset is
        // (-5.6, 0, -6.3).
        const Vector3 start = LeaderAt(leader, 0) + Vector3((i / 2 % 20) * 0.7f - 7, 0, (i / 40) * 0.7f - 7);
        o.transform().SetPosition(start);
        auto* a = o.AddComponent<NavAgent>();
        a->radius = 0.3f;
        a->speed = 5.0f;
        a->avoidance = settings.avoidance;
        a->neighbourRange = settings.neighbourRange;
        a->pathOptimizationRange = settings.pathOptimizationRange;
        a->optimizeTopology = settings.optimizeTopology;
        a->separationWeight = settings.separationWeight;
        const float angle = world.random.Range(0.0f, 2 * math::kPi);
        // The ring of spots widens with the root of the crowd: 1.75 to 2.25 m for 100 agents,
        // about 5.2 to 5.7 m for 2000.
        const float r = world.random.Range(0.75f, 1.25f) + std::sqrt(static_cast<float>(n)) * 0.1f;
        crowd.push_back({a, leader, {std::cos(angle) * r, 0, std::sin(angle) * r}});
    }
    double leaderTime = 0;
    // Reads leaderTime by reference, so that must be updated before the call for the leaders to
    // move.
    const auto retarget = [&] {
        for (Follower& f : crowd) f.agent->SetDestination(LeaderAt(f.leader, leaderTime) + f.spot);
    };
    for (int i = 0; i < 120; ++i) {  // the crowd gets going before the clock runs
        leaderTime = world.time.time;
        retarget();
        world.Tick(1 / 60.f);
    }
    if (leadersStop)  // ... and gathers round the stopped leaders
        for (int i = 0; i < 360; ++i) {
            // leaderTime keeps its last warm-up value here, so every call sets the same
            // destinations again.
            retarget();
            world.Tick(1 / 60.f);
        }
    Navigation& nav = world.Module<Navigation>();
    // The module's profile and the frame timing below read the same clock, which makes their
    // milliseconds comparable.
    nav.profileClock = bench::NowMs;
    double ms = 0, crowdMs = 0, ownMs = 0;
    for (auto _ : state) {
        if (!leadersStop) leaderTime = world.time.time;
        retarget();
        // Taken after retarget, so ms_per_frame leaves out the SetDestination calls, while the
        // benchmark's own reported time includes them.
        const double t0 = bench::NowMs();
        world.Tick(1 / 60.f);
        ms += bench::NowMs() - t0;
        crowdMs += nav.lastProfile().crowdMs;
        ownMs += nav.lastProfile().ownMs;
    }
    int onPath = 0;
    // An agent still waiting for its path counts as off path.
    for (const Follower& f : crowd) onPath += f.agent->hasPath() && !f.agent->pathPending();
    // Piling: pairs of stickmen standing more than a fifth inside each other (closer than 0.48 m
    // for radius 0.3), counted over a grid of 1 m cells.
    std::unordered_map<std::uint64_t, std::vector<Vector3>> cells;
    // Both halves go through uint32_t first: a negative z widened directly would sign-extend and
    // overwrite the x half. (-1, 2) becomes 0xFFFFFFFF00000002.
    auto key = [](int x, int z) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
               static_cast<std::uint32_t>(z);
    };
    for (const Follower& f : crowd) {
        const Vector3 p = f.agent->transform().position();
        // floor keeps cells 1 m wide below zero too: -0.3 falls in cell -1, where a plain cast
        // would give 0.
        cells[key(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.z)))].push_back(p);
    }
    int overlaps = 0;
    for (const Follower& f : crowd) {
        const Vector3 p = f.agent->transform().position();
        const int cx = static_cast<int>(std::floor(p.x)), cz = static_cast<int>(std::floor(p.z));
        // The nine cells around the agent are enough because the 0.48 m limit is shorter than a
        // cell; a limit above 1 m would need a wider search.
        for (int x = cx - 1; x <= cx + 1; ++x)
            for (int z = cz - 1; z <= cz + 1; ++z) {
                auto it = cells.find(key(x, z));
                if (it == cells.end()) continue;
                for (const Vector3& q : it->second) {
                    const float dx = p.x - q.x, dz = p.z - q.z, d2 = dx * dx + dz * dz;
                    // d2 > 0 skips the agent itself, which is stored in its own cell.
                    if (d2 > 0 && d2 < 0.48f * 0.48f) ++overlaps;
                }
            }
    }
    // Each pair was found once from either end, hence the half.
    state.counters["overlap_pairs"] = overlaps / 2;
    const double frames = static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms / frames;
    state.counters["detour_ms"] = crowdMs / frames;
    state.counters["module_ms"] = ownMs / frames;
    state.counters["on_path_pct"] = 100.0 * onPath / n;
}

}  // namespace

// The second argument is cast straight to AvoidanceQuality, so the registered numbers must follow
// that enum's values.
static void BM_CrowdFollowingTwoLeaders(benchmark::State& state) {
    FollowerSettings s = kToday;
    s.avoidance = static_cast<AvoidanceQuality>(state.range(1));
    RunFollowers(state, static_cast<int>(state.range(0)), s);
}
BENCHMARK(BM_CrowdFollowingTwoLeaders)
    ->ArgsProduct({{100, 500, 1000, 2000}, {0, 1, 2, 3}})
    ->ArgNames({"agents", "avoidance"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// What the followers' other settings cost and how crowd-like they leave them, on low avoidance.
const FollowerSettings kVariants[] = {
    kToday,
    {"neighbours_2r", AvoidanceQuality::Low, 2.0f, 30.0f, true},
    {"neighbours_2.5r", AvoidanceQuality::Low, 2.5f, 30.0f, true},
    {"straighten_10r", AvoidanceQuality::Low, 3.0f, 10.0f, true},
    {"straighten_off", AvoidanceQuality::Low, 3.0f, 0.0f, true},
    {"topology_off", AvoidanceQuality::Low, 3.0f, 30.0f, false},
    {"straighten_off_topology_off", AvoidanceQuality::Low, 3.0f, 0.0f, false},
    {"neighbours_2r_straighten_10r_topology_off", AvoidanceQuality::Low, 2.0f, 10.0f, false},
    {"no_avoidance_separation_4", AvoidanceQuality::None, 3.0f, 30.0f, true, 4.0f},
    {"no_avoidance_separation_8", AvoidanceQuality::None, 3.0f, 30.0f, true, 8.0f},
    {"no_avoidance_separation_8_straighten_off_topology_off", AvoidanceQuality::None, 3.0f, 0.0f, false,
     8.0f},
    {"separation_4_straighten_off_topology_off", AvoidanceQuality::Low, 3.0f, 0.0f, false, 4.0f},
    {"separation_6_straighten_off_topology_off", AvoidanceQuality::Low, 3.0f, 0.0f, false, 6.0f},
    {"no_avoidance_separation_16_straighten_off_topology_off", AvoidanceQuality::None, 3.0f, 0.0f, false,
     16.0f},
    {"neighbours_2r_separation_4_straighten_off_topology_off", AvoidanceQuality::Low, 2.0f, 0.0f, false,
     4.0f},
    {"neighbours_2r_separation_6_straighten_off_topology_off", AvoidanceQuality::Low, 2.0f, 0.0f, false,
     6.0f},
    {"neighbours_2.5r_separation_3_straighten_off_topology_off", AvoidanceQuality::Low, 2.5f, 0.0f, false,
     3.0f},
};

// The same crowds standing round their stopped leaders: what standing agents cost.
static void BM_CrowdStandingRoundTwoLeaders(benchmark::State& state) {
    FollowerSettings s = kToday;
    s.avoidance = static_cast<AvoidanceQuality>(state.range(1));
    RunFollowers(state, static_cast<int>(state.range(0)), s, true);
}
BENCHMARK(BM_CrowdStandingRoundTwoLeaders)
    ->ArgsProduct({{1000, 2000}, {1}})
    ->ArgNames({"agents", "avoidance"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

static void BM_FollowerSettings(benchmark::State& state) {
    const FollowerSettings& s = kVariants[state.range(1)];
    // The variant argument is only an index, so the label is what names the settings in the
    // output.
    state.SetLabel(s.name);
    RunFollowers(state, static_cast<int>(state.range(0)), s);
}
// The range includes both ends, hence the - 1. A new table entry is picked up by itself, but one
// inserted midway shifts the later indices.
BENCHMARK(BM_FollowerSettings)
    ->ArgsProduct({{1000, 2000}, benchmark::CreateDenseRange(0, std::size(kVariants) - 1, 1)})
    ->ArgNames({"agents", "variant"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

static void BM_BuildLevelMesh(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    auto* mesh = world.CreateObject("Level").AddComponent<NavMesh>();
    // Benchmark arguments are integers, so the cell size comes in centimetres: 15 becomes 0.15 m.
    mesh->cellSize = static_cast<float>(state.range(0)) / 100.0f;
    const auto boxes = Level();
    // The boxes are made once outside the loop, so only Build is timed, repeated on the same
    // component.
    for (auto _ : state) benchmark::DoNotOptimize(mesh->Build(boxes));
}
BENCHMARK(BM_BuildLevelMesh)->Arg(30)->Arg(15)->ArgName("cell_cm")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
