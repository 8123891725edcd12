// A whole race frame on the test level with N stickmen per team (no drawing): leaders walking
// their routes, crowds following through their agents, grabbing, handing over, sensing rivals.
// Beside it, in the same run, the bare cost of Bullet stepping the same bodies and of DetourCrowd
// updating the same agents, and the ratio of the whole frame to that bare cost. Frame times are
// given as mean, median and worst of the timed frames.

#include "crowd/PlayerSignController.h"
#include "game/GameLogicController.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace platform;

namespace {

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Race {
    std::unique_ptr<World> world;
    explicit Race(int perTeam) {
        Log::SetConsoleEnabled(false);
        LoadGlobalProjectSettings();
        world = std::make_unique<World>(ProjectSettings::Global());
        world->Module<SceneLoader>().LoadScene("crowd_test");
        auto logic = Tovrin::Game::GameLogicController::Instance();
        for (PlayerSignController* leader : {logic->player.Get(), logic->AIplayer.Get()})
            while (static_cast<int>(leader->followers.size()) < perTeam) leader->AddOneFollower();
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
        w.Tick(1.0f / 60);
        frameMs.push_back(NowMs() - t0);
        if (w.time.fixedTime != steps) {
            const PhysicsStepProfile& p = physics.lastStepProfile();
            bulletMs += p.simulateMs;
            syncMs += p.syncMs;
            contactsMs += p.contactsMs;
            dispatchMs += p.dispatchMs;
        }
    }
    // DetourCrowd alone on the same agents, right after.
    Navigation& nav = w.Module<Navigation>();
    double navMs = 0;
    const int navRuns = 60;
    for (int i = 0; i < navRuns; ++i) {
        const double t0 = NowMs();
        nav.Frame(1.0f / 60);
        navMs += NowMs() - t0;
    }
    const double frames = static_cast<double>(frameMs.size());
    double total = 0;
    for (double f : frameMs) total += f;
    std::sort(frameMs.begin(), frameMs.end());
    const double frame = total / frames, median = frameMs[frameMs.size() / 2], worst = frameMs.back();
    const double bullet = bulletMs / frames, crowd = navMs / navRuns;
    state.counters["frame_ms"] = frame;
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = worst;
    state.counters["bullet_ms"] = bullet;
    state.counters["detour_ms"] = crowd;
    state.counters["frame_per_bare"] = frame / std::max(1e-6, bullet + crowd);
    // Where the rest of the physics step goes: reading transforms, deriving and calling contacts.
    state.counters["phys_sync_ms"] = syncMs / frames;
    state.counters["phys_contacts_ms"] = contactsMs / frames;
    state.counters["phys_dispatch_ms"] = dispatchMs / frames;
    state.counters["trigger_pairs"] = physics.lastStepProfile().triggerPairs;
    state.counters["stickmen"] = 2 * static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_RaceFrame)->Arg(50)->Arg(200)->Arg(300)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(240);
BENCHMARK_MAIN();
