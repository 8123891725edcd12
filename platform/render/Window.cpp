#include "platform/render/Window.h"

#include "platform/render/GlDevice.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <algorithm>

namespace platform {

namespace {

class SdlWindow : public Window {
public:
    ~SdlWindow() override {
        if (context_) {
            SDL_GL_MakeCurrent(window_, context_);
            device_.reset();
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open(const std::string& title, int width, int height, std::string* error) {
        // A finger on the screen is the pointer itself; mouse events made up from touches would
        // report every tap twice.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error, "SDL video");
        videoUp_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return Fail(error, "SDL_CreateWindow");
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return Fail(error, "a GLES 3.0 context");
        SDL_GL_MakeCurrent(window_, context_);
        SDL_GL_SetSwapInterval(1);
        UpdateSize();
        device_ = std::make_unique<GlDevice>();
        std::string why;
        if (!device_->Init(&why)) {
            if (error) *error = why;
            return false;
        }
        return true;
    }

    const char* name() const override { return "window"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void SetAssetsRoot(const std::string& root) override { device_->SetAssetsRoot(root); }

    FrameStats Render(const DrawList& list, const FrameView& view) override {
        SDL_GL_MakeCurrent(window_, context_);
        return device_->Render(list, view, 0, width_, height_);
    }

    void Present() override { SDL_GL_SwapWindow(window_); }

    bool ReadPixels(std::vector<std::uint8_t>& rgba) override {
        SDL_GL_MakeCurrent(window_, context_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        device_->ReadPixels(width_, height_, rgba);
        return true;
    }

    void PollEvents(std::vector<WindowEvent>& out) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: out.push_back({WindowEvent::Kind::Quit, {}}); break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        UpdateSize();
                        out.push_back({WindowEvent::Kind::Resized, {float(width_), float(height_)}});
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                    out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::PointerDown
                                                                 : WindowEvent::Kind::PointerUp,
                                   FromWindow(float(e.button.x), float(e.button.y))});
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    out.push_back({WindowEvent::Kind::PointerMove, FromWindow(float(e.motion.x), float(e.motion.y))});
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERUP:
                case SDL_FINGERMOTION: {
                    // One finger plays the game: the first finger down is the pointer until it lifts.
                    if (e.type == SDL_FINGERDOWN && finger_ == kNoFinger) finger_ = e.tfinger.fingerId;
                    if (e.tfinger.fingerId != finger_) break;
                    const Vector2 p{e.tfinger.x * float(width_), (1.0f - e.tfinger.y) * float(height_)};
                    const auto kind = e.type == SDL_FINGERDOWN ? WindowEvent::Kind::PointerDown
                                      : e.type == SDL_FINGERUP ? WindowEvent::Kind::PointerUp
                                                               : WindowEvent::Kind::PointerMove;
                    out.push_back({kind, p});
                    if (e.type == SDL_FINGERUP) finger_ = kNoFinger;
                    break;
                }
                default: break;
            }
        }
    }

private:
    static constexpr SDL_FingerID kNoFinger = -1;

    bool Fail(std::string* error, const char* what) {
        if (error) *error = std::string(what) + " failed: " + SDL_GetError();
        return false;
    }

    void UpdateSize() {
        SDL_GL_GetDrawableSize(window_, &width_, &height_);
        SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
        width_ = std::max(1, width_), height_ = std::max(1, height_);
        windowWidth_ = std::max(1, windowWidth_), windowHeight_ = std::max(1, windowHeight_);
    }

    // Window coordinates (points, y down) to picture pixels (y up).
    Vector2 FromWindow(float x, float y) const {
        const float sx = float(width_) / float(windowWidth_), sy = float(height_) / float(windowHeight_);
        return {x * sx, float(height_) - y * sy};
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoUp_ = false;
    int width_ = 1, height_ = 1, windowWidth_ = 1, windowHeight_ = 1;
    SDL_FingerID finger_ = kNoFinger;
    std::unique_ptr<GlDevice> device_;
};

}  // namespace

std::shared_ptr<Window> Window::Open(const std::string& title, int width, int height, std::string* error) {
    auto w = std::make_shared<SdlWindow>();
    std::string why;
    if (!w->Open(title, width, height, &why)) {
        if (error) *error = "cannot open the window: " + why;
        return nullptr;
    }
    return w;
}

}  // namespace platform
