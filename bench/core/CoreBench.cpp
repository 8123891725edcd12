// Cost of the frame loop itself: N objects, each with a component whose frame step does nothing
// worth measuring, so what is left is the world's own bookkeeping per object.
#include "platform/core/World.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {
struct Idle : Component {
    int frames = 0;
    void OnFrame() override { ++frames; }
};
struct Inert : Component {};
}  // namespace

static void BM_FrameWithIdleComponents(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("o").AddComponent<Idle>();
    world.Tick(1 / 60.f);
    for (auto _ : state) world.Tick(1 / 60.f);
    state.counters["ns_per_object"] = benchmark::Counter(
        state.iterations() * static_cast<double>(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

BENCHMARK_MAIN();
