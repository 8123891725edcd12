// crowdrace: the game's executable. With a display it opens the window and plays in real time;
// with --headless it runs without a window at fixed frame times, and can write a real render of
// its last frame and a summary of what happened.
#include "app/Demo.h"
#include "app/HeadlessRun.h"
#include "app/HostLoop.h"
#include "app/RaceSession.h"
#include "app/devtools/DevTools.h"

#include "platform/audio/Audio.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/GameMode.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/render/RenderModule.h"
#include "platform/render/Window.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

using namespace platform;

namespace {

constexpr int kWidth = 540, kHeight = 960;  // a phone held upright
using crowdrace::kFixedStep;
using crowdrace::ModeRun;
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
    std::string press;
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

// What happened, as --summary writes it (and the page reads it while the game runs).
nlohmann::json MakeSummary(const Options& o, const World& world, RunLog& log, bool shotWritten,
                           const ModeRun& run, const crowdrace::devtools::DevTools& dev) {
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
    // A session lists each of its rounds; a single run describes the mode it played, alone.
    if (o.races > 0) {
        s["races"] = run.rounds;
    } else if (run.mode) {
        s[run.mode->name()] = run.Block(world);
    }
    dev.AddToSummary(s);
    return s;
}

bool WriteSummary(const Options& o, const World& world, RunLog& log, bool shotWritten, const ModeRun& run,
                  const crowdrace::devtools::DevTools& dev) {
    const nlohmann::json s = MakeSummary(o, world, log, shotWritten, run, dev);
    std::ofstream out(o.summary);
    out << s.dump(2) << "\n";
    if (!out) {
        Log::Error("crowdrace: cannot write the summary '{}'", o.summary);
        return false;
    }
    std::printf("%s\n", s.dump().c_str());
    return true;
}

// Before each frame: the developer tools' turn, then the mode of a scene loaded since. A scene
// restarted by live reload is a new round: with --autoplay, played again. True after a restart.
bool BeforeFrame(const Options& o, World& world, crowdrace::devtools::DevTools& dev, ModeRun& run) {
    const bool restarted = dev.BeforeFrame();
    run.Follow(world, o.autoplay && restarted);
    return restarted;
}

int RunHeadless(const Options& o, World& world, RunLog& log, crowdrace::devtools::DevTools& dev,
                ModeRun& run) {
    world.screen = {kWidth, kHeight};
    auto& render = world.Module<RenderModule>();
    // Without --seconds a mode's round runs until its result has shown for a moment, within the
    // mode's own time limit.
    const bool comes = run.mode && run.mode->ComesToAResult(o.autoplay);
    if (run.mode && !comes)
        Log::Warning(
            "crowdrace: --headless without --autoplay: nobody will press Start, so the {} waits on its menu "
            "for {} s (add --autoplay to play it)",
            run.mode->name(), o.seconds);
    const bool untilResult = !o.secondsGiven && comes;
    const std::int64_t frames = crowdrace::FramesFor(untilResult ? kLongestRun : o.seconds);
    bool shotWritten = false;
    bool failed = false;
    bool cueHeard = false;
    run.autoplayEveryScene = o.autoplay;
    BeforeFrame(o, world, dev, run);  // a live reload may bring a new scene before any frame
    // Every frame but the last; the last is drawn below. Frames are counted, not game time, so a
    // stopped clock (time scale 0) still ends the run.
    auto frameDone = [&]() -> bool {
        log.Tally();
        if (!run.AfterFrame(world, untilResult)) return false;
        // A moment after the cue is first heard, so the picture shows what it tells of.
        if (!o.untilCue.empty()) {
            const auto& heard = world.Module<Audio>().played();
            const auto it = std::find_if(heard.begin(), heard.end(),
                                         [&](const PlayedCue& c) { return c.name == o.untilCue; });
            cueHeard = it != heard.end();
            if (cueHeard && world.time.time >= it->time + 0.15) return false;
        }
        return true;
    };
    crowdrace::PlayFrames(world, frames - 1, [&] {
        if (!frameDone()) return false;
        BeforeFrame(o, world, dev, run);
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
    // A control pressed before the last frame (--press), as its button would have it, so the
    // picture shows the screen it opens; a moment for that screen to settle.
    if (!o.press.empty()) {
        SceneObject* control = world.Find(o.press);
        Button* button = control ? control->GetComponent<Button>() : nullptr;
        if (!button || !control->activeInHierarchy()) {
            Log::Error("crowdrace: --press {}: no button of that name on the screen", o.press);
            failed = true;
        } else {
            button->Click();
            for (int k = 0; k < 18; ++k) world.Tick(kFixedStep);
        }
    }
    BeforeFrame(o, world, dev, run);
    world.Tick(kFixedStep);
    log.Tally();
    if (!o.screenshot.empty() && !failed) {
        shotWritten = render.SaveScreenshot(o.screenshot);
        failed = !shotWritten;
        if (shotWritten) Log::Info("crowdrace: wrote {}", o.screenshot);
    }
    if (!o.untilCue.empty() && !cueHeard) {
        Log::Error("crowdrace: --until-cue {}: the cue never played in {:.1f} s of {}", o.untilCue,
                   world.time.time, o.scene);
        failed = true;
    }
    if (!run.stopped.empty()) failed = true;
    dev.EndOfRun();
    if (run.mode) std::printf("%s\n", run.mode->SummaryLine(world).c_str());
    Log::Info("crowdrace: {} ran {} frames, {:.2f} s of game time, {} objects", o.scene,
              world.time.frameCount, world.time.time, world.objectCount());
    if (!o.summary.empty() && !WriteSummary(o, world, log, shotWritten, run, dev)) failed = true;
    return failed ? kRuntimeFailure : 0;
}

// Round after round: the bot starts each, plays it to its result and goes on ("Next level",
// "Again"), printing resident memory after each.
int RunRaces(const Options& o, World& world, RunLog& log, crowdrace::devtools::DevTools& dev, ModeRun& run) {
    world.screen = {kWidth, kHeight};
    crowdrace::RaceSession session(world);
    bool failed = false;
    for (int i = 1; i <= o.races && !failed; ++i) {
        crowdrace::RaceOutcome r;
        failed = !session.PlayOne(r);
        log.Tally();
        const double mb = static_cast<double>(crowdrace::ResidentBytes()) / (1024.0 * 1024.0);
        std::printf("race %d: %s, %s%s, resident %.1f MB\n", i, r.level.c_str(), r.line.c_str(),
                    r.decided ? "" : ", undecided", mb);
        std::fflush(stdout);
        nlohmann::json round = r.result.is_object() ? r.result : nlohmann::json::object();
        round["level"] = r.level;
        round["decided"] = r.decided;
        round["frames"] = r.frames;
        round["residentMB"] = std::round(mb * 10) / 10;
        run.rounds.push_back(std::move(round));
    }
    if (!o.summary.empty() && !WriteSummary(o, world, log, false, run, dev)) failed = true;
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

void KeepGlDriverMapped();

// The windowed game one frame at a time, so that whoever owns the loop (this program's own, or a
// host that hands out frames) drives it: Step reads the window's events, plays one frame of the
// time that passed and says whether the game goes on.
struct WindowFrames {
    const Options& o;
    World& world;
    RunLog& log;
    crowdrace::devtools::DevTools& dev;
    ModeRun& run;
    Window& window;
    Input& input;
    std::vector<WindowEvent> events{};
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

    bool Step() {
        bool running = true;
        events.clear();
        window.PollEvents(events);
        for (const WindowEvent& e : events) {
            // A click on the overlay's panels, or a key typed into one of its fields, is not the game's.
            const bool pointer =
                e.kind == WindowEvent::Kind::PointerDown || e.kind == WindowEvent::Kind::PointerMove;
            const bool key = e.kind == WindowEvent::Kind::KeyDown || e.kind == WindowEvent::Kind::KeyUp;
            if ((pointer && dev.WantsPointer()) || (key && dev.WantsKeys())) continue;
            if (e.kind == WindowEvent::Kind::Quit ||
                (e.kind == WindowEvent::Kind::KeyDown && e.key == WindowKey::Escape &&
                 crowdrace::HostLetsPlayerQuit()))
                running = false;
            FeedInput(input, e);
        }
        const auto now = std::chrono::steady_clock::now();
        const float frame = std::min(kLongestFrame, std::chrono::duration<float>(now - last).count());
        last = now;
        BeforeFrame(o, world, dev, run);
        world.Tick(frame);  // draws and shows the frame at its last step
        if (run.mode) run.mode->Frame(world);
        log.Tally();
        if (o.secondsGiven && world.time.unscaledTime >= o.seconds) running = false;
        return running;
    }

    /// After the last frame: the picture and the summary asked for. The exit code.
    int Finish() {
        auto& render = world.Module<RenderModule>();
        bool ok = true;
        if (!o.screenshot.empty()) ok = render.SaveScreenshot(o.screenshot);
        if (!o.summary.empty()) ok = WriteSummary(o, world, log, ok, run, dev) && ok;
        KeepGlDriverMapped();  // while the window's context still holds the driver
        render.AttachBackend(nullptr);
        dev.overlay().ReleaseWindow();
        return ok ? 0 : kRuntimeFailure;
    }
};

int RunWindow(const Options& o, World& world, RunLog& log, crowdrace::devtools::DevTools& dev, ModeRun& run) {
    std::string error;
    if (!crowdrace::HostHasDisplay(error)) {
        std::fprintf(stderr, "crowdrace: %s\n", error.c_str());
        return kRuntimeFailure;
    }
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

    // The host runs the frames (HostLoop.h): they and the window live on the heap until the end.
    auto frames = std::make_shared<WindowFrames>(WindowFrames{o, world, log, dev, run, *window, input});
    return crowdrace::RunHostLoop([frames, window] { return frames->Step(); },
                                  [frames] { return frames->Finish(); });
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

// A screenshot is a PNG (.png) or a JPEG (.jpg, .jpeg): another name would hide what the file is.
std::string CheckPictureFile(const std::string& text) {
    std::string ext = std::filesystem::path(text).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".png" && ext != ".jpg" && ext != ".jpeg")
        return "expected a .png, .jpg or .jpeg file, got '" + text + "'";
    return CheckOutputFile(text);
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

// An active object for the page: its world position and, for a UI element, the screen pixels it
// covers (x, y from the top-left corner, width, height). "" when none is shown.
std::string DescribeObject(const World& world, const std::string& name) {
    SceneObject* object = world.Find(name);
    if (!object) return {};
    const Vector3 p = object->transform().position();
    nlohmann::json out = {{"position", {p.x, p.y, p.z}}};
    if (auto* rect = object->GetComponent<RectTransform>(); rect && rect->rootCanvas()) {
        const Rect r = rect->screenRect();
        out["screen"] = {r.x, float(world.screen.height) - r.y - r.height, r.width, r.height};
    }
    return out.dump();
}

// What a run holds. On the heap: in a browser the window's frames run after main() has returned.
struct Session {
    Options o;
    RunLog log;
    std::unique_ptr<World> world;
    std::unique_ptr<ModeRun> run;
    std::unique_ptr<crowdrace::devtools::DevTools> dev;
};

}  // namespace

int main(int argc, char** argv) {
    auto session = std::make_unique<Session>();
    CLI::App cli{"Crowd Race: a crowd race for one finger"};
    cli.footer(
        "Exit codes: 0 the run went as asked; 1 a runtime failure (a scene or the project settings that "
        "cannot be loaded, no display, a screenshot or summary that cannot be written, a mode that cannot "
        "come to its result, a cue of --until-cue that never played); 2 a usage error "
        "(an unknown option, a bad value, an output folder that does not exist).");
    Options& o = session->o;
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
    const CLI::Validator pictureFile([](std::string& text) { return CheckPictureFile(text); }, "FILE");
    cli.add_option("--screenshot", o.screenshot,
                   "PNG (.png) or JPEG (.jpg, .jpeg) file for a real render of the last frame (its folder "
                   "must exist)")
        ->check(pictureFile);
    cli.add_option("--summary", o.summary, "JSON file for what happened (its folder must exist)")
        ->check(outputFile);
    cli.add_option("--races", o.races,
                   "Headless: play this many rounds of the scene's mode in a row (the race: Start and Next "
                   "level), the player's side on autopilot, printing resident memory after each")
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
    cli.add_option(
        "--press", o.press,
        "Headless: press the on-screen button of this name before the last frame (e.g. PauseButton)");
    int threads = -1;
    cli.add_option("--threads", threads,
                   "Threads the frame's work shares, the game's own among them (0 or 1: the game's thread "
                   "alone; default: the project's workerThreads)")
        ->check(CLI::Range(0, platform::Jobs::kMostThreads));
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

    RunLog& log = session->log;
    if (!LoadGlobalProjectSettings()) return kRuntimeFailure;
    if (threads >= 0) {
        ProjectSettings project = ProjectSettings::Global();
        project.workerThreads = threads;
        ProjectSettings::SetGlobal(project);
    }
    session->world = std::make_unique<World>();
    World& world = *session->world;
    world.random.SetSeed(o.seed);
    Debug::SetDrawing(world, o.debugDraw);
    world.Module<Input>();  // first in every frame, so the scene reads this frame's pointer
    if (!BuildScene(world, o.scene)) {
        std::fprintf(stderr, "crowdrace: scene '%s' could not be loaded\n", o.scene.c_str());
        return kRuntimeFailure;
    }
    session->run = std::make_unique<ModeRun>(world);
    ModeRun& run = *session->run;
    run.Follow(world, o.races == 0 && o.autoplay);
    o.dev.scene = o.scene == "demo" ? "" : o.scene;
    session->dev = std::make_unique<crowdrace::devtools::DevTools>(world, o.dev, NowMs);
    crowdrace::devtools::DevTools& dev = *session->dev;
    if (std::string bad; !dev.Check(bad)) {
        std::fprintf(stderr, "crowdrace: %s\n", bad.c_str());
        return kUsageError;
    }
    // What the page asks the running game for (a browser's hooks; nothing on a desktop).
    Session* live = session.get();
    crowdrace::PageHooks hooks;
    hooks.summary = [live] {
        return MakeSummary(live->o, *live->world, live->log, false, *live->run, *live->dev).dump();
    };
    hooks.object = [live](const std::string& name) { return DescribeObject(*live->world, name); };
    crowdrace::SetPageHooks(std::move(hooks));
    const int code = o.races > 0  ? RunRaces(o, world, log, dev, run)
                     : o.headless ? RunHeadless(o, world, log, dev, run)
                                  : RunWindow(o, world, log, dev, run);
    KeepGlDriverMapped();
    return code;
}
