#pragma once
// Window: the game's window on a desktop (or the phone's screen) with a GLES 3 context; it is
// also the backend that draws into it. Mouse and fingers arrive as pointer events; the input
// module decides which of them is the primary pointer.

#include "platform/core/Math.h"
#include "platform/render/RenderBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

/// Keys the game listens to (the named axes' arrows and WASD, and Escape to leave).
enum class WindowKey { Left, Right, Up, Down, A, D, W, S, Escape, Other };

struct WindowEvent {
    enum class Kind { Quit, PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Resized };
    Kind kind = Kind::Quit;
    /// Pointer events: picture pixels from the top-left corner, y down, as the window system
    /// reports them. Resized: the new picture size in pixels.
    Vector2 position{0};
    /// Which pointer: -1 the mouse's left button, otherwise a finger's id (>= 0).
    std::int64_t pointer = -1;
    WindowKey key = WindowKey::Other;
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
