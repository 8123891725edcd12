#pragma once
// Material: how a renderer's surface looks — a colour with alpha, a base picture and named float
// properties. Materials are shared between renderers; a renderer that changes its own look asks
// for its own instance (MeshRenderer::material()). They are data assets too:
//
//   { "type": "Material", "color": [0.9, 0.2, 0.6, 1],
//     "textures": [ { "name": "_BaseMap", "texture": "textures/goods.png" } ],
//     "floats": [ { "name": "_Size", "value": 2 } ] }

#include "platform/core/Asset.h"
#include "platform/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Texture;

/// A texture property of a material: its picture and how it lies on the surface.
struct MaterialTexture {
    std::string name;
    std::shared_ptr<Texture> texture;
    /// Offset in texture widths, and repeats across the surface.
    Vector2 offset{0};
    Vector2 scale{1};
};

/// A float property of a material ("_Size").
struct MaterialFloatProperty {
    std::string name;
    float value = 0;
};

class Material : public Asset {
public:
    /// Texture property of the base picture.
    static constexpr const char* kBaseMap = "_BaseMap";

    Material() = default;
    explicit Material(const Color& c) : color(c) {}

    /// Multiplies the base picture; a < 1 draws the surface see-through.
    Color color = Color::White();
    /// Name for logs ("Ground", "Red (Instance)").
    std::string name = "Material";
    /// The properties as set; read and write them through the calls below.
    std::vector<MaterialTexture> textures;
    std::vector<MaterialFloatProperty> floats;

    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

    /// The picture of a texture property (shared with whoever else shows it); nullptr: none.
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture);
    /// The picture of a texture property, nullptr when unset.
    const std::shared_ptr<Texture>& GetTexture(const std::string& property) const;
    const std::shared_ptr<Texture>& mainTexture() const { return GetTexture(kBaseMap); }

    /// Offset of a texture property's picture, in texture widths. [any]
    void SetTextureOffset(const std::string& property, const Vector2& offset);
    Vector2 GetTextureOffset(const std::string& property) const;
    /// Repeats of a texture property's picture across the surface. [> 0]
    void SetTextureScale(const std::string& property, const Vector2& scale);
    Vector2 GetTextureScale(const std::string& property) const;

    /// A named float ("_Size"); unset properties read as `fallback`.
    void SetFloat(const std::string& property, float value);
    float GetFloat(const std::string& property, float fallback = 0) const;
    bool HasFloat(const std::string& property) const;

    /// A copy that can be changed without touching the original.
    std::shared_ptr<Material> Clone() const;

private:
    MaterialTexture* FindTexture(const std::string& property);
    const MaterialTexture* FindTexture(const std::string& property) const;
    MaterialTexture& Slot(const std::string& property);
};

}  // namespace platform
