// Cost of the frame loop itself: N objects, each with a component whose frame step does nothing
// worth measuring, so what is left is the world's own bookkeeping per object.
#include "bench/BenchClock.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace platform;

namespace {
struct Idle : Component {
    int frames = 0;
    void OnFrame() override { ++frames; }
};
struct Inert : Component {};
// Works out where it aims every frame; the pointing one also draws it as a debug ray, as game
// code may leave in.
struct Aiming : Component {
    Vector3 aim{0};
    void OnFrame() override { aim = transform().position() + Vector3(0, 0, 10); }
};
struct Pointing : Component {
    Vector3 aim{0};
    void OnFrame() override {
        const Vector3 from = transform().position();
        aim = from + Vector3(0, 0, 10);
        Debug::DrawLine(world(), from, aim, Color::Red());
    }
};

using bench::NowMs;
}  // namespace

static void BM_FrameWithIdleComponents(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("o").AddComponent<Idle>();
    world.Tick(1 / 60.f);
    for (auto _ : state) world.Tick(1 / 60.f);
    state.counters["ns_per_object"] =
        benchmark::Counter(state.iterations() * static_cast<double>(n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithIdleComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Components that have no frame step cost nothing per frame.
static void BM_FrameWithInertComponents(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("o").AddComponent<Inert>();
    for (auto _ : state) world.Tick(1 / 60.f);
}
BENCHMARK(BM_FrameWithInertComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Debug lines left in game code cost nothing worth measuring while debug drawing is off: the same
// frame with components that draw their aim (drawing off) and with components that only work it
// out, ticked alternately in one run, and their ratio.
static void BM_FrameWithDebugRaysOff(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    const int n = static_cast<int>(state.range(0));
    World drawing, counting;
    for (int i = 0; i < n; ++i) {
        drawing.CreateObject("o").AddComponent<Pointing>();
        counting.CreateObject("o").AddComponent<Aiming>();
    }
    drawing.Tick(1 / 60.f);
    counting.Tick(1 / 60.f);
    std::vector<double> withRays, without;
    for (auto _ : state) {
        double t = NowMs();
        drawing.Tick(1 / 60.f);
        withRays.push_back(NowMs() - t);
        t = NowMs();
        counting.Tick(1 / 60.f);
        without.push_back(NowMs() - t);
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double a = median(withRays), b = median(without);
    state.counters["rays_off_ms"] = a;
    state.counters["plain_ms"] = b;
    state.counters["rays_off_per_plain"] = a / std::max(1e-9, b);
}
BENCHMARK(BM_FrameWithDebugRaysOff)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(300);

BENCHMARK_MAIN();
