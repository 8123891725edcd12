/*
 * Stores a material's texture and float properties in small vectors searched by name. Setters
 * create a missing entry through Slot or SetFloat, while getters leave the material unchanged and
 * answer with a default. Clone makes the separate copy that a renderer can alter.
 */
#include "platform/view/Material.h"

#include "platform/data/DataAsset.h"
#include "platform/data/Texture.h"

#include <algorithm>

PLATFORM_STRUCT(platform::MaterialTexture, b.Field("name", &platform::MaterialTexture::name);
                b.Field("texture", &platform::MaterialTexture::texture);
                b.Field("offset", &platform::MaterialTexture::offset);
                b.Field("scale", &platform::MaterialTexture::scale));
PLATFORM_STRUCT(platform::MaterialFloatProperty, b.Field("name", &platform::MaterialFloatProperty::name);
                b.Field("value", &platform::MaterialFloatProperty::value));

PLATFORM_ASSET(platform::Material) {
    using platform::Material;
    type.Field("color", &Material::color);
    type.Field("name", &Material::name);
    type.Field("textures", &Material::textures);
    type.Field("floats", &Material::floats);
}

namespace platform {

namespace {
// Gives GetTexture something lasting to return by reference when the property is absent.
const std::shared_ptr<Texture> kNoTexture;
}

MaterialTexture* Material::FindTexture(const std::string& property) {
    auto it =
        std::find_if(textures.begin(), textures.end(), [&](const auto& t) { return t.name == property; });
    // Points into the vector, so it is good only until an entry is added or removed.
    return it == textures.end() ? nullptr : &*it;
}

const MaterialTexture* Material::FindTexture(const std::string& property) const {
    // Casting const away is sound because the other overload only searches, and the result is
    // const again on return.
    return const_cast<Material*>(this)->FindTexture(property);
}

MaterialTexture& Material::Slot(const std::string& property) {
    if (MaterialTexture* t = FindTexture(property)) return *t;
    // A new slot starts with no picture, offset 0 and scale 1, so offset or scale may be set
    // before the texture.
    return textures.emplace_back(MaterialTexture{property, nullptr});
}

void Material::SetTexture(const std::string& property, std::shared_ptr<platform::Texture> texture) {
    // Setting nullptr empties the picture but keeps the slot with its offset and scale.
    Slot(property).texture = std::move(texture);
}

const std::shared_ptr<Texture>& Material::GetTexture(const std::string& property) const {
    const MaterialTexture* t = FindTexture(property);
    return t ? t->texture : kNoTexture;
}

void Material::SetTextureOffset(const std::string& property, const Vector2& offset) {
    Slot(property).offset = offset;
}

Vector2 Material::GetTextureOffset(const std::string& property) const {
    const MaterialTexture* t = FindTexture(property);
    return t ? t->offset : Vector2(0);
}

void Material::SetTextureScale(const std::string& property, const Vector2& scale) {
    Slot(property).scale = scale;
}

Vector2 Material::GetTextureScale(const std::string& property) const {
    const MaterialTexture* t = FindTexture(property);
    // The same default a fresh slot has, so an unset property and a new one read alike.
    return t ? t->scale : Vector2(1);
}

void Material::SetFloat(const std::string& property, float value) {
    // Overwrites the first match and appends only when there is none, so repeated calls do not add
    // duplicates.
    for (auto& f : floats)
        if (f.name == property) return void(f.value = value);
    floats.push_back({property, value});
}

float Material::GetFloat(const std::string& property, float fallback) const {
    // The fallback is for absent names only; a stored 0 is returned as 0.
    for (const auto& f : floats)
        if (f.name == property) return f.value;
    return fallback;
}

bool Material::HasFloat(const std::string& property) const {
    return std::any_of(floats.begin(), floats.end(), [&](const auto& f) { return f.name == property; });
}

std::shared_ptr<Material> Material::Clone() const {
    // The property lists are copied, but the texture pointers in them still share the same
    // pictures.
    auto copy = std::make_shared<Material>(*this);
    // The copy can differ from the asset at that path, so it does not carry the path.
    copy->resourcePath.clear();
    // The suffix is added once: cloning "Red (Instance)" keeps that name.
    if (name.find(" (Instance)") == std::string::npos) copy->name = name + " (Instance)";
    return copy;
}

}  // namespace platform
