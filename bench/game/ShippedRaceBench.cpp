// The autoplayed race on the biggest shipped level with both crowds grown to N stickmen per team
// (through the leaders' AddOneFollower, the call math pads make), no drawing: median and worst
// milliseconds per frame, and in the same run the bare cost of Bullet stepping the same bodies
// and of the navigation crowd updating the same agents, with the ratio of the frame to that.

#include "crowd/PlayerSignController.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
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
#include <memory>
#include <vector>

using namespace platform;

namespace {

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void BM_ShippedRace(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Resources::SetRoot(CROWD_ASSETS_DIR);
    LoadGlobalProjectSettings();
    auto world = std::make_unique<World>(ProjectSettings::Global());
    World& w = *world;
    w.Module<SceneLoader>().LoadScene("race3");
    StickPilot::EngageAll(w);
    auto logic = Tovrin::Game::GameLogicController::Instance();
    Tovrin::Game::GameUIController::Instance()->StartGame();
    const int perTeam = static_cast<int>(state.range(0));
    for (PlayerSignController* leader : {logic->player.Get(), logic->AIplayer.Get()})
        while (static_cast<int>(leader->followers.size()) < perTeam) leader->AddOneFollower();
    PhysicsWorld& physics = w.Module<PhysicsWorld>();
    physics.profileClock = NowMs;
    w.Run(3.0f, 1.0f / 60);  // the crowds spread out behind their leaders

    std::vector<double> frameMs;
    double bulletMs = 0;
    for (auto _ : state) {
        const double steps = w.time.fixedTime;
        const double t0 = NowMs();
        w.Tick(1.0f / 60);
        frameMs.push_back(NowMs() - t0);
        if (w.time.fixedTime != steps) bulletMs += physics.lastStepProfile().simulateMs;
    }
    Navigation& nav = w.Module<Navigation>();
    double navMs = 0;
    const int navRuns = 30;
    for (int i = 0; i < navRuns; ++i) {
        const double t0 = NowMs();
        nav.Frame(1.0f / 60);
        navMs += NowMs() - t0;
    }
    std::sort(frameMs.begin(), frameMs.end());
    double total = 0;
    for (double f : frameMs) total += f;
    const double frames = static_cast<double>(frameMs.size());
    const double bare = bulletMs / frames + navMs / navRuns;
    state.counters["median_ms"] = frameMs[frameMs.size() / 2];
    state.counters["worst_ms"] = frameMs.back();
    state.counters["bullet_ms"] = bulletMs / frames;
    state.counters["detour_ms"] = navMs / navRuns;
    state.counters["median_per_bare"] = frameMs[frameMs.size() / 2] / std::max(1e-6, bare);
    state.counters["stickmen"] = 2.0 * perTeam;
}

}  // namespace

BENCHMARK(BM_ShippedRace)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(180);
BENCHMARK_MAIN();
