// A crowd of upright capsules running to two leaders, each with a sensing volume: the shape of a
// crowd race at its busiest. Prints milliseconds per physics step and the share of it spent
// deriving contacts (trigger overlaps from the grid, solid begins from Bullet's manifolds), and
// that cost per pair found, which stays flat as the crowd grows.

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace platform;

namespace {

constexpr int kGround = 6, kStickman = 9, kSensor = 12;

// Runs at its own speed toward its leader, as a navigation driver would steer it.
struct Runner : Component {
    RigidBody* body = nullptr;
    Vector3 target{0};
    int sensed = 0;
    void OnPhysicsStep() override {
        Vector3 to = target - transform().position();
        to.y = 0;
        const float d = math::Magnitude(to);
        const Vector3 v = d > 0.8f ? to * (3.0f / d) : Vector3(0);
        body->SetVelocity(Vector3(v.x, body->velocity().y, v.z));
    }
    void OnTriggerBegin(Collider&) override { ++sensed; }
};

void CrowdStep(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    const int n = static_cast<int>(state.range(0));
    ProjectSettings settings;
    settings.SetLayersCollide(kSensor, kSensor, false);
    settings.SetLayersCollide(kSensor, kGround, false);
    World world(settings);
    PhysicsWorld& physics = world.Module<PhysicsWorld>();
    physics.profileClock = [] {
        using namespace std::chrono;
        return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    };
    SceneObject& ground = world.CreateObject("Ground");
    ground.layer = kGround;
    ground.transform().SetPosition(Vector3(0, -0.5f, 0));
    ground.AddComponent<BoxCollider>()->size = Vector3(200, 1, 200);

    Random& random = world.random;
    for (int i = 0; i < n; ++i) {
        SceneObject& man = world.CreateObject("Stickman" + std::to_string(i));
        man.layer = kStickman;
        man.transform().SetPosition(Vector3(random.Range(-30.0f, 30.0f), 0.6f, random.Range(-30.0f, 30.0f)));
        auto* capsule = man.AddComponent<CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 1.2f;
        auto* body = man.AddComponent<RigidBody>();
        body->constraints = FreezeAxes::Rotation;
        SceneObject& sensor = world.CreateObject("Sensor", &man.transform());
        sensor.layer = kSensor;
        auto* volume = sensor.AddComponent<SphereCollider>();
        volume->radius = 0.8f;
        volume->isTrigger = true;
        auto* runner = man.AddComponent<Runner>();
        runner->body = body;
        runner->target = Vector3(i % 2 ? 6.0f : -6.0f, 0, 0);
    }
    const float step = world.time.fixedDeltaTime;
    for (int i = 0; i < 400; ++i) world.Tick(step);  // run in and pack round the leaders

    double total = 0, contacts = 0, dispatch = 0, pairs = 0;
    int steps = 0;
    for (auto _ : state) {
        world.Tick(step);
        const PhysicsStepProfile& p = physics.lastStepProfile();
        total += p.syncMs + p.simulateMs + p.contactsMs + p.dispatchMs;
        contacts += p.contactsMs;
        dispatch += p.dispatchMs;
        pairs += p.triggerPairs + p.solidPairs;
        ++steps;
    }
    state.counters["ms_per_step"] = total / steps;
    state.counters["contact_share"] = contacts / total;
    state.counters["dispatch_share"] = dispatch / total;
    state.counters["pairs"] = pairs / steps;
    state.counters["contact_ns_per_pair"] = pairs > 0 ? contacts * 1e6 / pairs : 0;
}

}  // namespace

BENCHMARK(CrowdStep)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

BENCHMARK_MAIN();
