#pragma once
// A picture from a PNG file under assets/, referenced by resource path ("textures/skin0.png").
// Textures and sprites of the game's data are both textures. The size is read when the asset
// loads; the pixels are decoded on first use.

#include "platform/core/Asset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Texture : public Asset {
public:
    /// The file on disk the texture reads its pixels from.
    std::string file;
    /// Size in pixels. [> 0 for a loaded picture]
    int width = 0;
    int height = 0;

    /// RGBA pixels, 4 bytes each, rows from the top; empty when the file cannot be decoded
    /// (logged once).
    const std::vector<std::uint8_t>& Pixels() const;

    /// A texture for `file`, with its size read from the PNG header; nullptr and `why` set when
    /// the file is not a picture.
    static std::shared_ptr<Texture> FromFile(const std::string& file, std::string& why);

private:
    mutable std::vector<std::uint8_t> pixels_;
    mutable bool decoded_ = false;
};

}  // namespace platform
