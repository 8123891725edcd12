// The browser's host: the page runs the window's frames. The loop is handed to the browser's
// frame callback (requestAnimationFrame) and main() returns at once; the frame and finish
// functions live on the heap until the run ends, and the program then exits with its code (the
// page hears it through Module.onExit).
#include "app/HostLoop.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>

namespace crowdrace {

namespace {

struct HostLoopState {
    std::function<bool()> frame;
    std::function<int()> finish;
};

PageHooks& Hooks() {
    static PageHooks hooks;
    return hooks;
}

// Set by the page (crowdrace_quit): the run ends after the next frame, as a desktop window's does
// when it is closed.
bool quitAsked = false;

void RunOneFrame(void* arg) {
    auto* state = static_cast<HostLoopState*>(arg);
    // The last frame is drawn before the run finishes: a screenshot reads it in the same callback,
    // before the browser clears the canvas for the next one.
    if (state->frame() && !quitAsked) return;
    emscripten_cancel_main_loop();
    const int code = state->finish();
    delete state;
    Hooks() = {};
    std::exit(code);
}

}  // namespace

bool HostHasDisplay(std::string&) { return true; }

bool HostLetsPlayerQuit() { return false; }

int RunHostLoop(std::function<bool()> frame, std::function<int()> finish) {
    auto* state = new HostLoopState{std::move(frame), std::move(finish)};
    // 0 frames a second: the browser's own frame rate. True: main() goes no further than here.
    emscripten_set_main_loop_arg(RunOneFrame, state, 0, true);
    return 0;  // not reached
}

void SetPageHooks(PageHooks hooks) { Hooks() = std::move(hooks); }

}  // namespace crowdrace

// What the page asks for, as JSON text ("" before the game has started or after it ended). Each
// text stays valid until the next call.

/// The game's summary now, as --summary writes it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* crowdrace_summary() {
    static std::string text;
    const auto& hook = crowdrace::Hooks().summary;
    text = hook ? hook() : std::string();
    return text.c_str();
}

/// Ends the run after the next frame: the screenshot and summary asked for are written, and the
/// program exits with its code.
extern "C" EMSCRIPTEN_KEEPALIVE void crowdrace_quit() { crowdrace::quitAsked = true; }

/// An object of the running scene by name or path (see PageHooks::object).
extern "C" EMSCRIPTEN_KEEPALIVE const char* crowdrace_object(const char* name) {
    static std::string text;
    const auto& hook = crowdrace::Hooks().object;
    text = hook && name ? hook(name) : std::string();
    return text.c_str();
}
