/*
 * Opens an SDL window with a GLES 3 context, draws frames into it and turns SDL events into
 * WindowEvents. Two sizes are kept side by side: the drawable's pixels, used for rendering and for
 * reported positions, and the window's own coordinates, in which SDL reports the mouse. UpdateSize
 * refreshes both on opening and on a size change, before later events of the same poll are
 * converted. Open has to succeed before the other calls, as they use the window, context and
 * device unchecked.
 */
#include "platform/render/Window.h"

#include "platform/render/GlDevice.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <algorithm>

namespace platform {

namespace {

class SdlWindow : public Window {
public:
    // Undoes Open in reverse and copes with one that stopped early. device_ is reset by hand
    // because it needs the context, which would be gone by the time members are destroyed.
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
        // The other direction is off too, so that a mouse click does not arrive a second time as a
        // finger.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error, "SDL video");
        videoUp_ = true;
        // SDL uses these attributes while making the window and the context, so they have to be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // SDL takes this size in window coordinates. With high DPI allowed the drawable may have
        // more pixels, which is why UpdateSize asks for both sizes.
        window_ =
            SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return Fail(error, "SDL_CreateWindow");
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return Fail(error, "a GLES 3.0 context");
        SDL_GL_MakeCurrent(window_, context_);
        // Asks for swaps in step with the display's refresh; the result is not checked, so a
        // driver that refuses does not stop the window from opening.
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

    FrameStats Render(const DrawList& list, const FrameView& view) override {
        SDL_GL_MakeCurrent(window_, context_);
        return device_->Render(list, view, 0, width_, height_);
    }

    void Present() override { SDL_GL_SwapWindow(window_); }

    // Call this between Render and Present: after a swap the contents of the back buffer are
    // undefined.
    bool ReadPixels(std::vector<std::uint8_t>& rgba) override {
        SDL_GL_MakeCurrent(window_, context_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        device_->ReadPixels(width_, height_, rgba);
        return true;
    }

    // Empties SDL's queue and appends to `out`, which is not cleared first.
    void PollEvents(std::vector<WindowEvent>& out) override {
        using Kind = WindowEvent::Kind;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: out.push_back({Kind::Quit}); break;
                case SDL_WINDOWEVENT:
                    // SDL sends this event for size changes made by the user and by code alike.
                    // Its RESIZED event can accompany it, and handling both would report one
                    // change twice.
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        UpdateSize();
                        out.push_back({Kind::Resized, {float(width_), float(height_)}});
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    // A second guard beside the hints against clicks made up from touches. The
                    // events pushed here keep the default pointer, -1.
                    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                    out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp,
                                   FromWindow(float(e.button.x), float(e.button.y))});
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    // Motion is passed on whether or not the button is held.
                    out.push_back({Kind::PointerMove, FromWindow(float(e.motion.x), float(e.motion.y))});
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERUP:
                case SDL_FINGERMOTION: {
                    const Kind kind = e.type == SDL_FINGERDOWN ? Kind::PointerDown
                                      : e.type == SDL_FINGERUP ? Kind::PointerUp
                                                               : Kind::PointerMove;
                    // Finger positions come as shares of the window.
                    const Vector2 p{e.tfinger.x * float(width_), e.tfinger.y * float(height_)};
                    // A negative id is negated, as -1 stands for the mouse: finger -5 arrives as
                    // 5. A touch at 0.5 across a picture 1080 pixels wide has x = 540.
                    out.push_back(
                        {kind, p, e.tfinger.fingerId < 0 ? -e.tfinger.fingerId : e.tfinger.fingerId});
                    break;
                }
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    // A held key keeps sending key-downs; dropping the repeats leaves one KeyDown
                    // for a press.
                    if (e.key.repeat) break;
                    out.push_back({e.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp,
                                   {},
                                   -1,
                                   KeyOf(e.key.keysym.sym)});
                    break;
                default: break;
            }
        }
    }

private:
    // Goes by key code, which follows the keyboard layout, and not by the key's physical place.
    static WindowKey KeyOf(SDL_Keycode k) {
        switch (k) {
            case SDLK_LEFT: return WindowKey::Left;
            case SDLK_RIGHT: return WindowKey::Right;
            case SDLK_UP: return WindowKey::Up;
            case SDLK_DOWN: return WindowKey::Down;
            case SDLK_a: return WindowKey::A;
            case SDLK_d: return WindowKey::D;
            case SDLK_w: return WindowKey::W;
            case SDLK_s: return WindowKey::S;
            case SDLK_ESCAPE: return WindowKey::Escape;
            default: return WindowKey::Other;
        }
    }

    // SDL_GetError tells of the latest failure, so call this before any further SDL call.
    bool Fail(std::string* error, const char* what) {
        if (error) *error = std::string(what) + " failed: " + SDL_GetError();
        return false;
    }

    void UpdateSize() {
        SDL_GL_GetDrawableSize(window_, &width_, &height_);
        SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
        // At least 1 keeps the picture size valid and FromWindow from dividing by zero, even if
        // SDL reports 0.
        width_ = std::max(1, width_), height_ = std::max(1, height_);
        windowWidth_ = std::max(1, windowWidth_), windowHeight_ = std::max(1, windowHeight_);
    }

    // Window coordinates (points) to picture pixels, both y down; they differ on high-density screens.
    Vector2 FromWindow(float x, float y) const {
        // With a window 540 wide and a drawable 1080 wide, x = 100 becomes 100 × 1080 / 540 = 200.
        return {x * float(width_) / float(windowWidth_), y * float(height_) / float(windowHeight_)};
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoUp_ = false;
    int width_ = 1, height_ = 1, windowWidth_ = 1, windowHeight_ = 1;
    std::unique_ptr<GlDevice> device_;
};

}  // namespace

std::shared_ptr<Window> Window::Open(const std::string& title, int width, int height, std::string* error) {
    auto w = std::make_shared<SdlWindow>();
    std::string why;
    // On failure the last reference to the window goes on return, and its destructor releases
    // whatever had been opened.
    if (!w->Open(title, width, height, &why)) {
        if (error) *error = "cannot open the window: " + why;
        return nullptr;
    }
    return w;
}

}  // namespace platform
