// The backend that draws nothing, and picture writing (PNG, JPEG): the same on every host.
#include "platform/render/RenderBackend.h"

#include "platform/core/Log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace platform {

namespace {

class NullBackend : public RenderBackend {
public:
    // Sizes below 1 are raised to 1, keeping the interface's promise: 0 × -5 becomes 1 × 1.
    NullBackend(int w, int h) : width_(std::max(1, w)), height_(std::max(1, h)) {}
    const char* name() const override { return "none"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    FrameStats Render(const DrawList&, const FrameView&) override { return {}; }
    bool ReadPixels(std::vector<std::uint8_t>&) override { return false; }

private:
    int width_, height_;
};

}  // namespace

std::shared_ptr<RenderBackend> MakeNullBackend(int width, int height) {
    return std::make_shared<NullBackend>(width, height);
}

namespace {

// A picture goes into a folder made for it, as PNG or, where the name says so, as JPEG.
bool WriteFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
               bool jpeg) {
    // The cast makes the product a std::size_t, so large sizes don't overflow int. A 540 × 960
    // picture needs 2,073,600 bytes; a shorter buffer is refused because the stb writers get only
    // a pointer and would read past its end.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        Log::Error("render: cannot write '{}': the picture has no pixels", path);
        return false;
    }
    const std::filesystem::path file(path);
    std::error_code ec;
    // A bare "shot.png" has no parent and skips this. With `ec` the call reports failure without
    // throwing; a folder that could not be made then shows up as a failed write below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // 92 is the JPEG quality; `width * 4` is the PNG's row stride in bytes, as the rows are packed
    // without padding.
    const int written = jpeg ? stbi_write_jpg(path.c_str(), width, height, 4, rgba.data(), 92)
                             : stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
    if (!written) {
        Log::Error("render: cannot write the picture '{}'", path);
        return false;
    }
    return true;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    return WriteFile(path, width, height, rgba, false);
}

bool WritePicture(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Lower-cased so that "Shot.JPG" also becomes a JPEG. The unsigned char cast is needed because
    // std::tolower is undefined for negative values other than EOF.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return WriteFile(path, width, height, rgba, ext == ".jpg" || ext == ".jpeg");
}

}  // namespace platform
