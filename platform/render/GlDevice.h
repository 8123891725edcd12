#pragma once
// GlDevice: the GLES 3 drawing shared by the off-screen and window backends, and GlPicture, the
// framebuffer the off-screen ones draw into. Internal to the render module; both need a current GL
// context for their whole life.

#include "platform/render/RenderBackend.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class Font;
class Texture;

class GlDevice {
public:
    GlDevice();
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    /// Compiles the shaders and builds the shapes; false with the reason in `error`.
    bool Init(std::string* error);
    /// Draws into `framebuffer` (0: the window's) of `width` × `height` pixels.
    FrameStats Render(const DrawList& list, const FrameView& view, unsigned framebuffer, int width,
                      int height);
    /// RGBA of the bound framebuffer, top row first.
    void ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const;

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    unsigned Upload(const Texture& texture);
    unsigned ShapeTexture(const Texture* texture);
    /// A picture of the overlay by resource path.
    unsigned SpriteTexture(const std::string& path, const Object* source);
    unsigned FontTexture();
    void DrawScreen(const std::vector<ScreenQuad>& quads, unsigned texture, bool alphaMask, int w, int h,
                    FrameStats& stats);

    unsigned shapeProgram_ = 0, shadowProgram_ = 0, trailProgram_ = 0, screenProgram_ = 0;
    Mesh meshes_[kPrimitiveCount];
    unsigned instanceVbo_ = 0;
    unsigned shadowVao_ = 0, shadowQuadVbo_ = 0, shadowVbo_ = 0;
    unsigned trailVao_ = 0, trailVbo_ = 0;
    unsigned screenVao_ = 0, screenVbo_ = 0;
    unsigned white_ = 0;
    // GL textures by picture file or sprite path; 0 for one that could not be shown.
    std::unordered_map<std::string, unsigned> textures_;
    std::shared_ptr<Font> font_;
    unsigned fontTexture_ = 0;
    bool fontTried_ = false;
    std::vector<float> scratch_;
    std::vector<ScreenQuad> glyphs_;
};

/// The picture an off-screen backend draws into: a framebuffer of colour (RGBA8) and depth (24 bit)
/// of one size, and the device that draws it. Made and freed while the backend's context is current.
class GlPicture {
public:
    /// Builds the framebuffer and the device; false with the reason in `error`.
    bool Create(int width, int height, std::string* error);
    /// Frees what Create made (the context must still be current).
    void Release();
    FrameStats Render(const DrawList& list, const FrameView& view);
    /// RGBA of the picture, top row first.
    void ReadPixels(std::vector<std::uint8_t>& rgba) const;

private:
    int width_ = 0, height_ = 0;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    std::unique_ptr<GlDevice> device_;
};

}  // namespace platform
