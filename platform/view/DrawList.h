#pragma once
// DrawList: everything one frame shows, gathered from the world before any GL call. Shapes of the
// same primitive and texture share one instanced draw, so a bigger crowd adds instances, not
// draw calls.

#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// Built-in shapes: box 1 m cube, sphere 1 m across, capsule and cylinder 2 m tall and 1 m across
/// (along local Y), plane 10 × 10 m facing +Y, quad 1 × 1 m facing -Z; all centred on the origin.
enum class PrimitiveType { Box, Sphere, Capsule, Cylinder, Plane, Quad };
constexpr int kPrimitiveCount = 6;

/// One shape in the world.
struct ShapeInstance {
    Matrix4 model{1};
    Color color;
    /// Texture offset (xy) and scale (zw).
    Vector4 uv{0, 0, 1, 1};
};

class Texture;

/// Shapes that are drawn with one instanced draw call.
struct ShapeBatch {
    PrimitiveType primitive = PrimitiveType::Box;
    /// The base picture, nullptr for none.
    std::shared_ptr<const Texture> texture;
    bool transparent = false;
    std::vector<ShapeInstance> instances;
};

/// A soft round shadow on the ground under something. Radius in metres. [> 0]
struct BlobShadow {
    Vector3 position{0};
    float radius = 0.5f;
    float strength = 0.5f;
};

/// A ribbon vertex of a trail (world space).
struct TrailVertex {
    Vector3 position{0};
    Color color;
};

/// A screen rectangle in pixels, (0, 0) the bottom-left corner of the screen.
struct ScreenQuad {
    Vector2 min{0};
    Vector2 max{0};
    Color color;
    /// Rectangle of the texture shown (u0, v0, u1, v1).
    Vector4 uv{0, 0, 1, 1};
    /// Radial fill (a countdown dial): the share shown [0, 1], or < 0 for the whole quad.
    float radialFill = -1;
    /// Where the radial fill starts: 0 bottom, 1 right, 2 top, 3 left; and its turning sense.
    int radialOrigin = 0;
    bool radialClockwise = true;
    /// A world label's depth in clip space, tested against the level drawn before it (a label
    /// under the ground is hidden); -1, the near plane, draws over everything. [-1, 1]
    float depth = -1;
};

/// A line of text on the screen. `position` is the baseline's anchor in pixels.
struct ScreenText {
    std::string text;  // UTF-8
    Vector2 position{0};
    /// Height of a line in pixels. [> 0]
    float size = 32;
    Color color = Color::White();
    /// 0 left, 0.5 centred, 1 right of `position`.
    float align = 0;
    /// As ScreenQuad::depth. [-1, 1]
    float depth = -1;
};

/// A run of the screen overlay drawn with one call: quads of one texture (empty: plain colour), or
/// lines of text. Runs are drawn in the order added, so later ones cover earlier ones.
struct ScreenBatch {
    /// Resource path of the picture ("UI/dial"), empty for a plain colour.
    std::string texture;
    /// What asked for the picture, named when it cannot be shown; valid for the frame only.
    const Object* source = nullptr;
    std::vector<ScreenQuad> quads;
    std::vector<ScreenText> texts;
    bool isText() const { return !texts.empty(); }
};

class DrawList {
public:
    /// Adds a shape; shapes with the same primitive, texture and transparency share a draw.
    void AddShape(PrimitiveType primitive, const Matrix4& model, const Color& color,
                  const std::shared_ptr<const Texture>& texture = nullptr, const Vector4& uv = {0, 0, 1, 1});
    void AddShadow(const Vector3& groundPoint, float radius, float strength = 0.5f);
    /// Two triangles per segment of a trail ribbon, world space.
    void AddTrailTriangle(const TrailVertex& a, const TrailVertex& b, const TrailVertex& c);
    /// A debug line, world space, drawn over the level's solid shapes where they do not hide it.
    void AddLine(const Vector3& from, const Vector3& to, const Color& color);
    /// A quad of the overlay showing the picture at resource path `texture` (empty: plain colour).
    void AddScreenQuad(const ScreenQuad& quad, const std::string& texture = "",
                       const Object* source = nullptr);
    void AddText(const ScreenText& text);
    void Clear();

    const std::vector<ShapeBatch>& batches() const { return batches_; }
    const std::vector<BlobShadow>& shadows() const { return shadows_; }
    const std::vector<TrailVertex>& trailTriangles() const { return trail_; }
    /// Debug lines as pairs of ends.
    const std::vector<TrailVertex>& lineVertices() const { return lines_; }
    /// The screen overlay, bottom first.
    const std::vector<ScreenBatch>& screenBatches() const { return screen_; }
    /// Lines of text in the overlay.
    std::size_t textCount() const;
    /// Shapes of every batch.
    std::size_t shapeCount() const;

private:
    std::vector<ShapeBatch> batches_;
    struct BatchKey {
        PrimitiveType primitive;
        bool transparent;
        const Texture* texture;
        auto operator<=>(const BatchKey&) const = default;
    };
    std::map<BatchKey, std::size_t> batchIndex_;
    std::vector<BlobShadow> shadows_;
    std::vector<TrailVertex> trail_;
    std::vector<TrailVertex> lines_;
    std::vector<ScreenBatch> screen_;
};

}  // namespace platform
