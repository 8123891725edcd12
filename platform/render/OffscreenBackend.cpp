// The off-screen backend on a desktop. It needs no display: Mesa's surfaceless platform gives a
// GLES 3 context that draws into a framebuffer of our own.
#include "platform/render/GlDevice.h"
#include "platform/render/RenderBackend.h"

#include "platform/core/Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// One EGL display for the process; it is shut down when the last off-screen backend goes.
struct SharedDisplay {
    std::mutex mutex;
    EGLDisplay display = EGL_NO_DISPLAY;
    int users = 0;
};
SharedDisplay& Display() {
    static SharedDisplay d;
    return d;
}

std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

class OffscreenBackend : public RenderBackend {
public:
    OffscreenBackend(int w, int h) : width_(std::max(1, w)), height_(std::max(1, h)) {}

    ~OffscreenBackend() override {
        if (context_ != EGL_NO_CONTEXT) {
            MakeCurrent();
            device_.reset();
            if (fbo_) glDeleteFramebuffers(1, &fbo_);
            const GLuint rbs[] = {color_, depth_};
            glDeleteRenderbuffers(2, rbs);
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        if (display_ != EGL_NO_DISPLAY) {
            auto& shared = Display();
            std::lock_guard lock(shared.mutex);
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
                auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                    eglGetProcAddress("eglGetPlatformDisplayEXT"));
                if (!getDisplay) return Fail(error, "EGL has no eglGetPlatformDisplayEXT");
                EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                          reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
                if (d == EGL_NO_DISPLAY) return Fail(error, EglError("surfaceless EGL display"));
                EGLint major = 0, minor = 0;
                if (!eglInitialize(d, &major, &minor)) return Fail(error, EglError("eglInitialize"));
                shared.display = d;
            }
            ++shared.users;
            display_ = shared.display;
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return Fail(error, EglError("eglBindAPI"));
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

        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return Fail(error, "the off-screen framebuffer is incomplete");

        device_ = std::make_unique<GlDevice>();
        std::string why;
        if (!device_->Init(&why)) return Fail(error, why);
        return true;
    }

    const char* name() const override { return "offscreen"; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    FrameStats Render(const DrawList& list, const FrameView& view) override {
        if (!MakeCurrent()) return {};
        return device_->Render(list, view, fbo_, width_, height_);
    }

    bool ReadPixels(std::vector<std::uint8_t>& rgba) override {
        if (!MakeCurrent()) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        device_->ReadPixels(width_, height_, rgba);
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
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    std::unique_ptr<GlDevice> device_;
};

}  // namespace

std::shared_ptr<RenderBackend> MakeOffscreenBackend(int width, int height, std::string* error) {
    auto backend = std::make_shared<OffscreenBackend>(width, height);
    std::string why;
    if (!backend->Open(&why)) {
        if (error) *error = "off-screen rendering is not available: " + why;
        return nullptr;
    }
    return backend;
}

}  // namespace platform
