/*
 * Works out how much of an image is shown and keeps its material's named floats. FilledScreenRect
 * takes its fraction from visibleFill, so bad fill data is dealt with in one place. The floats sit
 * in a plain list searched from the front: reading a missing name warns, writing one adds it.
 */
#include "platform/ui/Image.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

PLATFORM_ENUM(platform::ImageType, {"Simple", 0}, {"Filled", 1});
PLATFORM_ENUM(platform::FillMethod, {"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2});
PLATFORM_STRUCT(platform::MaterialFloat, b.Field("name", &platform::MaterialFloat::name)
                                             .Field("value", &platform::MaterialFloat::value));
PLATFORM_STRUCT(platform::UiMaterial, b.Field("shader", &platform::UiMaterial::shader)
                                          .Field("floats", &platform::UiMaterial::floats));

namespace platform {

PLATFORM_COMPONENT(Image) {
    type.Base<Graphic>();
    type.Field("sprite", &Image::sprite);
    type.Field("type", &Image::type);
    type.Field("fillMethod", &Image::fillMethod);
    type.Field("fillOrigin", &Image::fillOrigin);
    type.Field("fillClockwise", &Image::fillClockwise);
    type.Field("fillAmount", &Image::fillAmount);
    type.Field("material", &Image::material);
}

float Image::visibleFill() const {
    if (type != ImageType::Filled) return 1;
    // Clamping alone is not relied on for not-a-number or infinity; both read as 0, an empty fill.
    return std::isfinite(fillAmount) ? math::Clamp01(fillAmount) : 0.0f;
}

Rect Image::FilledScreenRect() {
    Rect r = rectTransform().screenRect();
    if (type != ImageType::Filled) return r;
    const float f = visibleFill();
    if (fillMethod == FillMethod::Horizontal) {
        const float w = r.width * f;
        // Moves the left edge so the right one stays put: x 100, width 200 and fill 0.25 give
        // width 50 at x 250, still ending at 300. Other origins keep the left edge.
        if (fillOrigin == 1) r.x += r.width - w;
        r.width = w;
    } else if (fillMethod == FillMethod::Vertical) {
        const float h = r.height * f;
        // The same for the top edge, with y pointing up.
        if (fillOrigin == 1) r.y += r.height - h;
        r.height = h;
    }
    return r;
}

// Lets a caller test for a name without the warning that GetMaterialFloat logs.
bool Image::HasMaterialFloat(const std::string& name) const {
    return std::any_of(material.floats.begin(), material.floats.end(),
                       [&](const MaterialFloat& f) { return f.name == name; });
}

float Image::GetMaterialFloat(const std::string& name) const {
    for (const MaterialFloat& f : material.floats)
        if (f.name == name) return f.value;
    Log::Warning("{}: field 'material' has no float '{}', reading 0", DebugName(), name);
    return 0;
}

void Image::SetMaterialFloat(const std::string& name, float value) {
    for (MaterialFloat& f : material.floats)
        if (f.name == name) {
            f.value = value;
            return;
        }
    // Reached only when the name was not found, so no duplicate is added. Growing the list can
    // move its elements, so do not hold references to them across this call.
    material.floats.push_back({name, value});
}

}  // namespace platform
