// The long replay: one mode's round again and again in one process through its replay button
// ("Play again" for the race, "Again" for the runner and the arena), the bots playing, the way a
// player who never leaves the level plays. Prints the resident memory and the world's objects
// along the way and compares their growth over the last 90 % of the rounds with what the first
// round cost; flat curves are the goal.
//
//   build/release/bench/soak/mode_soak MODE [rounds, default 1000]   (race, runner, arena, ...)
#include "app/ModeReplay.h"
#include "app/RaceSession.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/GameMode.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {
// The first scene of the build order whose file names `mode`; empty when none does.
std::string SceneOfMode(const std::string& mode) {
    for (const std::string& name : ProjectSettings::Global().buildScenes) {
        std::ifstream in(std::string(CROWD_ASSETS_DIR) + "/scenes/" + name + ".json");
        const auto json = nlohmann::json::parse(in, nullptr, false);
        if (json.is_object() && json.value("mode", "") == mode) return name;
    }
    return {};
}
}  // namespace

int main(int argc, char** argv) {
    Log::SetConsoleEnabled(false);
    Resources::SetRoot(CROWD_ASSETS_DIR);
    if (!LoadGlobalProjectSettings()) return 1;
    const std::string scene = argc > 1 ? SceneOfMode(argv[1]) : "";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (scene.empty() || rounds < 10) {
        std::string names;
        for (const std::string& n : GameModeNames()) names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr,
                     "mode_soak: expected a mode of the build order's scenes (%s) and at least 10 rounds\n",
                     names.c_str());
        return 2;
    }
    const double mb0 = static_cast<double>(crowdrace::ResidentBytes()) / (1024.0 * 1024.0);
    LogCapture log;
    World world;
    world.random.SetSeed(1);
    world.screen = {540, 960};
    world.Module<Input>();
    if (!world.Module<SceneLoader>().LoadScene(scene)) return 1;
    const std::size_t objects0 = world.objectCount();
    crowdrace::ModeReplay replay(world);
    std::vector<double> mb;
    std::vector<std::size_t> objects;
    int errors = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 1; i <= rounds; ++i) {
        crowdrace::ReplayRound r;
        const bool played = replay.PlayOne(r);
        errors += log.Count(LogLevel::Error);
        if (!played) {
            for (const LogLine& l : log.Lines())
                if (l.level == LogLevel::Error) std::fprintf(stderr, "  %s\n", l.text.c_str());
            std::fprintf(stderr, "mode_soak: %s round %d failed\n", argv[1], i);
            return 1;
        }
        log.Clear();
        mb.push_back(static_cast<double>(crowdrace::ResidentBytes()) / (1024.0 * 1024.0));
        objects.push_back(r.objects);
        if (i == 1 || i == 10 || i % (rounds / 10) == 0) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::printf("round %5d  resident %7.1f MB  objects %6zu  (%lld frames)  %.0f s\n", i, mb.back(),
                        objects.back(), static_cast<long long>(r.frames), seconds);
            std::fflush(stdout);
        }
    }
    const int first = rounds / 10;  // the curves are judged after the first 10 % of the rounds
    const double growth = mb.back() - mb[first - 1];
    const double firstRound = mb[0] - mb0;
    std::printf("resident: before %.1f MB, round 1 %.1f MB, round %d %.1f MB, round %d %.1f MB\n", mb0, mb[0],
                first, mb[first - 1], rounds, mb.back());
    std::printf(
        "growth over rounds %d..%d: %.1f MB, %.1f KB per round; ratio to the first round's cost %.3f\n",
        first, rounds, growth, growth * 1024.0 / (rounds - first),
        firstRound > 0 ? growth / firstRound : 0.0);
    std::printf("objects: loaded %zu, round 1 %zu, round %d %zu, round %d %zu\n", objects0, objects[0], first,
                objects[first - 1], rounds, objects.back());
    // A round may end with a piece more or less in play (wood dropped on its timer): the band the
    // first 10 % of the rounds ended in is what the last must stay within.
    const std::size_t band = *std::max_element(objects.begin(), objects.begin() + first);
    std::printf("errors logged: %d; the last round's objects %s the first rounds' band (at most %zu)\n",
                errors, objects.back() <= band ? "within" : "ABOVE", band);
    return errors == 0 && objects.back() <= band ? 0 : 1;
}
