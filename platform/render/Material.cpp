/*
 * Stores a material's textures, their offsets and scales, and its floats by property name. The
 * setters make an entry when there is none, while the getters only search and answer a missing one
 * with a neutral value, so reading does not change the material.
 */
#include "platform/render/Material.h"

namespace platform {

namespace {
// GetTexture returns a reference, so its empty answer has to be an object that outlives the call.
const std::shared_ptr<Texture> kNoTexture;
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> texture) {
    textures_[property].texture = std::move(texture);
}

const std::shared_ptr<Texture>& Material::GetTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? kNoTexture : it->second.texture;
}

void Material::SetTextureOffset(const std::string& property, const Vector2& offset) {
    textures_[property].offset = offset;
}

Vector2 Material::GetTextureOffset(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? Vector2(0) : it->second.offset;
}

void Material::SetTextureScale(const std::string& property, const Vector2& scale) {
    textures_[property].scale = scale;
}

Vector2 Material::GetTextureScale(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? Vector2(1) : it->second.scale;
}

void Material::SetFloat(const std::string& property, float value) {
    floats_[property] = value;
}

float Material::GetFloat(const std::string& property, float fallback) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? fallback : it->second;
}

bool Material::HasFloat(const std::string& property) const {
    return floats_.count(property) != 0;
}

std::shared_ptr<Material> Material::Clone() const {
    // The copy gets its own maps but shares the textures, as only the pointers to them are copied.
    auto copy = std::make_shared<Material>(*this);
    copy->resourcePath.clear();
    // The suffix goes on once: "Rock" becomes "Rock (Instance)", and a clone of that keeps its
    // name.
    if (name.find(" (Instance)") == std::string::npos) copy->name = name + " (Instance)";
    return copy;
}

}  // namespace platform
