/*
 * Loads a TrueType font, bakes a fixed set of glyphs into one single-channel atlas and turns UTF-8
 * text into textured quads. Load fills the atlas and the glyph tables once; MeasureWidth and
 * Layout then only read them, walking the text through the same decoder and lookup, so measured
 * and drawn widths agree. Metrics stay in pixels at kBakeSize until they are scaled to the wanted
 * size. Default shares one loaded font between its callers.
 */
#include "platform/render/Font.h"

#include "platform/core/Log.h"
#include "platform/data/Resources.h"

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace platform {

namespace {

// ASCII, then Latin-1 letters (accents of level names and player names), then the dashes, quotes,
// bullet and ellipsis of U+2010.., and the minus sign of losses ("−3").
constexpr int kFirstLow = 32, kCountLow = 95;
constexpr int kFirstHigh = 160, kCountHigh = 96;
constexpr int kFirstMarks = 0x2010, kCountMarks = 24;
constexpr int kMinus = 0x2212;

// Next codepoint of UTF-8 text; malformed bytes read as '?'.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. For C3 A9 it leaves 3, and the loop makes (3 << 6) | 0x29 = 233, "é".
    std::uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it is read next as a lead byte and a valid
        // character after a cut sequence survives.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

struct Font::Glyphs {
    stbtt_packedchar low[kCountLow];
    stbtt_packedchar high[kCountHigh];
    stbtt_packedchar marks[kCountMarks];
    stbtt_packedchar minus[1];

    // Index into the packed table, or the '?' glyph for codepoints outside the atlas.
    const stbtt_packedchar& Find(std::uint32_t cp) const {
        if (cp >= kFirstLow && cp < static_cast<std::uint32_t>(kFirstLow + kCountLow))
            return low[cp - kFirstLow];
        if (cp >= kFirstHigh && cp < static_cast<std::uint32_t>(kFirstHigh + kCountHigh))
            return high[cp - kFirstHigh];
        if (cp >= kFirstMarks && cp < static_cast<std::uint32_t>(kFirstMarks + kCountMarks))
            return marks[cp - kFirstMarks];
        if (cp == kMinus) return minus[0];
        // Control characters land here too: a newline is drawn as '?' and does not break the line.
        return low['?' - kFirstLow];
    }
};

// Defined here because destroying glyphs_ needs the complete Glyphs type.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open '" + path + "'";
        return nullptr;
    }
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ttf.size() < 12 || stbtt_GetNumberOfFonts(ttf.data()) < 1) {
        if (error) *error = "'" + path + "' is not a TrueType font";
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    font->glyphs_ = std::make_unique<Glyphs>();
    font->path_ = path;
    font->atlasSize_ = 1024;
    font->atlas_.assign(static_cast<std::size_t>(font->atlasSize_) * font->atlasSize_, 0);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, font->atlas_.data(), font->atlasSize_, font->atlasSize_, 0, 2, nullptr)) {
        if (error) *error = "cannot start packing glyphs of '" + path + "'";
        return nullptr;
    }
    stbtt_PackSetOversampling(&pack, 1, 1);
    stbtt_pack_range ranges[4] = {};
    // Each range writes straight into its table, indexed by codepoint minus the range's first, so
    // first and count must match the bounds tested in Glyphs::Find.
    ranges[0] = {kBakeSize, kFirstLow, nullptr, kCountLow, font->glyphs_->low, 0, 0};
    ranges[1] = {kBakeSize, kFirstHigh, nullptr, kCountHigh, font->glyphs_->high, 0, 0};
    ranges[2] = {kBakeSize, kFirstMarks, nullptr, kCountMarks, font->glyphs_->marks, 0, 0};
    ranges[3] = {kBakeSize, kMinus, nullptr, 1, font->glyphs_->minus, 0, 0};
    const int ok = stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges, 4);
    stbtt_PackEnd(&pack);
    if (!ok) {
        if (error) *error = "glyphs of '" + path + "' do not fit the atlas";
        return nullptr;
    }
    return font;
}

std::shared_ptr<Font> Font::Default() {
    static std::mutex mutex;
    static std::shared_ptr<Font> font;
    static bool tried = false;
    std::lock_guard lock(mutex);
    // A failed search is remembered as well: later calls return null without trying the files or
    // logging again.
    if (tried) return font;
    tried = true;
    const std::string candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      Resources::Root() + "/fonts/DejaVuSans.ttf"};
    std::string reasons;
    for (const auto& path : candidates) {
        std::string why;
        if ((font = Load(path, &why))) return font;
        reasons += (reasons.empty() ? "" : "; ") + why;
    }
    Log::Error("render: no font for texts ({}); texts are not drawn", reasons);
    return nullptr;
}

float Font::MeasureWidth(std::string_view text, float size) const {
    float x = 0;
    for (std::size_t i = 0; i < text.size();) x += glyphs_->Find(NextCodepoint(text, i)).xadvance;
    return x * size / kBakeSize;
}

void Font::Layout(const ScreenText& text, std::vector<ScreenQuad>& out) const {
    const float k = text.size / kBakeSize;
    // align is the share of the width lying left of position.x: for a width of 80 at x = 100, 0.5
    // starts the text at 60 and 1 at 20.
    const float start = text.position.x - text.align * MeasureWidth(text.text, text.size);
    const float inv = 1.0f / static_cast<float>(atlasSize_);
    float pen = 0;  // in baked pixels
    for (std::size_t i = 0; i < text.text.size();) {
        const stbtt_packedchar& g = glyphs_->Find(NextCodepoint(text.text, i));
        // A space has an empty box: it adds no quad, but the pen still advances.
        if (g.x1 > g.x0) {
            // Baked glyph boxes are y-down from the baseline; the screen is y-up.
            ScreenQuad q;
            // With the baseline at 100, k = 0.5, yoff = -20 and yoff2 = 6, the quad spans y from
            // 97 to 110.
            q.min = {start + (pen + g.xoff) * k, text.position.y - g.yoff2 * k};
            q.max = {start + (pen + g.xoff2) * k, text.position.y - g.yoff * k};
            // y1 comes first because the glyph's lower atlas edge belongs to q.min.
            q.uv = {g.x0 * inv, g.y1 * inv, g.x1 * inv, g.y0 * inv};
            q.color = text.color;
            q.depth = text.depth;
            out.push_back(q);
        }
        pen += g.xadvance;
    }
}

}  // namespace platform
