#pragma once
// The lipsticks' colours, authored as a data asset ("Data/lipstickConfig"): colour i matches the
// lips' texture i of "Data/LipsConfig".

#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/view/Material.h"

#include <memory>
#include <vector>

class ColoredMaterial : public platform::Asset {
public:
    /// A material kept with the colours; nothing reads it.
    std::shared_ptr<platform::Material> linkedMat;
    /// The lipstick colours; a random lipstick never takes the first or the last.
    std::vector<platform::Color> colorList;
};
