// The desktop's host: the program runs the window's frames in its own loop.
#include "app/HostLoop.h"

#include <cstdlib>

namespace crowdrace {

bool HostHasDisplay(std::string& why) {
#if !defined(__ANDROID__)
    // Without a display the video layer would fall back to a window nobody sees and nobody can
    // close: say so at once instead. A driver asked for by name is the caller's choice.
    const auto set = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value && *value;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        why =
            "no display here (DISPLAY and WAYLAND_DISPLAY are unset): run with --headless, or in a virtual "
            "display (xvfb-run -a)";
        return false;
    }
#endif
    return true;
}

bool HostLetsPlayerQuit() { return true; }

int RunHostLoop(std::function<bool()> frame, std::function<int()> finish) {
    while (frame()) {}
    return finish();
}

void SetPageHooks(PageHooks) {}

}  // namespace crowdrace
