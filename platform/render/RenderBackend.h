#pragma once
// RenderBackend: where a frame's draw list goes. "none" draws nothing (headless runs and tests
// that do not look at pixels); the off-screen backend renders with GLES 3 into a picture with
// no display at all; the window backend (Window.h) renders into an SDL window.

#include "platform/core/Math.h"
#include "platform/view/DrawList.h"
#include "platform/view/ViewModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// What drawing the last frame took.
struct FrameStats {
    int drawCalls = 0;
    int shapes = 0;
    int triangles = 0;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    /// "none", "offscreen", "window".
    virtual const char* name() const = 0;
    /// Size of the picture in pixels. [>= 1]
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// Draws the list; the picture stays readable until the next Present.
    virtual FrameStats Render(const DrawList& list, const FrameView& view) = 0;
    /// Shows the drawn frame (swaps a window's buffers).
    virtual void Present() {}
    /// RGBA bytes of the last drawn frame, top row first; false when the backend keeps no pixels.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba) = 0;
};

/// A backend that draws nothing, for headless runs; its size is the screen's.
std::shared_ptr<RenderBackend> MakeNullBackend(int width, int height);

/// GLES 3 rendering into an off-screen picture through EGL, with no display. nullptr when no
/// context can be made; `error` then says why.
std::shared_ptr<RenderBackend> MakeOffscreenBackend(int width, int height, std::string* error = nullptr);

/// Writes RGBA bytes (top row first) as a PNG; false with a logged error naming the file.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);
/// Writes `rgba` as the file's name says: JPEG for .jpg and .jpeg (quality 92, no alpha), PNG
/// otherwise; false (logged) when it cannot.
bool WritePicture(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace platform
