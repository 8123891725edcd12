#include "platform/view/DrawList.h"

namespace platform {

void DrawList::AddShape(PrimitiveType primitive, const Matrix4& model, const Color& color,
                        const std::shared_ptr<const Texture>& texture, const Vector4& uv) {
    const bool transparent = color.a < 0.999f;
    auto [it, added] = batchIndex_.try_emplace({primitive, transparent, texture.get()}, batches_.size());
    if (added) {
        ShapeBatch& b = batches_.emplace_back();
        b.primitive = primitive;
        b.texture = texture;
        b.transparent = transparent;
    }
    batches_[it->second].instances.push_back({model, color, uv});
}

void DrawList::AddShadow(const Vector3& groundPoint, float radius, float strength) {
    if (radius <= 0) return;
    shadows_.push_back({groundPoint, radius, strength});
}

void DrawList::AddTrailTriangle(const TrailVertex& a, const TrailVertex& b, const TrailVertex& c) {
    trail_.push_back(a);
    trail_.push_back(b);
    trail_.push_back(c);
}

void DrawList::AddLine(const Vector3& from, const Vector3& to, const Color& color) {
    lines_.push_back({from, color});
    lines_.push_back({to, color});
}

void DrawList::AddScreenQuad(const ScreenQuad& quad, const std::string& texture, const Object* source) {
    // Consecutive quads with one texture share a draw; order across textures is kept for layering.
    if (screen_.empty() || screen_.back().isText() || screen_.back().texture != texture)
        screen_.push_back({texture, source, {}, {}});
    screen_.back().quads.push_back(quad);
}

void DrawList::AddText(const ScreenText& text) {
    if (text.text.empty() || !(text.size > 0)) return;
    if (screen_.empty() || !screen_.back().isText()) screen_.push_back({});
    screen_.back().texts.push_back(text);
}

std::size_t DrawList::textCount() const {
    std::size_t n = 0;
    for (const auto& b : screen_) n += b.texts.size();
    return n;
}

void DrawList::Clear() {
    // Keep the batches of plain shapes and their storage, so a steady crowd does not reallocate
    // every frame; textured ones go, so a picture no longer shown is not kept alive.
    std::erase_if(batches_, [](const ShapeBatch& b) { return b.texture != nullptr; });
    batchIndex_.clear();
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        batches_[i].instances.clear();
        batchIndex_[{batches_[i].primitive, batches_[i].transparent, nullptr}] = i;
    }
    shadows_.clear();
    trail_.clear();
    lines_.clear();
    screen_.clear();
}

std::size_t DrawList::shapeCount() const {
    std::size_t n = 0;
    for (const auto& b : batches_) n += b.instances.size();
    return n;
}

}  // namespace platform
