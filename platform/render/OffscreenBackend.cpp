// The off-screen backend on a desktop. It needs no display: Mesa's surfaceless platform gives a
// GLES 3 context that draws into a framebuffer of our own.
#include "platform/render/GlDevice.h"
#include "platform/render/RenderBackend.h"

#include "platform/core/Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// One EGL display for the process; it is shut down when the last off-screen backend goes.
struct SharedDisplay {
    // Guards both fields below. Open and the destructor hold it across their EGL display calls as
    // well, so two backends can't both initialise the display, and one can't shut it down while
    // another is joining.
    std::mutex mutex;
    EGLDisplay display = EGL_NO_DISPLAY;
    int users = 0;
};
SharedDisplay& Display() {
    static SharedDisplay d;
    return d;
}

// Call it straight after the EGL call that failed: eglGetError reports on the most recent EGL call
// in this thread and resets the code as it is read.
std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

class OffscreenBackend : public RenderBackend {
public:
    OffscreenBackend(int w, int h) : width_(std::max(1, w)), height_(std::max(1, h)) {}

    // Also cleans up after an Open that stopped halfway: a handle still at its EGL_NO_ value marks
    // a step that was never reached, and its teardown is skipped.
    ~OffscreenBackend() override {
        if (context_ != EGL_NO_CONTEXT) {
            // GL calls act on whichever context is current, so ours must be current while the
            // picture is released and must outlive that release.
            MakeCurrent();
            picture_.Release();
            // EGL puts off destroying a context that is still current, so it is unbound first.
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        if (display_ != EGL_NO_DISPLAY) {
            auto& shared = Display();
            std::lock_guard lock(shared.mutex);
            // display_ is set only where Open counted this backend, so the decrement matches one
            // increment. With two backends, 2 to 1 keeps the display, and 1 to 0 terminates it and
            // clears the handle so that a later Open initialises afresh.
            if (--shared.users == 0) {
                eglTerminate(shared.display);
                shared.display = EGL_NO_DISPLAY;
            }
        }
    }

    bool Open(std::string* error) {
        {
            auto& shared = Display();
            std::lock_guard lock(shared.mutex);
            if (shared.display == EGL_NO_DISPLAY) {
                // An extension entry point, so it is looked up at run time instead of being
                // linked.
                auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                    eglGetProcAddress("eglGetPlatformDisplayEXT"));
                if (!getDisplay) return Fail(error, "EGL has no eglGetPlatformDisplayEXT");
                EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                          reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
                if (d == EGL_NO_DISPLAY) return Fail(error, EglError("surfaceless EGL display"));
                EGLint major = 0, minor = 0;
                if (!eglInitialize(d, &major, &minor)) return Fail(error, EglError("eglInitialize"));
                // Stored only after eglInitialize succeeded; a failed attempt leaves the shared
                // state empty and the next Open tries again.
                shared.display = d;
            }
            ++shared.users;
            display_ = shared.display;
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return Fail(error, EglError("eglBindAPI"));
        // EGL_SURFACE_TYPE defaults to EGL_WINDOW_BIT, which would rule out configs without window
        // support; 0 demands no surface type at all.
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count < 1)
            return Fail(error, EglError("eglChooseConfig (GLES 3, no surface)"));
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                         EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT) return Fail(error, EglError("eglCreateContext (GLES 3.0)"));
        if (!MakeCurrent()) return Fail(error, EglError("eglMakeCurrent without a surface"));

        std::string why;
        if (!picture_.Create(width_, height_, &why)) return Fail(error, why);
        return true;
    }

    const char* name() const override { return "offscreen"; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    FrameStats Render(const DrawList& list, const FrameView& view) override {
        // Another backend or other GL code may have made its own context current on this thread
        // since the last call, so each entry point binds ours again. If that fails, the stats are
        // all zero.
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
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    static bool Fail(std::string* error, const std::string& why) {
        if (error) *error = why;
        return false;
    }

    int width_, height_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GlPicture picture_;
};

}  // namespace

std::shared_ptr<RenderBackend> MakeOffscreenBackend(int width, int height, std::string* error) {
    auto backend = std::make_shared<OffscreenBackend>(width, height);
    std::string why;
    // On failure the local shared_ptr is the sole owner, so returning nullptr runs the destructor,
    // which undoes the steps Open did complete.
    if (!backend->Open(&why)) {
        if (error) *error = "off-screen rendering is not available: " + why;
        return nullptr;
    }
    return backend;
}

}  // namespace platform
