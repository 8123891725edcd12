#pragma once
// Image: a sprite on the UI, with an optional fill (the countdown's dial and bar) and a material
// whose float properties the game sets ("_Size", the blur strength of the result screen's mask).

#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"

#include <string>
#include <vector>

namespace platform {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

/// One float property of an image's material.
struct MaterialFloat {
    std::string name;
    float value = 0;
};

/// The material an image is drawn with: its shader's name and float properties.
struct UiMaterial {
    std::string shader;
    std::vector<MaterialFloat> floats;
};

class Image : public Graphic {
public:
    /// Resource path of the sprite's picture ("UI/dial"); empty draws a plain colour.
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from the bottom, 1 from
    /// the top. Radial: 0 starts at the bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    /// Radial fills turn clockwise from their origin.
    bool fillClockwise = true;
    /// Part shown of a filled image; read through visibleFill(). [0, 1]
    float fillAmount = 1;
    UiMaterial material;

    /// fillAmount clamped to 0..1 (not-a-number reads 0); 1 for a simple image.
    float visibleFill() const;
    /// Screen pixels the picture covers once the horizontal or vertical fill is applied (the
    /// whole rectangle for simple and radial images).
    Rect FilledScreenRect();

    /// The material's float `name`; 0 and a warning naming the image when it has none.
    float GetMaterialFloat(const std::string& name) const;
    /// Sets (or adds) the material's float `name`.
    void SetMaterialFloat(const std::string& name, float value);
    bool HasMaterialFloat(const std::string& name) const;
};

}  // namespace platform
