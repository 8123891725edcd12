#pragma once
// Font: a TrueType face baked once into a glyph atlas (Latin letters, digits, punctuation), for
// the texts of the UI and the screen overlay. Codepoints the atlas lacks are drawn as '?'.

#include "platform/view/DrawList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Font {
public:
    /// Line height in pixels the glyphs are baked at; texts of other sizes are scaled.
    static constexpr float kBakeSize = 48;

    /// Bakes the face in a .ttf file; nullptr when it cannot be read, with the reason in `error`.
    static std::shared_ptr<Font> Load(const std::string& path, std::string* error = nullptr);
    /// DejaVu Sans from the system fonts, else from assets/fonts; nullptr (logged once) when neither
    /// can be read, and texts are then not drawn.
    static std::shared_ptr<Font> Default();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Width in pixels of one line of UTF-8 text at line height `size`.
    float MeasureWidth(std::string_view text, float size) const;
    /// Screen quads of the text's glyphs; their uv rectangles point into the atlas.
    void Layout(const ScreenText& text, std::vector<ScreenQuad>& out) const;

    /// One byte of coverage per pixel, top row first. [atlasSize × atlasSize]
    const std::vector<std::uint8_t>& atlas() const { return atlas_; }
    int atlasSize() const { return atlasSize_; }
    const std::string& path() const { return path_; }

private:
    Font() = default;
    struct Glyphs;
    std::unique_ptr<Glyphs> glyphs_;
    std::vector<std::uint8_t> atlas_;
    int atlasSize_ = 0;
    std::string path_;
};

}  // namespace platform
