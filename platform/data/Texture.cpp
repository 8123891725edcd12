/*
 * Makes textures from PNG files in two steps: the size when the texture is created, the pixels
 * when they are first asked for.
 */
#include "platform/data/Texture.h"

#include "platform/core/Log.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace platform {

// Image data past the header is not decoded here, so damage there shows up later, in Pixels.
std::shared_ptr<Texture> Texture::FromFile(const std::string& file, std::string& why) {
    int w = 0, h = 0, channels = 0;
    if (!stbi_info(file.c_str(), &w, &h, &channels)) {
        why = std::string("expected a PNG picture (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->file = file;
    t->width = w;
    t->height = h;
    return t;
}

const std::vector<std::uint8_t>& Texture::Pixels() const {
    if (decoded_) return pixels_;
    // Set before decoding, so a file that fails is not tried or logged again.
    decoded_ = true;
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels gives RGBA whatever the file stores.
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("{}: expected a PNG picture ({})", resourcePath.empty() ? file : resourcePath,
                   stbi_failure_reason());
        return pixels_;
    }
    pixels_.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return pixels_;
}

}  // namespace platform
