// The long session: race after race in one process through Start and "Next level", the player's
// side on autopilot, the way a player who never quits plays. Prints the resident memory curve and
// compares the growth over the last 90 % of the races with what the first race cost; a flat
// curve is the goal.
//
//   build/release/bench/soak/race_soak [races, default 1000]
#include "app/RaceSession.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace platform;

int main(int argc, char** argv) {
    const int races = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (races < 10) {
        std::fprintf(stderr, "race_soak: expected at least 10 races, got '%s'\n", argv[1]);
        return 2;
    }
    Log::SetConsoleEnabled(false);
    Resources::SetRoot(CROWD_ASSETS_DIR);
    if (!LoadGlobalProjectSettings()) return 1;
    const double before = static_cast<double>(crowdrace::ResidentBytes());
    LogCapture log;
    World world;
    world.random.SetSeed(1);
    if (!world.Module<SceneLoader>().LoadScene(0)) return 1;
    crowdrace::RaceSession session(world);
    std::vector<double> mb;
    int errors = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 1; i <= races; ++i) {
        crowdrace::RaceOutcome r;
        if (!session.PlayOne(r)) {
            std::fprintf(stderr, "race_soak: race %d (%s) failed\n", i, r.level.c_str());
            return 1;
        }
        errors += log.Count(LogLevel::Error);
        log.Clear();
        mb.push_back(static_cast<double>(crowdrace::ResidentBytes()) / (1024.0 * 1024.0));
        const bool mark = i == 1 || i == 10 || i % (races / 10) == 0;
        if (mark) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::printf("race %5d  resident %7.1f MB  (%s, %s)  %.0f s\n", i, mb.back(), r.level.c_str(),
                        r.line.c_str(), seconds);
            std::fflush(stdout);
        }
    }
    const int first = races / 10;  // the curve is judged after the first 10 % of the races
    const double firstRace = mb[0] - before / (1024.0 * 1024.0);
    const double growth = mb.back() - mb[first - 1];
    const double perRaceKB = growth * 1024.0 / (races - first);
    std::printf("resident: before %.1f MB, race 1 %.1f MB, race %d %.1f MB, race %d %.1f MB\n",
                before / (1024.0 * 1024.0), mb[0], first, mb[first - 1], races, mb.back());
    std::printf("growth over races %d..%d: %.1f MB, %.1f KB per race; ratio to the first race's cost %.3f\n",
                first, races, growth, perRaceKB, firstRace > 0 ? growth / firstRace : 0.0);
    std::printf("errors logged: %d\n", errors);
    return errors == 0 ? 0 : 1;
}
