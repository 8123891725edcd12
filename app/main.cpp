// crowdrace: the game's executable. With a display it opens the window and plays in real time;
// with --headless it runs without a window at fixed frame times, and can write a real render of
// its last frame and a summary of what happened.
#include "app/Demo.h"
#include "app/HeadlessRun.h"
#include "app/RaceSession.h"
#include "app/devtools/DevTools.h"

#include "controllers/DeckArena.h"
#include "controllers/DeckPilot.h"
#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "crowd/StickPilot.h"
#include "formation/RunnerPilot.h"
#include "game/GameLogicController.h"
#include "game/GameUIController.h"
#include "game/RunnerFrame.h"
#include "platform/audio/Audio.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/render/RenderModule.h"
#include "platform/render/Window.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

using namespace platform;

namespace {

constexpr int kWidth = 540, kHeight = 960;  // a phone held upright
using crowdrace::kFixedStep;
// Exit codes, as --help states them.
constexpr int kRuntimeFailure = 1;
constexpr int kUsageError = 2;
// A window dragged or a machine that stalls must not throw the game a huge step.
constexpr float kLongestFrame = 0.1f;
constexpr double kLongestRun = 3600;

struct Options {
    bool headless = false;
    std::string scene = "race1";
    std::uint64_t seed = 1;
    float seconds = 5.0f;
    bool secondsGiven = false;
    bool autoplay = false;
    int races = 0;
    bool debugDraw = false;
    std::string screenshot, summary;
    crowdrace::devtools::DevToolsOptions dev;
    std::string untilCue;
};

// The program's clock for the developer tools' profiler, in milliseconds.
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Counts the warnings and errors of the run for the summary, without keeping the lines: a long
// session in a window must not grow with its log.
struct RunLog {
    LogCapture capture;
    int warnings = 0, errors = 0;
    void Tally() {
        for (const LogLine& l : capture.Lines()) {
            warnings += l.level == LogLevel::Warning;
            errors += l.level == LogLevel::Error;
        }
        capture.Clear();
    }
};

bool BuildScene(World& world, const std::string& scene) {
    if (scene == "demo") {
        crowdrace::BuildDemo(world);
        return true;
    }
    return world.Module<SceneLoader>().LoadScene(scene);
}

// What the race frame decided, if the scene runs one.
struct RaceResult {
    std::string outcome = "undecided";
    double decidedAt = -1;
    nlohmann::json crowds = nlohmann::json::array();
    double nextSample = 0;
    World* world = nullptr;
    void Watch(World& w) {
        world = &w;
        auto logic = Tovrin::Game::GameLogicController::Instance();
        if (!logic) return;
        logic->OnGameSuccess.Subscribe(this, [this] { Decided("player"); });
        logic->OnGameFail.Subscribe(this, [this] { Decided("rival"); });
    }
    void Decided(const char* who) {
        if (decidedAt >= 0) return;
        outcome = who;
        decidedAt = world ? world->time.unscaledTime : 0;
    }
    bool decided() const { return decidedAt >= 0; }
    /// Once a second of game time: both crowds' sizes.
    void Sample() {
        auto logic = Tovrin::Game::GameLogicController::Instance();
        if (!logic || !world || world->time.time + 1e-6 < nextSample) return;
        nextSample += 1.0;
        const int player = logic->player ? static_cast<int>(logic->player->followers.size()) : 0;
        const int rival = logic->AIplayer ? static_cast<int>(logic->AIplayer->followers.size()) : 0;
        crowds.push_back({{"t", std::round(world->time.time)}, {"player", player}, {"rival", rival}});
    }
    bool Describe(nlohmann::json& out, bool print) const {
        auto logic = Tovrin::Game::GameLogicController::Instance();
        if (!logic) return false;
        const int player = logic->playerCar ? logic->playerCar->total : 0;
        const int rival = logic->AICar ? logic->AICar->total : 0;
        out = {{"playerTotal", player}, {"rivalTotal", rival}, {"winner", outcome}, {"crowds", crowds}};
        if (print) std::printf("race: player %d, rival %d, winner: %s\n", player, rival, outcome.c_str());
        return true;
    }
};
RaceResult raceResult;
// Each race of a --races session: its level, totals and the resident memory after it.
nlohmann::json sessionRaces = nlohmann::json::array();

// What the lipstick runner's run came to.
nlohmann::json DescribeRunner(const Tovrin::Game::RunnerFrame& runner) {
    return {{"collected", runner.collected()},
            {"lostToLips", runner.lostToLips()},
            {"lostToObstacles", runner.lostToObstacles()},
            {"placedInGrid", runner.placed()},
            {"result", runner.decided() ? (runner.won() ? "win" : "loss") : "undecided"}};
}

// What a deck-arena round did, per carrier, and who won.
bool DescribeArena(const World& world, nlohmann::json& out, bool print) {
    const Tovrin::DeckArena* arena = Tovrin::DeckArena::Find(world);
    if (!arena) return false;
    nlohmann::json carriers = nlohmann::json::array();
    const auto& tallies = arena->tallies();
    auto name = [&](std::size_t i) {
        return i < arena->carrierNames.size() ? arena->carrierNames[i] : "carrier " + std::to_string(i);
    };
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        const Tovrin::CarrierTally& t = tallies[i];
        carriers.push_back({{"name", name(i)},
                            {"collected", t.collected},
                            {"deliveries", t.deliveries},
                            {"delivered", t.delivered},
                            {"knockBacks", t.knockBacks},
                            {"handOvers", t.handOvers},
                            {"drowned", t.drowned}});
        if (print)
            std::printf("arena: %s collected %d, delivered %d in %d trips, knocked back %d, handed over %d\n",
                        name(i).c_str(), t.collected, t.delivered, t.deliveries, t.knockBacks, t.handOvers);
    }
    const std::string winner = !arena->finished()    ? "undecided"
                               : arena->winner() < 0 ? "draw"
                                                     : name(arena->winner());
    if (print) std::printf("arena: winner: %s\n", winner.c_str());
    out = {{"carriers", carriers},
           {"winner", winner},
           {"finished", arena->finished()},
           {"timeLeft", arena->timeLeft()}};
    return true;
}

bool WriteSummary(const Options& o, const World& world, RunLog& log, bool shotWritten,
                  const crowdrace::devtools::DevTools& dev) {
    log.Tally();
    nlohmann::json s;
    s["scene"] = o.scene;
    s["seed"] = o.seed;
    s["mode"] = o.headless ? "headless" : "window";
    s["frames"] = world.time.frameCount;
    s["seconds"] = world.time.time;
    s["objects"] = world.objectCount();
    s["warnings"] = log.warnings;
    s["errors"] = log.errors;  // errors caught in callbacks are logged too
    if (const auto* render = world.FindModule<RenderModule>(); render && render->framesDrawn() > 0) {
        const FrameStats& f = render->lastFrame();
        s["render"] = {{"backend", render->backend() ? render->backend()->name() : "none"},
                       {"framesDrawn", render->framesDrawn()},
                       {"drawCalls", f.drawCalls},
                       {"shapes", f.shapes},
                       {"triangles", f.triangles}};
    }
    if (!o.screenshot.empty()) s["screenshot"] = {{"file", o.screenshot}, {"written", shotWritten}};
    if (o.scene == "demo") crowdrace::DescribeDemo(world, s["demo"]);
    nlohmann::json race;
    // A session of races lists each of them; a single run describes its one race.
    if (!sessionRaces.empty()) {
        s["races"] = sessionRaces;
    } else if (raceResult.Describe(race, false)) {
        s["race"] = race;
    }
    if (const auto* runner = world.FindObjectOfType<Tovrin::Game::RunnerFrame>())
        s["runner"] = DescribeRunner(*runner);
    nlohmann::json arena;
    if (DescribeArena(world, arena, false)) s["arena"] = arena;
    dev.AddToSummary(s);
    std::ofstream out(o.summary);
    out << s.dump(2) << "\n";
    if (!out) {
        Log::Error("crowdrace: cannot write the summary '{}'", o.summary);
        return false;
    }
    std::printf("%s\n", s.dump().c_str());
    return true;
}

// The game plays itself: every pilot takes its leader's stick (or its carrier's pointer), and the
// race or the arena's round starts.
void StartAutoplay(World& world) {
    // The runner is steered by its own pilot, a finger dragging through the input module.
    if (RunnerPilot::EngageAll(world) > 0) return;
    if (StickPilot::EngageAll(world) + Tovrin::DeckPilot::EngageAll(world) == 0)
        Log::Warning("crowdrace: --autoplay: the scene has no pilot; the player's side stands still");
    if (auto* arena = Tovrin::DeckArena::Find(world)) {
        arena->StartRound();
    } else if (auto ui = Tovrin::Game::GameUIController::Instance()) {
        ui->StartGame();
    }
}

// A scene restarted by live reload is a new race: watched and, with --autoplay, played again.
// True after a restart.
bool BeforeFrame(const Options& o, World& world, crowdrace::devtools::DevTools& dev) {
    if (!dev.BeforeFrame()) return false;
    raceResult = RaceResult{};
    raceResult.Watch(world);
    if (o.autoplay) StartAutoplay(world);
    return true;
}

int RunHeadless(const Options& o, World& world, RunLog& log, crowdrace::devtools::DevTools& dev) {
    world.screen = {kWidth, kHeight};
    auto& render = world.Module<RenderModule>();
    auto ui = Tovrin::Game::GameUIController::Instance();
    auto logic = Tovrin::Game::GameLogicController::Instance();
    // A race starts only when someone presses Start: the bot, or the level itself.
    const bool raceStarts = logic && (o.autoplay || (ui && ui->isAutoStart));
    if (logic && !raceStarts)
        Log::Warning(
            "crowdrace: --headless without --autoplay: nobody will press Start, so the race waits on "
            "its main menu for {} s (add --autoplay to race)",
            o.seconds);
    // Without --seconds a race runs until its result has shown for a moment (at most 5 minutes).
    const auto* runner = world.FindObjectOfType<Tovrin::Game::RunnerFrame>();
    const Tovrin::DeckArena* arena = Tovrin::DeckArena::Find(world);
    const bool untilResult = !o.secondsGiven && (runner || arena || raceStarts);
    const bool raceWatched = untilResult && !runner && !arena && logic;
    double arenaDoneAt = -1;
    const std::int64_t frames = crowdrace::FramesFor(untilResult ? 300.0 : o.seconds);
    bool shotWritten = false;
    bool failed = false;
    // A live reload may bring a new scene before any frame: its objects are looked up again.
    auto reloadCheck = [&] {
        if (BeforeFrame(o, world, dev)) {
            runner = world.FindObjectOfType<Tovrin::Game::RunnerFrame>();
            arena = Tovrin::DeckArena::Find(world);
            arenaDoneAt = -1;
        }
    };
    reloadCheck();
    // Every frame but the last; the last is drawn below. Frames are counted, not game time, so a
    // stopped clock (time scale 0) still ends the run.
    auto frameDone = [&]() -> bool {
        raceResult.Sample();
        log.Tally();
        if (untilResult && runner) {
            // The runner's result shows once the controller has taken the last lipsticks.
            if (runner->decided() && raceResult.decided() &&
                world.time.unscaledTime > raceResult.decidedAt + 1.5)
                return false;
            return !(runner->decided() && !runner->won() && world.time.time > runner->decidedAt() + 1.5);
        }
        if (raceWatched && !Tovrin::Game::GameLogicController::Instance()) {
            Log::Error(
                "crowdrace: the race's GameLogicController was destroyed: nobody can decide the race; the "
                "run stops");
            return false;
        }
        if (untilResult && raceResult.decided() && world.time.unscaledTime > raceResult.decidedAt + 1.5)
            return false;
        // A moment after the cue is first heard, so the picture shows what it tells of.
        if (!o.untilCue.empty()) {
            const auto& heard = world.Module<Audio>().played();
            const auto it = std::find_if(heard.begin(), heard.end(),
                                         [&](const PlayedCue& c) { return c.name == o.untilCue; });
            if (it != heard.end() && world.time.time >= it->time + 0.15) return false;
        }
        if (arena && arenaDoneAt < 0 && (arena = Tovrin::DeckArena::Find(world)) && arena->finished())
            arenaDoneAt = world.time.time;
        return !(untilResult && arenaDoneAt >= 0 && world.time.time > arenaDoneAt + 1.5);
    };
    crowdrace::PlayFrames(world, frames - 1, [&] {
        if (!frameDone()) return false;
        reloadCheck();
        return true;
    });
    // One more frame, drawn off-screen: the picture is a real render of where the run ended.
    if (!o.screenshot.empty()) {
        std::string error;
        auto backend = MakeOffscreenBackend(kWidth, kHeight, &error);
        if (!backend) {
            Log::Error("crowdrace: no screenshot: {}", error);
            failed = true;
        }
        // The overlay is drawn on a headless picture only when asked for (--overlay).
        render.AttachBackend(o.dev.overlay && backend ? dev.Wrap(std::move(backend), false)
                                                      : std::move(backend));
    }
    if (BeforeFrame(o, world, dev)) runner = world.FindObjectOfType<Tovrin::Game::RunnerFrame>();
    world.Tick(kFixedStep);
    log.Tally();
    if (!o.screenshot.empty() && !failed) {
        shotWritten = render.SaveScreenshot(o.screenshot);
        failed = !shotWritten;
        if (shotWritten) Log::Info("crowdrace: wrote {}", o.screenshot);
    }
    nlohmann::json race;
    if (runner) {
        const nlohmann::json r = DescribeRunner(*runner);
        std::printf("runner: %d collected, %d lost to lips, %d to obstacles, %d in the grid: %s\n",
                    r["collected"].get<int>(), r["lostToLips"].get<int>(), r["lostToObstacles"].get<int>(),
                    r["placedInGrid"].get<int>(), r["result"].get<std::string>().c_str());
    } else {
        raceResult.Describe(race, true);
        nlohmann::json arenaTally;
        DescribeArena(world, arenaTally, true);
    }
    Log::Info("crowdrace: {} ran {} frames, {:.2f} s of game time, {} objects", o.scene,
              world.time.frameCount, world.time.time, world.objectCount());
    if (!o.summary.empty() && !WriteSummary(o, world, log, shotWritten, dev)) failed = true;
    return failed ? kRuntimeFailure : 0;
}

// Race after race through Start and "Next level", the player's side on autopilot.
int RunRaces(const Options& o, World& world, RunLog& log, crowdrace::devtools::DevTools& dev) {
    world.screen = {kWidth, kHeight};
    crowdrace::RaceSession session(world);
    bool failed = false;
    for (int i = 1; i <= o.races && !failed; ++i) {
        crowdrace::RaceOutcome r;
        failed = !session.PlayOne(r);
        log.Tally();
        const double mb = static_cast<double>(crowdrace::ResidentBytes()) / (1024.0 * 1024.0);
        std::printf("race %d: %s, player %d, rival %d%s, resident %.1f MB\n", i, r.level.c_str(),
                    r.playerTotal, r.rivalTotal, r.decided ? "" : ", undecided", mb);
        std::fflush(stdout);
        sessionRaces.push_back({{"level", r.level},
                                {"playerTotal", r.playerTotal},
                                {"rivalTotal", r.rivalTotal},
                                {"decided", r.decided},
                                {"frames", r.frames},
                                {"residentMB", std::round(mb * 10) / 10}});
    }
    if (!o.summary.empty() && !WriteSummary(o, world, log, false, dev)) failed = true;
    return failed ? kRuntimeFailure : 0;
}

void FeedInput(Input& input, const WindowEvent& e) {
    using Kind = WindowEvent::Kind;
    switch (e.kind) {
        case Kind::PointerDown:
            input.WindowPointer(PointerPhase::Down, e.position.x, e.position.y, e.pointer);
            break;
        case Kind::PointerMove:
            input.WindowPointer(PointerPhase::Move, e.position.x, e.position.y, e.pointer);
            break;
        case Kind::PointerUp:
            input.WindowPointer(PointerPhase::Up, e.position.x, e.position.y, e.pointer);
            break;
        case Kind::Resized: input.WindowResized(int(e.position.x), int(e.position.y)); break;
        case Kind::KeyDown:
        case Kind::KeyUp: {
            static constexpr Key kKeys[] = {Key::Left, Key::Right, Key::Up, Key::Down,
                                            Key::A,    Key::D,     Key::W,  Key::S};
            const int k = static_cast<int>(e.key);
            if (k < static_cast<int>(std::size(kKeys))) input.WindowKey(kKeys[k], e.kind == Kind::KeyDown);
            break;
        }
        default: break;
    }
}

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

void KeepGlDriverMapped();

int RunWindow(const Options& o, World& world, RunLog& log, crowdrace::devtools::DevTools& dev) {
#if !defined(__ANDROID__)
    // Without a display the video layer would fall back to a window nobody sees and nobody can
    // close: say so at once instead. A driver asked for by name is the caller's choice.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
        std::fprintf(
            stderr,
            "crowdrace: no display here (DISPLAY and WAYLAND_DISPLAY are unset): run with --headless, "
            "or in a virtual display (xvfb-run -a)\n");
        return kRuntimeFailure;
    }
#endif
    std::string error;
    auto window = Window::Open("Crowd Race", kWidth, kHeight, &error);
    if (!window) {
        std::fprintf(stderr, "crowdrace: %s (use --headless where there is no display)\n", error.c_str());
        return kRuntimeFailure;
    }
    world.screen = {window->width(), window->height()};
    auto& input = world.Module<Input>();
    input.WindowResized(window->width(), window->height());
    auto& render = world.Module<RenderModule>();
    render.AttachBackend(dev.Wrap(window, true));
    // Sound and vibration where the machine has them; the game plays on silently otherwise.
    auto& audio = world.Module<Audio>();
    if (auto speaker = MakeSdlAudioBackend(&error)) {
        audio.AttachBackend(std::move(speaker));
    } else {
        Log::Warning("crowdrace: no sound: {}", error);
    }
    if (auto haptics = MakeSdlHaptics()) audio.AttachHaptics(std::move(haptics));

    std::vector<WindowEvent> events;
    auto last = std::chrono::steady_clock::now();
    bool running = true;
    while (running) {
        events.clear();
        window->PollEvents(events);
        for (const WindowEvent& e : events) {
            // A click on the overlay's panels, or a key typed into one of its fields, is not the game's.
            const bool pointer =
                e.kind == WindowEvent::Kind::PointerDown || e.kind == WindowEvent::Kind::PointerMove;
            const bool key = e.kind == WindowEvent::Kind::KeyDown || e.kind == WindowEvent::Kind::KeyUp;
            if ((pointer && dev.WantsPointer()) || (key && dev.WantsKeys())) continue;
            if (e.kind == WindowEvent::Kind::Quit ||
                (e.kind == WindowEvent::Kind::KeyDown && e.key == WindowKey::Escape))
                running = false;
            FeedInput(input, e);
        }
        const auto now = std::chrono::steady_clock::now();
        const float frame = std::min(kLongestFrame, std::chrono::duration<float>(now - last).count());
        last = now;
        BeforeFrame(o, world, dev);
        world.Tick(frame);  // draws and shows the frame at its last step
        log.Tally();
        if (o.secondsGiven && world.time.unscaledTime >= o.seconds) running = false;
    }
    bool ok = true;
    if (!o.screenshot.empty()) ok = render.SaveScreenshot(o.screenshot);
    if (!o.summary.empty()) ok = WriteSummary(o, world, log, ok, dev) && ok;
    KeepGlDriverMapped();  // while the window's context still holds the driver
    render.AttachBackend(nullptr);
    dev.overlay().ReleaseWindow();
    return ok ? 0 : kRuntimeFailure;
}

#if defined(__SANITIZE_ADDRESS__)
// Mesa unloads its GL driver when the last context goes, and the driver's own start-up memory
// then looks leaked to LeakSanitizer: the pointers to it sat in the unloaded driver's data. In
// sanitized builds the driver stays mapped, so only that memory is spared and ours is still
// checked.
void KeepGlDriverMapped() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) -> int {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/dri/") != std::string_view::npos ||
                name.find("libgallium") != std::string_view::npos)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void KeepGlDriverMapped() {}
#endif

// A seed is a whole number from 0 to 2^64 - 1, written in decimal; a sign or an overflow is
// refused rather than wrapped into another race.
std::string ParseSeed(const std::string& text, std::uint64_t& seed) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, seed);
    if (text.empty() || ec != std::errc() || ptr != end)
        return "expected a whole number from 0 to 18446744073709551615, got '" + text + "'";
    return {};
}

// Output goes into a folder that exists: a mistyped path is reported, not created.
std::string CheckOutputFile(const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path file(text);
    if (text.empty() || !file.has_filename()) return "expected a file name, got '" + text + "'";
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return "the folder '" + folder.string() + "' does not exist";
    if (fs::is_directory(file, ec)) return "'" + text + "' is a folder";
    return {};
}

// The assets folder: --assets, else $CROWDRACE_ASSETS, else the first of these that holds a
// project.json: <exe dir>/assets (an unpacked game), <exe dir>/../share/crowdrace/assets (an install
// prefix), <exe dir>/../../../assets (the build tree, build/<preset>/app/crowdrace) and last the
// source tree's assets the build was made from (a build configured elsewhere). The working folder
// plays no part. Empty when none is found, with `why` and `exitCode` set: a bad given folder is a
// usage error, no folder at all a runtime failure.
std::string FindAssetRoot(const std::string& given, std::string& why, int& exitCode) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto holdsProject = [&](const fs::path& dir) {
        return fs::is_regular_file(dir / "project.json", ec);
    };
    const char* env = std::getenv("CROWDRACE_ASSETS");
    const std::string chosen = !given.empty() ? given : (env && *env ? std::string(env) : std::string());
    if (!chosen.empty()) {
        const fs::path dir = fs::absolute(chosen, ec);
        if (!ec && holdsProject(dir)) return dir.lexically_normal().string();
        why = std::string(!given.empty() ? "--assets" : "CROWDRACE_ASSETS") +
              ": expected an assets folder with a "
              "project.json, got '" +
              chosen + "'";
        exitCode = kUsageError;
        return {};
    }
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        why = "cannot tell where the executable is; give the assets folder with --assets";
        exitCode = kRuntimeFailure;
        return {};
    }
    const fs::path dir = exe.parent_path();
    const fs::path candidates[] = {
        dir / "assets",
        dir / ".." / "share" / "crowdrace" / "assets",
        dir / ".." / ".." / ".." / "assets",
#ifdef CROWD_ASSETS_DIR
        fs::path(CROWD_ASSETS_DIR),
#endif
    };
    for (const fs::path& candidate : candidates)
        if (holdsProject(candidate)) return candidate.lexically_normal().string();
    why = "no assets folder beside " + exe.string() + "; give it with --assets or CROWDRACE_ASSETS";
    exitCode = kRuntimeFailure;
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Crowd Race: a crowd race for one finger"};
    cli.footer(
        "Exit codes: 0 the run went as asked; 1 a runtime failure (a scene or the project settings that "
        "cannot be loaded, no display, a screenshot or summary that cannot be written); 2 a usage error "
        "(an unknown option, a bad value, an output folder that does not exist).");
    Options o;
    cli.add_flag("--headless", o.headless, "Run without a window at fixed frame times (1/60 s)");
    std::string assets;
    cli.add_option("--assets", assets,
                   "The assets folder (default: $CROWDRACE_ASSETS, else the one beside the executable)");
    // "demo" is built in code; any other name is a scene file under assets/scenes, checked once
    // the assets folder is known.
    cli.add_option("--scene", o.scene, "Scene to run: demo, or a file of assets/scenes (frame, ...)");
    std::string seedText = "1";
    const CLI::Validator seedValue(
        [](std::string& text) -> std::string {
            std::uint64_t seed = 0;
            return ParseSeed(text, seed);
        },
        "0..2^64-1");
    cli.add_option("--seed", seedText, "Seed of the world's randomness (default 1)")->check(seedValue);
    cli.add_flag("--autoplay", o.autoplay,
                 "The player's side plays itself (the on-screen stick, or the arena's pointer)");
    // Not-a-number, infinite or huge spans would never end a headless run.
    const CLI::Validator gameSeconds(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(v > 0) || v > kLongestRun)
                return "expected seconds above 0 and at most " + std::to_string(int(kLongestRun)) +
                       ", got '" + text + "'";
            return {};
        },
        "SECONDS");
    auto* seconds =
        cli.add_option("--seconds", o.seconds,
                       "Seconds to run (headless: frames of 1/60 s, whatever the game's time scale; "
                       "default 5, or a race until its result)")
            ->check(gameSeconds);
    const CLI::Validator outputFile([](std::string& text) { return CheckOutputFile(text); }, "FILE");
    cli.add_option("--screenshot", o.screenshot,
                   "PNG file for a real render of the last frame (its folder must exist)")
        ->check(outputFile);
    cli.add_option("--summary", o.summary, "JSON file for what happened (its folder must exist)")
        ->check(outputFile);
    cli.add_option("--races", o.races,
                   "Headless: play this many races in a row through Start and Next level, the player's side "
                   "on autopilot, printing resident memory after each")
        ->check(CLI::Range(1, 100000))
        ->needs("--headless")
        ->excludes("--screenshot")
        ->excludes("--seconds");
    cli.add_flag("--debug-draw", o.debugDraw, "Draw the game's debug lines (view rays and the like)");
    cli.add_flag("--profile", o.dev.profile, "Time each step of the frame; the figures go in the summary");
    cli.add_flag("--watch", o.dev.watch,
                 "Reload scene, template, tree and controller files of the assets folder when they change");
    cli.add_flag(
        "--overlay", o.dev.overlay,
        "Open the developer overlay at start (F1 toggles it in the window; headless: on the screenshot)");
    cli.add_option("--debug-views", o.dev.views, "Debug views to turn on: colliders,navigation,grid,lines");
    cli.add_option("--inspect", o.dev.inspect,
                   "Object the overlay's inspector shows at start (name or path)");
    // A cue is a sound of assets/sounds; a name that is none would never end the run early.
    const CLI::Validator cueName(
        [](std::string& name) -> std::string {
            std::string why;
            if (name.find('/') != std::string::npos ||
                Resources::FileOf("sounds/" + name, ".wav", why).empty())
                return "expected a sound cue of assets/sounds (start, tick, grab, score, pad_grow, "
                       "pad_shrink, "
                       "punch, win, lose), got '" +
                       name + "'";
            return {};
        },
        "CUE");
    cli.add_option("--until-cue", o.untilCue,
                   "Headless: end the run a moment after this sound cue first plays")
        ->check(cueName);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = cli.exit(e);  // prints the help, or the error and how to get help
        return code == 0 ? 0 : kUsageError;
    }
    o.secondsGiven = seconds->count() > 0;
    ParseSeed(seedText, o.seed);

    std::string why;
    int noAssets = 0;
    const std::string root = FindAssetRoot(assets, why, noAssets);
    if (root.empty()) {
        std::fprintf(stderr, "crowdrace: %s\n", why.c_str());
        return noAssets;
    }
    Resources::SetRoot(root);
    if (o.scene != "demo" && Resources::FileOf("scenes/" + o.scene, ".json", why).empty()) {
        std::fprintf(stderr, "crowdrace: --scene: expected demo or a scene of %s/scenes, got '%s'\n",
                     root.c_str(), o.scene.c_str());
        return kUsageError;
    }

    RunLog log;
    if (!LoadGlobalProjectSettings()) return kRuntimeFailure;
    World world;
    world.random.SetSeed(o.seed);
    Debug::SetDrawing(world, o.debugDraw);
    world.Module<Input>();  // first in every frame, so the scene reads this frame's pointer
    if (!BuildScene(world, o.scene)) {
        std::fprintf(stderr, "crowdrace: scene '%s' could not be loaded\n", o.scene.c_str());
        return kRuntimeFailure;
    }
    raceResult.Watch(world);
    if (o.races == 0 && o.autoplay) StartAutoplay(world);
    o.dev.scene = o.scene == "demo" ? "" : o.scene;
    crowdrace::devtools::DevTools dev(world, o.dev, NowMs);
    if (std::string bad; !dev.Check(bad)) {
        std::fprintf(stderr, "crowdrace: %s\n", bad.c_str());
        return kUsageError;
    }
    const int code = o.races > 0  ? RunRaces(o, world, log, dev)
                     : o.headless ? RunHeadless(o, world, log, dev)
                                  : RunWindow(o, world, log, dev);
    KeepGlDriverMapped();
    return code;
}
