// A whole race frame on the test level with N stickmen per team (no drawing): leaders walking
// their routes, crowds following through their agents, grabbing, handing over, sensing rivals.
// Beside it, in the same run, the bare cost of Bullet stepping the same bodies and of DetourCrowd
// updating the same agents, and the ratio of the whole frame to that bare cost.

#include "crowd/PlayerSignController.h"
#include "game/GameLogicController.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/SceneLoader.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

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
    double frameMs = 0, bulletMs = 0;
    long frames = 0;
    for (auto _ : state) {
        const double steps = w.time.fixedTime;
        const double t0 = NowMs();
        w.Tick(1.0f / 60);
        frameMs += NowMs() - t0;
        if (w.time.fixedTime != steps) bulletMs += physics.lastStepProfile().simulateMs;
        ++frames;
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
    const double frame = frameMs / frames, bullet = bulletMs / frames, crowd = navMs / navRuns;
    state.counters["frame_ms"] = frame;
    state.counters["bullet_ms"] = bullet;
    state.counters["detour_ms"] = crowd;
    state.counters["frame_per_bare"] = frame / std::max(1e-6, bullet + crowd);
    state.counters["stickmen"] = 2 * static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_RaceFrame)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(240);
BENCHMARK_MAIN();
