// The off-screen backend in a browser: a WebGL 2 context on a canvas of its own, kept out of
// sight, drawing into a framebuffer of ours that is read back for screenshots. Where there is no
// page (node), or no WebGL 2, it says so and the run goes on without pictures.
#include "platform/render/GlDevice.h"
#include "platform/render/RenderBackend.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <string>

namespace platform {

namespace {

// clang-format off (JavaScript)
// Makes a hidden canvas with a unique id; 0 when there is no page to put it on.
EM_JS(int, crowdrace_make_capture_canvas, (int number), {
    if (!globalThis.document) return 0;
    var canvas = document.createElement('canvas');
    canvas.id = 'crowdrace-capture-' + number;
    canvas.style.display = 'none';
    document.body.appendChild(canvas);
    return 1;
});

EM_JS(void, crowdrace_drop_capture_canvas, (int number), {
    if (!globalThis.document) return;
    var canvas = document.getElementById('crowdrace-capture-' + number);
    if (canvas) canvas.remove();
});
// clang-format on

class WebCaptureBackend : public RenderBackend {
public:
    WebCaptureBackend(int w, int h) : width_(std::max(1, w)), height_(std::max(1, h)) {
        static int next = 0;
        number_ = ++next;
    }

    ~WebCaptureBackend() override {
        if (context_ > 0) {
            MakeCurrent();
            picture_.Release();
            if (previous_ > 0) emscripten_webgl_make_context_current(previous_);
            emscripten_webgl_destroy_context(context_);
        }
        if (canvas_) crowdrace_drop_capture_canvas(number_);
    }

    bool Open(std::string* error) {
        canvas_ = crowdrace_make_capture_canvas(number_) != 0;
        if (!canvas_) return Fail(error, "there is no page here to draw on (no WebGL outside a browser)");
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.depth = EM_TRUE;
        attrs.antialias = EM_FALSE;
        attrs.preserveDrawingBuffer = EM_FALSE;
        const std::string selector = "#crowdrace-capture-" + std::to_string(number_);
        emscripten_set_canvas_element_size(selector.c_str(), width_, height_);
        previous_ = emscripten_webgl_get_current_context();
        context_ = emscripten_webgl_create_context(selector.c_str(), &attrs);
        if (context_ <= 0) return Fail(error, "the browser gives no WebGL 2 context");
        if (!MakeCurrent()) return Fail(error, "the WebGL 2 context cannot be made current");

        std::string why;
        if (!picture_.Create(width_, height_, &why)) return Fail(error, why);
        return true;
    }

    const char* name() const override { return "offscreen"; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    FrameStats Render(const DrawList& list, const FrameView& view) override {
        if (!MakeCurrent()) return {};
        return picture_.Render(list, view);
    }

    bool ReadPixels(std::vector<std::uint8_t>& rgba) override {
        if (!MakeCurrent()) return false;
        picture_.ReadPixels(rgba);
        return true;
    }

private:
    bool MakeCurrent() {
        return emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS;
    }
    static bool Fail(std::string* error, const std::string& why) {
        if (error) *error = why;
        return false;
    }

    int width_, height_, number_ = 0;
    bool canvas_ = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0, previous_ = 0;
    GlPicture picture_;
};

}  // namespace

std::shared_ptr<RenderBackend> MakeOffscreenBackend(int width, int height, std::string* error) {
    auto backend = std::make_shared<WebCaptureBackend>(width, height);
    std::string why;
    if (!backend->Open(&why)) {
        if (error) *error = "off-screen rendering is not available: " + why;
        return nullptr;
    }
    return backend;
}

}  // namespace platform
