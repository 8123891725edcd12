#pragma once
// Window: the game's window on a desktop (or the phone's screen) with a GLES 3 context; it is
// also the backend that draws into it. Mouse and touch both arrive as the primary pointer.

#include "platform/core/Math.h"
#include "platform/render/RenderBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct WindowEvent {
    enum class Kind { Quit, PointerDown, PointerMove, PointerUp, Resized };
    Kind kind = Kind::Quit;
    /// Pixels from the bottom-left corner of the drawn picture, y up (as Camera's screen points).
    Vector2 position{0};
};

class Window : public RenderBackend {
public:
    /// Opens a resizable window of `width` × `height` pixels; nullptr with the reason in `error`.
    static std::shared_ptr<Window> Open(const std::string& title, int width, int height,
                                        std::string* error = nullptr);

    /// Events since the last call, in order (sizes are already up to date).
    virtual void PollEvents(std::vector<WindowEvent>& out) = 0;
};

}  // namespace platform
