// The first shipped level as a player sees it mid-race, both crowds grown to N stickmen per team
// (through the leaders' AddOneFollower, the call math pads make): the draw calls of one off-screen
// frame, which must stay the same whatever the crowd and at most 60, and the CPU time to gather
// the frame's draw list, beside the bare cost in the same run of what any renderer must do for
// as many shapes (compose each one's model matrix with GLM and store it), with the ratio.

#include "bench/BenchClock.h"
#include "bench/RaceCrowds.h"
#include "crowd/StickPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/Timer.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/RenderModule.h"
#include "platform/view/Camera.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace platform;

namespace {

using bench::NowMs;

// The bare job: a model matrix per shape from a position, a turn and a size, into a buffer.
double BareMatricesMs(std::size_t shapes, int rounds) {
    std::vector<Matrix4> out(shapes);
    const double t0 = NowMs();
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < shapes; ++i) {
            const float f = static_cast<float>(i) * 0.01f + static_cast<float>(r);
            out[i] =
                glm::scale(glm::rotate(glm::translate(Matrix4(1), Vector3(f, 0, -f)), f, Vector3(0, 1, 0)),
                           Vector3(1, 1 + f * 0.001f, 1));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return (NowMs() - t0) / rounds;
}

// The draw calls of one off-screen frame of what the world shows now.
int DrawCalls(World& w) {
    RenderModule& render = w.Module<RenderModule>();
    std::string error;
    auto backend = MakeOffscreenBackend(540, 960, &error);
    if (!backend) return -1;
    render.AttachBackend(backend);
    render.RenderNow();
    const int calls = render.lastFrame().drawCalls;
    render.AttachBackend(nullptr);
    return calls;
}

// The result screen after a short race: every stickman dances or falls with its face shown.
void BM_ResultFrame(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Resources::SetRoot(CROWD_ASSETS_DIR);
    LoadGlobalProjectSettings();
    auto world = std::make_unique<World>(ProjectSettings::Global());
    World& w = *world;
    w.jobs.SetThreads(1);  // timed in this thread's CPU time: the game's thread alone
    w.screen = {540, 960};
    w.Module<SceneLoader>().LoadScene("race1");
    StickPilot::EngageAll(w);
    auto logic = Tovrin::Game::GameLogicController::Instance();
    logic->timer->totalSecond = 4;
    Tovrin::Game::GameUIController::Instance()->StartGame();
    const int perTeam = static_cast<int>(state.range(0));
    bench::GrowCrowds(perTeam);
    bool decided = false;
    logic->OnGameSuccess.Subscribe(&decided, [&] { decided = true; });
    logic->OnGameFail.Subscribe(&decided, [&] { decided = true; });
    for (int f = 0; f < 60 * 20 && !decided; ++f) w.Tick(1.0f / 60);
    w.Run(1.0f, 1.0f / 60);
    int calls = 0;
    for (auto _ : state) calls = DrawCalls(w);
    state.counters["perTeam"] = perTeam;
    state.counters["drawCalls"] = calls;
    std::printf("result frame, %d per team: %d draw calls%s\n", perTeam, calls,
                calls <= 60 ? "" : " (over 60!)");
}

void BM_RaceFrame(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Resources::SetRoot(CROWD_ASSETS_DIR);
    LoadGlobalProjectSettings();
    auto world = std::make_unique<World>(ProjectSettings::Global());
    World& w = *world;
    w.jobs.SetThreads(1);  // timed in this thread's CPU time: the game's thread alone
    w.screen = {540, 960};
    w.Module<SceneLoader>().LoadScene("race1");
    StickPilot::EngageAll(w);
    auto logic = Tovrin::Game::GameLogicController::Instance();
    Tovrin::Game::GameUIController::Instance()->StartGame();
    const int perTeam = static_cast<int>(state.range(0));
    bench::GrowCrowds(perTeam);
    w.Run(6.0f, 1.0f / 60);  // the crowds run after their leaders, goods are carried, labels rise

    RenderModule& render = w.Module<RenderModule>();
    std::string error;
    auto backend = MakeOffscreenBackend(540, 960, &error);
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    render.AttachBackend(backend);
    render.RenderNow();
    const FrameStats frame = render.lastFrame();

    DrawList list;
    const Camera* camera = Camera::main(w);
    double gatherMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        const double t0 = NowMs();
        list.Clear();
        render.Gather(list, camera);
        gatherMs += NowMs() - t0;
        ++rounds;
        benchmark::DoNotOptimize(list.shapeCount());
    }
    gatherMs /= std::max(1, rounds);
    const double bareMs = BareMatricesMs(list.shapeCount(), 50);
    state.counters["perTeam"] = perTeam;
    state.counters["drawCalls"] = frame.drawCalls;
    state.counters["shapes"] = static_cast<double>(list.shapeCount());
    state.counters["gatherMs"] = gatherMs;
    state.counters["bareMs"] = bareMs;
    state.counters["gatherPerBare"] = bareMs > 0 ? gatherMs / bareMs : 0;
    std::printf(
        "race frame, %d per team: %d draw calls%s, %zu shapes, gather %.3f ms = %.1f x the bare %.3f ms\n",
        perTeam, frame.drawCalls, frame.drawCalls <= 60 ? "" : " (over 60!)", list.shapeCount(), gatherMs,
        bareMs > 0 ? gatherMs / bareMs : 0.0, bareMs);
    render.AttachBackend(nullptr);
}

}  // namespace

BENCHMARK(BM_RaceFrame)->Arg(6)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ResultFrame)->Arg(6)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
