// A crowd of running stick figures on a ground, seen by the race camera: the CPU time to gather a
// frame's draw list, the time to draw it off-screen (software GL here, so a phone's GPU says more
// about that part), and the draw calls a frame takes, which must not grow with the crowd.
#include "platform/core/World.h"
#include "platform/render/RenderModule.h"
#include "platform/view/Camera.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/StickFigure.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace {

struct CrowdScene {
    World world;
    RenderModule& render = world.Module<RenderModule>();

    explicit CrowdScene(int figures) {
        world.screen = {540, 960};
        auto& cam = world.CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().SetPosition({0, 30, -32});
        cam.transform().LookAt({0, 0, 0});
        cam.AddComponent<Camera>();
        auto& ground = world.CreateObject("Ground");
        ground.transform().SetLocalScale({6, 1, 6});
        auto* r = ground.AddComponent<MeshRenderer>();
        r->primitive = PrimitiveType::Plane;
        r->castShadows = false;
        r->sharedMaterial = std::make_shared<Material>(Color(0.35f, 0.7f, 0.4f));
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(figures))));
        for (int i = 0; i < figures; ++i) {
            auto& o = world.CreateObject("Stickman");
            o.transform().SetPosition(
                {(float(i % side) - side * 0.5f) * 0.7f, 0, (float(i / side) - side * 0.5f) * 0.7f});
            auto* f = o.AddComponent<StickFigure>();
            f->motion = StickMotion::Run;
            f->phaseOffset = float(i % 17) / 17.0f;
            f->color = i % 2 ? Color(0.2f, 0.45f, 0.95f) : Color(0.95f, 0.3f, 0.25f);
        }
        world.Tick(1 / 60.f);
    }
};

void AttachOffscreen(CrowdScene& scene, benchmark::State& state) {
    std::string error;
    auto backend = MakeOffscreenBackend(540, 960, &error);
    if (!backend) state.SkipWithError(error.c_str());
    scene.render.AttachBackend(backend);
}

void Gather(benchmark::State& state) {
    CrowdScene scene(static_cast<int>(state.range(0)));
    DrawList list;
    const Camera* cam = Camera::main(scene.world);
    for (auto _ : state) {
        list.Clear();
        scene.render.Gather(list, cam);
        benchmark::DoNotOptimize(list.shapeCount());
    }
    state.counters["shapes"] = static_cast<double>(list.shapeCount());
}

void DrawOffscreen(benchmark::State& state) {
    CrowdScene scene(static_cast<int>(state.range(0)));
    AttachOffscreen(scene, state);
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        scene.render.RenderNow();
        scene.render.backend()->ReadPixels(pixels);  // waits for the picture to be finished
    }
    const FrameStats& f = scene.render.lastFrame();
    state.counters["drawCalls"] = f.drawCalls;
    state.counters["shapes"] = f.shapes;
    state.counters["triangles"] = f.triangles;
}

}  // namespace

BENCHMARK(Gather)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawOffscreen)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
