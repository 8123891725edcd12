// Cost of the tween step: N objects each moved by its own position tween, as a big crowd of
// goods or rows all sliding at once. The baseline is the same world with no tween playing, so
// ns_per_tween is the tween step's own share of the frame, setting the transform included.
#include "platform/core/World.h"
#include "platform/tween/TweenRunner.h"
#include "platform/tween/Tweens.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

void MakeObjects(World& world, int n) {
    for (int i = 0; i < n; ++i) world.CreateObject("good").transform().SetPosition({float(i), 0, 0});
}

}  // namespace

// Tweens that last for the whole run (endless yoyo), so the count stays at N every frame.
static void BM_PositionTweensPerFrame(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    MakeObjects(world, n);
    for (Transform* t : world.roots())
        Tweens::Move(*t, t->position() + Vector3(0, 5, 3), 0.7f).SetLoops(-1, LoopType::Yoyo);
    world.Tick(1 / 60.f);
    for (auto _ : state) world.Tick(1 / 60.f);
    state.counters["ns_per_tween"] =
        benchmark::Counter(state.iterations() * static_cast<double>(n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PositionTweensPerFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same world with nothing tweening: subtract to get the tween step alone.
static void BM_FrameWithoutTweens(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    MakeObjects(world, n);
    world.Module<TweenRunner>();
    for (auto _ : state) world.Tick(1 / 60.f);
    state.counters["ns_per_object"] =
        benchmark::Counter(state.iterations() * static_cast<double>(n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithoutTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Making, playing out and freeing short tweens: the cost of a burst of new tweens (goods into a car).
static void BM_MakeAndFinishTweens(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    const int n = static_cast<int>(state.range(0));
    MakeObjects(world, n);
    for (auto _ : state) {
        for (Transform* t : world.roots()) Tweens::Jump(*t, t->position(), 3, 1, 0);
        world.Tick(1 / 60.f);
    }
    state.counters["ns_per_tween"] =
        benchmark::Counter(state.iterations() * static_cast<double>(n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeAndFinishTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
