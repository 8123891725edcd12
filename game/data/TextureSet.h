#pragma once
// A list of textures authored as a data asset: the female skins of "Data/FemaleConf2" and the
// lips' textures of "Data/LipsConfig", indexed by lipstick colour.

#include "platform/data/Texture.h"

#include <memory>
#include <vector>

class TextureSet : public platform::Asset {
public:
    std::vector<std::shared_ptr<platform::Texture>> texList;
};
