// One physics step of a crowd of puppets standing and walking on a floor, as a race has them:
// packed round a leader, each pinned to a target that circles it.

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace platform;

namespace {

struct Crowd {
    std::unique_ptr<World> world;
    std::vector<Transform*> targets;
    std::vector<Puppet*> puppets;
    float angle = 0;

    explicit Crowd(int count) {
        ProjectSettings settings;
        settings.layers[6] = "Ground";
        settings.layers[9] = "Stickman";
        settings.layers[11] = "Hand";
        settings.SetLayersCollide(9, 9, false);   // stickmen pass through each other
        settings.SetLayersCollide(11, 9, false);  // and through hands
        settings.SetLayersCollide(11, 11, false);
        world = std::make_unique<World>(settings);
        Log::SetConsoleEnabled(false);
        SceneObject& ground = world->CreateObject("Ground");
        ground.layer = 6;
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>()->size = {200, 1, 200};
        World::CreationBatch batch(*world);
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i) {
            SceneObject& t = world->CreateObject("Target");
            t.transform().SetPosition({(i % side) * 0.8f - side * 0.4f, 0, (i / side) * 0.8f - side * 0.4f});
            targets.push_back(&t.transform());
            Puppet* p = world->CreateObject("Stickman").AddComponent<Puppet>();
            p->target = Ref<Transform>(t.transform());
            puppets.push_back(p);
        }
    }

    void Step() {
        // Every target moves each step, as the navigation agents move them.
        angle += 0.02f;
        const Vector3 d(std::cos(angle) * 0.04f, 0, std::sin(angle) * 0.04f);
        for (Transform* t : targets) t->Translate(d, true);
        world->Tick(0.02f);
    }
};

void BM_PuppetCrowdStep(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (int i = 0; i < 50; ++i) crowd.Step();  // settle onto the floor
    for (auto _ : state) crowd.Step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PuppetCrowdStep)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same crowd with a hit every step, so some of it is always down or getting up.
void BM_PuppetCrowdStepWithFalls(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (int i = 0; i < 50; ++i) crowd.Step();
    std::size_t next = 0;
    for (auto _ : state) {
        for (int k = 0; k < 5; ++k) {
            Puppet* p = crowd.puppets[next++ % crowd.puppets.size()];
            p->Hit(10000, Vector3(0), p->torso()->position());
        }
        crowd.Step();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PuppetCrowdStepWithFalls)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
