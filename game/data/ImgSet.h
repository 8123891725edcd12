#pragma once
// A list of sprites authored as a data asset.

#include "platform/data/Texture.h"

#include <memory>
#include <vector>

class ImgSet : public platform::Asset {
public:
    /// Sprites are textures of the data layer.
    std::vector<std::shared_ptr<platform::Texture>> sprList;
};
