// The animators of a stickman crowd: every one running the stickman controller, its walk speed
// changing each frame and its attack clip switching the punch on and off.

#include "platform/anim/Animator.h"
#include "platform/core/World.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace platform;

namespace {

struct PunchVolume : Component {
    int switches = 0;
    void EnablePunch() { ++switches; }
    void DisablePunch() { ++switches; }
};

}  // namespace

PLATFORM_COMPONENT(PunchVolume) {
    type.Method("EnablePunch", &PunchVolume::EnablePunch);
    type.Method("DisablePunch", &PunchVolume::DisablePunch);
}

namespace {

void BM_CrowdAnimatorsFrame(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Resources::SetRoot(CROWD_ASSETS_DIR);
    World world;
    auto controller = AnimatorController::Load("anim/Stickman");
    std::vector<Animator*> animators;
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& o = world.CreateObject("Stickman");
        o.AddComponent<PunchVolume>();
        Animator* a = o.AddComponent<Animator>();
        a->SetController(controller);
        if (i % 4 == 0) a->SetInteger("ActionIndex", 1);  // a quarter of the crowd fights
        animators.push_back(a);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (std::size_t i = 0; i < animators.size(); ++i)
            animators[i]->SetFloat("Forward", ((frame + static_cast<int>(i)) % 30) / 30.0f);
        world.Tick(1 / 60.f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CrowdAnimatorsFrame)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
