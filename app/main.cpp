// crowdrace: the game's executable. With --headless it runs at fixed frame times without a window.
#include "platform/core/World.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>

using namespace platform;

namespace {

// The platform demo until the race exists: a few objects on a routine and a delayed call.
struct DemoSpinner : Component {
    int turns = 0;
    Routine Spin() {
        for (;;) {
            co_await WaitSeconds(0.5f);
            transform().Rotate({0, 45, 0});
            ++turns;
        }
    }
    void OnStart() override { StartRoutine(Spin()); }
    void Announce() { Log::Info("demo: {} turned {} times", sceneObject().name, turns); }
};

}  // namespace

PLATFORM_COMPONENT(DemoSpinner) { type.Method("Announce", &DemoSpinner::Announce); }

int main(int argc, char** argv) {
    CLI::App cli{"Crowd Race"};
    bool headless = false;
    std::string scene = "demo";
    std::uint64_t seed = 1;
    float seconds = 5.0f;
    std::string screenshot, summary;
    cli.add_flag("--headless", headless, "Run without a window at fixed frame times");
    cli.add_option("--scene", scene, "Scene to run");
    cli.add_option("--seed", seed, "Seed of the world's randomness");
    cli.add_option("--seconds", seconds, "Seconds of game time to run headless")->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", screenshot, "PNG file for a render of the last frame");
    cli.add_option("--summary", summary, "JSON file for what happened");
    CLI11_PARSE(cli, argc, argv);

    World world;
    world.random.SetSeed(seed);
    for (int i = 0; i < 3; ++i) {
        auto& o = world.CreateObject("Spinner" + std::to_string(i));
        o.transform().SetPosition({static_cast<float>(i) * 2.0f, 0, 0});
        o.AddComponent<DemoSpinner>()->Invoke("Announce", seconds - 0.01f);
    }
    world.Run(seconds, 1.0f / 60.0f);
    Log::Info("demo: ran {} frames, {:.2f} s of game time, {} objects", world.time.frameCount, world.time.time,
              world.objectCount());
    if (!summary.empty()) {
        std::ofstream out(summary);
        out << "{\"scene\": \"" << scene << "\", \"frames\": " << world.time.frameCount
            << ", \"seconds\": " << world.time.time << "}\n";
    }
    (void)headless;
    return 0;
}
