/*
 * Draws one frame's DrawList with OpenGL ES 3: the world first, then the screen overlay, into a
 * window or an off-screen framebuffer. GlDevice::Init must succeed before Render; it links the
 * shader pairs and builds one vertex array per primitive, and these arrays share a single instance
 * buffer that is refilled for each batch. Render goes from solid shapes to see-through things to
 * lines to the overlay, and each stage relies on the depth and blend state left by the one before.
 * Picture, sprite and glyph textures are made on first use and cached, failures included, with a 1
 * × 1 white texture standing in for a missing picture. GlPicture owns a framebuffer and a device,
 * and passes its size and framebuffer on to them. All of it, destruction included, needs the GL
 * context to be current.
 */
#include "platform/render/GlDevice.h"

#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/Texture.h"
#include "platform/render/Font.h"
#include "platform/render/GlProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace platform {

namespace {

// Locations 3 to 6 carry the columns of the model matrix and 7 and 8 the colour and uv rectangle,
// as InstanceAttributes sets them up. Normals go through the inverse transpose, which keeps them
// perpendicular to the surface under uneven scaling. `iUv` holds the offset in xy and the scale in
// zw: with (0.5, 0, 0.5, 1) a mesh u of 1 becomes 1 × 0.5 + 0.5 = 1.
const char* kShapeVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iUv;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    gl_Position = uViewProj * (m * vec4(aPos, 1.0));
    vNormal = transpose(inverse(mat3(m))) * aNormal;
    vUv = aUv * iUv.zw + iUv.xy;
    vColor = iColor;
}
)";

// `uLightDir` is the way the light travels, hence the minus, and is not normalized here, so it has
// to arrive with unit length. Faces turned away get the ambient part alone: with ambient 0.4, a
// dot product of 0.5 gives 0.4 + 0.6 × 0.5 = 0.7, and a negative one gives 0.4.
const char* kShapeFs = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uLightDir;
uniform float uAmbient;
out vec4 outColor;
void main() {
    vec3 n = normalize(vNormal);
    float lit = uAmbient + (1.0 - uAmbient) * max(dot(n, -uLightDir), 0.0);
    vec4 t = texture(uTexture, vUv);
    outColor = vec4(vColor.rgb * t.rgb * lit, vColor.a * t.a);
}
)";

// Blob shadows: a flat disc on the ground, dark in the middle and fading to nothing at its rim.
const char* kShadowVs = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPlace;
layout(location = 2) in float iStrength;
uniform mat4 uViewProj;
out vec2 vCorner;
out float vStrength;
void main() {
    vec3 p = iPlace.xyz + vec3(aCorner.x * iPlace.w, 0.02, aCorner.y * iPlace.w);
    gl_Position = uViewProj * vec4(p, 1.0);
    vCorner = aCorner;
    vStrength = iStrength;
}
)";

// Full strength up to 0.35 of the radius, half of it at 0.675, nothing from 1 on. The quad's
// corners lie at r = 1.41, so they come out fully transparent and the square shape does not show.
const char* kShadowFs = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in float vStrength;
out vec4 outColor;
void main() {
    float r = length(vCorner);
    outColor = vec4(0.0, 0.0, 0.0, vStrength * (1.0 - smoothstep(0.35, 1.0, r)));
}
)";

// Positions are already in world space, so there is no model matrix. The debug lines in Render use
// this program too.
const char* kTrailVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    gl_Position = uViewProj * vec4(aPos, 1.0);
    vColor = aColor;
}
)";

const char* kTrailFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

// Screen quads in pixels from the bottom-left corner; texts sample the glyph atlas as coverage.
const char* kScreenVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec3 aRadial;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec3 vRadial;
void main() {
    gl_Position = vec4(aPos.xy / uScreen * 2.0 - 1.0, aPos.z, 1.0);
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vRadial = aRadial;
}
)";

// Radial fills keep the part of the quad within fill × 360° of the start direction, turning
// clockwise on the screen (or the other way).
const char* kScreenFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec3 vRadial;
uniform sampler2D uTexture;
uniform int uAlphaMask;
out vec4 outColor;
const float TAU = 6.2831853;
void main() {
    if (vRadial.x >= 0.0) {
        vec2 d = vLocal - 0.5;
        float fromBottom = atan(-d.x, -d.y);
        float turned = vRadial.z > 0.5 ? fromBottom - vRadial.y : vRadial.y - fromBottom;
        if (mod(turned + 2.0 * TAU, TAU) > vRadial.x * TAU) discard;
    }
    vec4 t = texture(uTexture, vUv);
    outColor = uAlphaMask == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// Returns 0 on failure, after deleting the shader; `error` may be null. On success the caller owns
// the shader.
unsigned Compile(GLenum kind, const char* source, std::string* error) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(s, sizeof text, nullptr, text);
        if (error) *error = std::string("shader does not compile: ") + text;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Floats per overlay vertex: 3 + 2 + 4 + 2 + 3. The attribute sizes in Init, the values DrawScreen
// appends and the inputs of kScreenVs must all change together with it.
constexpr int kScreenFloats = 14;

// Uploaded byte for byte; Init describes the fields to GL by their offsets, as locations 0 to 2.
struct Vertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

// Triangle list under construction, with 32-bit indices to match the GL_UNSIGNED_INT in the draw
// call.
struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    // The corners must follow each other around the rim, since the two triangles share the
    // diagonal from a to c.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
};

// A box of side 1 around the origin. Each face has four vertices of its own, 24 in all, because a
// corner shared between faces could hold just one normal and the edges would be shaded round.
MeshData MakeBox() {
    MeshData m;
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : normals) {
        // `u` must not be parallel to `n`, or the cross product would be zero and the face would
        // collapse; the top and bottom faces therefore take X instead of Y.
        const Vector3 u = std::fabs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        const Vector3 v = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        const Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // For n = (1, 0, 0), u is (0, 1, 0) and v is (0, 0, 1), so the corner (-1, -1) lands at
        // (0.5, -0.5, -0.5) with uv (0, 0).
        for (const Vector2& c : corners)
            m.vertices.push_back({(n + u * c.x + v * c.y) * 0.5f, n, (c + 1.0f) * 0.5f});
        m.Quad(base, base + 1, base + 2, base + 3);
    }
    return m;
}

// A lathe around Y from a profile of (y, radius, normal y, normal radius) rings, top first.
MeshData MakeLathe(const std::vector<Vector4>& rings, int slices) {
    // Needs at least two rings, as the v coordinate divides by their number less one.
    MeshData m;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        // Mind the packing: `x` is the height and `y` the radius, then `z` and `w` are the
        // normal's vertical and outward parts.
        const Vector4& ring = rings[r];
        // One vertex more than there are slices: the last repeats the first in place but has u =
        // 1, so a texture closes at the seam instead of running backwards across the last slice.
        for (int s = 0; s <= slices; ++s) {
            const float a = 2 * math::kPi * static_cast<float>(s) / static_cast<float>(slices);
            const float cx = std::cos(a), sz = std::sin(a);
            m.vertices.push_back({{ring.y * cx, ring.x, ring.y * sz},
                                  math::Normalized(Vector3(ring.w * cx, ring.z, ring.w * sz)),
                                  {static_cast<float>(s) / static_cast<float>(slices),
                                   1.0f - static_cast<float>(r) / static_cast<float>(rings.size() - 1)}});
        }
    }
    // Vertices per ring, the seam's double included: 14 slices give 15, so ring 2 starts at index
    // 30.
    const auto stride = static_cast<std::uint32_t>(slices + 1);
    // Joins each ring to the next one down. Where a ring has radius zero, one of the two triangles
    // of each quad has no area and draws nothing.
    for (std::uint32_t r = 0; r + 1 < rings.size(); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(slices); ++s)
            m.Quad(r * stride + s, r * stride + s + 1, (r + 1) * stride + s + 1, (r + 1) * stride + s);
    return m;
}

// Rings of a ball of radius 0.5 split at its equator, the halves `gap` apart.
std::vector<Vector4> BallRings(int stacks, float gap) {
    std::vector<Vector4> rings;
    // `stacks` has to be even for this ring to fall on the equator.
    const int half = stacks / 2;
    for (int i = 0; i <= stacks; ++i) {
        const float phi = math::kPi * static_cast<float>(i) / static_cast<float>(stacks);
        const float y = 0.5f * std::cos(phi), r = 0.5f * std::sin(phi);
        const float ny = std::cos(phi), nr = std::sin(phi);
        // The equator is written twice, once for each half, and the band between the two rings
        // becomes the straight wall of a capsule. With 4 stacks and a gap of 1 the heights are 1,
        // 0.85, 0.5, -0.5, -0.85 and -1.
        if (i == half && gap > 0) {
            rings.push_back({y + gap * 0.5f, r, ny, nr});
            rings.push_back({y - gap * 0.5f, r, ny, nr});
            continue;
        }
        rings.push_back({y + (i < half ? gap * 0.5f : -gap * 0.5f), r, ny, nr});
    }
    return rings;
}

// Radius 0.5, from y = -1 to 1. The rim rings come in pairs at the same place with different
// normals, which keeps the edge between cap and side sharp. With six rings v falls by 0.2 per
// ring, so the side covers v from 0.6 down to 0.4.
MeshData MakeCylinder() {
    // Sides, then flat caps (rings of zero radius keep one lathe for all of it).
    return MakeLathe(
        {{1, 0, 1, 0}, {1, 0.5f, 1, 0}, {1, 0.5f, 0, 1}, {-1, 0.5f, 0, 1}, {-1, 0.5f, -1, 0}, {-1, 0, -1, 0}},
        16);
}

// A square of side 2 × `half`: in the XZ plane with its normal up, or in the XY plane with its
// normal towards -Z. Its triangles wind opposite to the normal, unlike those of MakeBox.
MeshData MakeFlat(float half, bool facingUp) {
    MeshData m;
    const Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const Vector2& c : corners) {
        if (facingUp) m.vertices.push_back({{c.x * half, 0, c.y * half}, {0, 1, 0}, (c + 1.0f) * 0.5f});
        else m.vertices.push_back({{c.x * half, c.y * half, 0}, {0, 0, -1}, (c + 1.0f) * 0.5f});
    }
    m.Quad(0, 1, 2, 3);
    return m;
}

// Sizes before the instance's matrix is applied: the ball is 1 across, the capsule 2 high and 1
// across, the plane 10 × 10 and the quad 1 × 1. A value outside the cases gets a box, so every
// mesh slot is filled.
MeshData MakePrimitive(PrimitiveType p) {
    switch (p) {
        case PrimitiveType::Box: return MakeBox();
        case PrimitiveType::Sphere: return MakeLathe(BallRings(8, 0), 14);
        case PrimitiveType::Capsule:
            return MakeLathe(BallRings(4, 1.0f), 10);  // limbs are thin: few sides suffice
        case PrimitiveType::Cylinder: return MakeCylinder();
        case PrimitiveType::Plane: return MakeFlat(5, true);
        case PrimitiveType::Quad: return MakeFlat(0.5f, false);
    }
    return MakeBox();
}

// Describes ShapeInstance to the bound vertex array. The instance buffer must be bound to
// GL_ARRAY_BUFFER beforehand, because each pointer call records the buffer bound at that moment.
void InstanceAttributes() {
    const GLsizei stride = sizeof(ShapeInstance);
    // A mat4 attribute takes four locations, one per column; column 2 is location 5 and starts 32
    // bytes into the matrix.
    for (int col = 0; col < 4; ++col) {
        glEnableVertexAttribArray(3 + col);
        glVertexAttribPointer(
            3 + col, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(offsetof(ShapeInstance, model) + sizeof(float) * 4 * col));
        // A divisor of 1 moves this attribute on once per instance rather than once per vertex.
        glVertexAttribDivisor(3 + col, 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ShapeInstance, color)));
    glVertexAttribDivisor(7, 1);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ShapeInstance, uv)));
    glVertexAttribDivisor(8, 1);
}

// Leaves the new texture bound, which Upload relies on for its mipmaps.
unsigned MakeTexture(int w, int h, GLenum format, const void* pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed. GL's default alignment of 4 would misread one-byte pixels whenever
    // the width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One-channel pixels land in red, which is where kScreenFs looks for the coverage of a glyph.
    glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    // The default minifying filter expects mipmaps; without this line a texture that has none
    // would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

// Leaves `program` in use, so the glUniform and draw calls that follow apply to it.
void SetViewProj(unsigned program, const Matrix4& viewProj) {
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
}

}  // namespace

// Returns 0 on failure with nothing left allocated; otherwise the caller owns the program.
unsigned LinkGlProgram(const char* vs, const char* fs, std::string* error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    // The fragment shader is skipped once the vertex shader has failed, so `error` keeps the first
    // reason.
    const GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
    if (!v || !f) {
        if (v) glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks attached shaders for deletion and frees them along with the program, so this
    // is right for both outcomes of the link.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(p, sizeof text, nullptr, text);
        if (error) *error = std::string("shaders do not link: ") + text;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GlDevice::GlDevice() = default;

// Also works after an Init that stopped early: names not yet made are 0, and GL ignores 0 when
// deleting.
GlDevice::~GlDevice() {
    for (auto& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    const unsigned buffers[] = {instanceVbo_, shadowQuadVbo_, shadowVbo_, trailVbo_, screenVbo_};
    glDeleteBuffers(5, buffers);
    const unsigned arrays[] = {shadowVao_, trailVao_, screenVao_};
    glDeleteVertexArrays(3, arrays);
    // Entries of 0 mark pictures that failed. The white texture is never stored in the map, so it
    // is freed once, below.
    for (auto& [path, t] : textures_)
        if (t) glDeleteTextures(1, &t);
    if (white_) glDeleteTextures(1, &white_);
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    for (unsigned p : {shapeProgram_, shadowProgram_, trailProgram_, screenProgram_})
        if (p) glDeleteProgram(p);
}

bool GlDevice::Init(std::string* error) {
    // Each program is linked only if the one before it was, so the last one being 0 tells of a
    // failure anywhere, and `error` holds the first.
    shapeProgram_ = LinkGlProgram(kShapeVs, kShapeFs, error);
    shadowProgram_ = shapeProgram_ ? LinkGlProgram(kShadowVs, kShadowFs, error) : 0;
    trailProgram_ = shadowProgram_ ? LinkGlProgram(kTrailVs, kTrailFs, error) : 0;
    screenProgram_ = trailProgram_ ? LinkGlProgram(kScreenVs, kScreenFs, error) : 0;
    if (!screenProgram_) return false;

    // Made ahead of the loop because every primitive's vertex array records this buffer for its
    // instance attributes.
    glGenBuffers(1, &instanceVbo_);
    for (int i = 0; i < kPrimitiveCount; ++i) {
        const MeshData data = MakePrimitive(static_cast<PrimitiveType>(i));
        Mesh& m = meshes_[i];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glGenBuffers(1, &m.ibo);
        // The index buffer binding belongs to the bound vertex array, so Render needs to bind just
        // the array to get the right indices.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<int>(data.indices.size());
        // Switches from the mesh's own vertices to the shared buffer; the pointers set above keep
        // the buffer they were recorded with.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        InstanceAttributes();
    }

    glGenVertexArrays(1, &shadowVao_);
    glBindVertexArray(shadowVao_);
    glGenBuffers(1, &shadowQuadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowQuadVbo_);
    // Two triangles in units of the shadow's radius; kShadowVs scales and places them.
    const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &shadowVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
    glEnableVertexAttribArray(1);
    // Reads four floats from `position` on: the centre, then the radius kShadowVs takes from
    // `iPlace.w`. Those values must stay next to each other in BlobShadow.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(BlobShadow),
                          reinterpret_cast<void*>(offsetof(BlobShadow, position)));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(BlobShadow),
                          reinterpret_cast<void*>(offsetof(BlobShadow, strength)));
    glVertexAttribDivisor(2, 1);

    // Shared by trails and debug lines, which both come as TrailVertex and refill the same buffer.
    glGenVertexArrays(1, &trailVao_);
    glBindVertexArray(trailVao_);
    glGenBuffers(1, &trailVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, trailVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                          reinterpret_cast<void*>(offsetof(TrailVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                          reinterpret_cast<void*>(offsetof(TrailVertex, color)));

    glGenVertexArrays(1, &screenVao_);
    glBindVertexArray(screenVao_);
    glGenBuffers(1, &screenVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
    const GLsizei stride = kScreenFloats * sizeof(float);
    const int sizes[] = {3, 2, 4, 2, 3};  // position and depth, uv, colour, place in the quad, radial fill
    // The offsets come out as 0, 3, 5, 9 and 11. `offset` has to grow before `a` does, or it would
    // add the size of the wrong attribute.
    for (int a = 0, offset = 0; a < 5; offset += sizes[a], ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset * sizeof(float)));
    }
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    // Multiplying by white changes nothing, so untextured shapes and sprites go through the same
    // shaders and show their plain colour.
    white_ = MakeTexture(1, 1, GL_RGBA, white);
    // GL holds an error until it is read, so one look at the end covers all the calls above.
    const GLenum status = glGetError();
    if (status != GL_NO_ERROR) {
        if (error) *error = "GL error " + std::to_string(status) + " while building the shapes";
        return false;
    }
    return true;
}

// Returns 0 when the size is not positive or there are fewer pixels than the size calls for;
// larger buffers pass, and their surplus is not used.
unsigned GlDevice::Upload(const platform::Texture& texture) {
    const std::vector<std::uint8_t>& pixels = texture.Pixels();
    const auto row = static_cast<std::size_t>(texture.width) * 4;
    if (texture.width <= 0 || texture.height <= 0 ||
        pixels.size() < row * static_cast<std::size_t>(texture.height))
        return 0;  // the data layer has logged why
    // Pictures are stored top row first; GL's v = 0 is the bottom row.
    std::vector<std::uint8_t> flipped(pixels.size());
    // With a height of 4, row 0 of the copy is row 3 of the picture.
    for (int y = 0; y < texture.height; ++y)
        std::copy_n(pixels.data() + row * static_cast<std::size_t>(texture.height - 1 - y), row,
                    flipped.data() + row * static_cast<std::size_t>(y));
    const unsigned id = MakeTexture(texture.width, texture.height, GL_RGBA, flipped.data());
    // Works on the texture MakeTexture left bound. The filter is changed afterwards to make use of
    // the smaller levels.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    return id;
}

unsigned GlDevice::ShapeTexture(const platform::Texture* texture) {
    if (!texture) return white_;
    // The entry is added before the upload and stays 0 if that fails, so a bad picture is tried
    // once and not every frame. Later changes to a Texture with the same file do not reach GL. The
    // prefix keeps these keys apart from those of sprites.
    auto [it, added] = textures_.try_emplace("file:" + texture->file, 0);
    if (added) it->second = Upload(*texture);
    return it->second ? it->second : white_;
}

// `source` serves just to name the culprit in the log and may be null.
unsigned GlDevice::SpriteTexture(const std::string& path, const Object* source) {
    if (path.empty()) return white_;
    auto [it, added] = textures_.try_emplace("sprite:" + path, 0);
    if (added) {
        // A sprite that cannot be shown is a data fault: reported once, drawn as a plain colour.
        std::string why;
        const std::string file = Resources::FileOf(path, ".png", why);
        std::shared_ptr<platform::Texture> texture =
            file.empty() ? nullptr : platform::Texture::FromFile(file, why);
        if (texture) it->second = Upload(*texture);
        // Reached both when no picture could be loaded and when Upload turned it down; in the
        // latter case `why` may be empty, hence the fallback text.
        if (!it->second)
            Log::Error("render: {} '{}': {}; drawn as a plain colour",
                       source ? source->DebugName() + ": field 'sprite':" : std::string("sprite"), path,
                       why.empty() ? "cannot decode it" : why);
    }
    return it->second ? it->second : white_;
}

// Returns 0 when there is no font; a result other than 0 means `font_` is set, which Render counts
// on before laying out texts.
unsigned GlDevice::FontTexture() {
    if (!fontTried_) {
        // Set before the attempt, so a missing font is not looked for again on every frame.
        fontTried_ = true;
        font_ = Font::Default();
        // The atlas goes up without the flip Upload does, so v = 0 is its top row here.
        if (font_)
            fontTexture_ = MakeTexture(font_->atlasSize(), font_->atlasSize(), GL_RED, font_->atlas().data());
    }
    return fontTexture_;
}

FrameStats GlDevice::Render(const DrawList& list, const FrameView& view, unsigned framebuffer, int width,
                            int height) {
    FrameStats stats;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glClearColor(view.background.r, view.background.g, view.background.b, 1);
    // glClear leaves the depth buffer alone while depth writes are off, so this must come first.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Culling has to stay off: boxes wind counter-clockwise seen from outside while the flat
    // shapes wind the other way seen from their normal's side, so it would drop one or the other.
    glDisable(GL_CULL_FACE);
    // The picture stays opaque: see-through things blend their colour but not their alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glActiveTexture(GL_TEXTURE0);

    const Matrix4 viewProj = view.projection * view.view;
    // Puts the program in use, which the uniform calls below need.
    SetViewProj(shapeProgram_, viewProj);
    glUniform3fv(glGetUniformLocation(shapeProgram_, "uLightDir"), 1, &view.lightDirection[0]);
    glUniform1f(glGetUniformLocation(shapeProgram_, "uAmbient"), view.ambient);
    glUniform1i(glGetUniformLocation(shapeProgram_, "uTexture"), 0);

    // Expects the shape program in use, and blending and depth writes set for the pass. Batches
    // are drawn in list order; nothing is sorted here.
    auto drawBatches = [&](bool transparent) {
        for (const ShapeBatch& b : list.batches()) {
            if (b.transparent != transparent || b.instances.empty()) continue;
            const Mesh& mesh = meshes_[static_cast<int>(b.primitive)];
            // May upload the picture on first use, which changes the bound texture; the outer call
            // then binds the right one.
            glBindTexture(GL_TEXTURE_2D, ShapeTexture(b.texture.get()));
            glBindVertexArray(mesh.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
            // Gives the shared buffer new contents for each batch. Draws already issued still use
            // the data they were given.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.instances.size() * sizeof(ShapeInstance)),
                         b.instances.data(), GL_STREAM_DRAW);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.instances.size()));
            ++stats.drawCalls;
            stats.shapes += static_cast<int>(b.instances.size());
            // A box has 36 indices, so 5 of them count as 36 / 3 × 5 = 60 triangles.
            stats.triangles += mesh.indexCount / 3 * static_cast<int>(b.instances.size());
        }
    };

    glDisable(GL_BLEND);
    drawBatches(false);

    // Everything see-through is blended over the solid world and does not hide what is behind it.
    glEnable(GL_BLEND);
    // The depth test stays on, so solid things still cover what lies behind them.
    glDepthMask(GL_FALSE);
    if (!list.shadows().empty()) {
        SetViewProj(shadowProgram_, viewProj);
        glBindVertexArray(shadowVao_);
        glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.shadows().size() * sizeof(BlobShadow)),
                     list.shadows().data(), GL_STREAM_DRAW);
        // Six corners per shadow, one instance for each.
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.shadows().size()));
        ++stats.drawCalls;
        stats.triangles += 2 * static_cast<int>(list.shadows().size());
    }
    if (!list.trailTriangles().empty()) {
        SetViewProj(trailProgram_, viewProj);
        glBindVertexArray(trailVao_);
        glBindBuffer(GL_ARRAY_BUFFER, trailVbo_);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.trailTriangles().size() * sizeof(TrailVertex)),
                     list.trailTriangles().data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.trailTriangles().size()));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(list.trailTriangles().size() / 3);
    }
    // Uniforms belong to their program, so the camera and light set at the start still hold and
    // need no second upload.
    glUseProgram(shapeProgram_);
    drawBatches(true);

    // Debug lines: hidden by the solid level where it stands in front of them, a few pixels wide
    // (as wide as the driver allows) so they read on a phone-sized picture.
    if (!list.lineVertices().empty()) {
        SetViewProj(trailProgram_, viewProj);
        glBindVertexArray(trailVao_);
        glBindBuffer(GL_ARRAY_BUFFER, trailVbo_);
        const auto& lines = list.lineVertices();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(TrailVertex)),
                     lines.data(), GL_STREAM_DRAW);
        GLfloat range[2] = {1, 1};
        glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
        // A picture 1280 pixels high asks for 4 pixels, one of 240 for 0.75, which is raised to 1.
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        glLineWidth(std::clamp(static_cast<float>(height) / 320.0f, 1.0f, std::max(1.0f, range[1])));
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(list.lineVertices().size()));
        glLineWidth(1);
        ++stats.drawCalls;
    }

    // The screen overlay goes on top of the world, each run over the ones before it; world labels
    // are tested against the level's depth (nothing writes depth here), the rest sit on the near
    // plane and always pass.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    for (const ScreenBatch& b : list.screenBatches()) {
        if (!b.isText()) {
            DrawScreen(b.quads, SpriteTexture(b.texture, b.source), false, width, height, stats);
        } else if (const unsigned atlas = FontTexture()) {
            // All texts of a batch are laid out into one list and drawn in one call; the list is a
            // member so that its memory is reused. Without an atlas the batch is skipped.
            glyphs_.clear();
            for (const ScreenText& t : b.texts) font_->Layout(t, glyphs_);
            DrawScreen(glyphs_, atlas, true, width, height, stats);
        }
    }
    // Puts depth writes back on, while blending remains enabled; the next Render sets both again
    // for itself.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    return stats;
}

// Builds six vertices per quad, 84 floats, and draws them in one call. `alphaMask` makes the
// shader take the texture's red as coverage instead of multiplying by its colour.
void GlDevice::DrawScreen(const std::vector<ScreenQuad>& quads, unsigned texture, bool alphaMask, int w,
                          int h, FrameStats& stats) {
    if (quads.empty()) return;
    scratch_.clear();
    // Clockwise angle of each radial start (bottom, right, top, left) from the bottom.
    static constexpr float kOriginAngle[4] = {0, 1.5f * math::kPi, math::kPi, 0.5f * math::kPi};
    for (const ScreenQuad& q : quads) {
        // Any negative fill becomes -1, which the shader takes as "no radial fill"; the rest is
        // held within 0 to 1.
        const float fill = q.radialFill < 0 ? -1.0f : math::Clamp01(q.radialFill);
        // The clamp keeps the index inside the table. For a clockwise quarter fill from the top,
        // origin is π: the quad's right side lies at -π/2 from the bottom, so it has turned -3π/2,
        // or π/2 after wrapping, just within 0.25 × 2π. The left side comes to 3π/2 and is
        // discarded.
        const float origin = kOriginAngle[std::clamp(q.radialOrigin, 0, 3)];
        const float clockwise = q.radialClockwise ? 1.0f : 0.0f;
        const Color& c = q.color;
        auto vertex = [&](bool right, bool top) {
            // The order must match the sizes given in Init. `uv` holds the left and bottom edges
            // in x and y, the right and top ones in z and w.
            scratch_.insert(scratch_.end(),
                            {right ? q.max.x : q.min.x, top ? q.max.y : q.min.y, q.depth,
                             right ? q.uv.z : q.uv.x, top ? q.uv.w : q.uv.y, c.r, c.g, c.b, c.a,
                             right ? 1.0f : 0.0f, top ? 1.0f : 0.0f, fill, origin, clockwise});
        };
        vertex(false, false), vertex(true, false), vertex(true, true);
        vertex(false, false), vertex(true, true), vertex(false, true);
    }
    glUseProgram(screenProgram_);
    // The same size as the viewport, in pixels: kScreenVs maps x = 0 to -1 and x = w to 1.
    glUniform2f(glGetUniformLocation(screenProgram_, "uScreen"), static_cast<float>(w),
                static_cast<float>(h));
    glUniform1i(glGetUniformLocation(screenProgram_, "uTexture"), 0);
    glUniform1i(glGetUniformLocation(screenProgram_, "uAlphaMask"), alphaMask ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(screenVao_);
    glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size() * 6));
    ++stats.drawCalls;
    stats.triangles += 2 * static_cast<int>(quads.size());
}

// Reads whichever framebuffer is bound at the time and replaces the former contents of `rgba`.
void GlDevice::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    rgba.resize(bottomUp.size());
    // GL hands over the bottom row first; for a height of 3, row 0 of the result is row 2 of what
    // was read.
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.data() + static_cast<std::size_t>(height - 1 - y) * row, row,
                    rgba.data() + static_cast<std::size_t>(y) * row);
}

// After a false return, Release frees whatever had been made up to then. The new framebuffer is
// left bound.
bool GlPicture::Create(int width, int height, std::string* error) {
    width_ = width;
    height_ = height;
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "the off-screen framebuffer is incomplete";
        return false;
    }
    device_ = std::make_unique<GlDevice>();
    return device_->Init(error);
}

// The device goes first, while the context can still free its objects. Names are set to 0
// afterwards, so a second call has nothing to delete.
void GlPicture::Release() {
    device_.reset();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    const GLuint rbs[] = {color_, depth_};
    glDeleteRenderbuffers(2, rbs);
    fbo_ = color_ = depth_ = 0;
}

// Before Create has made a device, or after Release, this draws nothing and returns empty stats.
FrameStats GlPicture::Render(const DrawList& list, const FrameView& view) {
    return device_ ? device_->Render(list, view, fbo_, width_, height_) : FrameStats{};
}

void GlPicture::ReadPixels(std::vector<std::uint8_t>& rgba) const {
    if (!device_) return;
    // Something else may have been bound since the last Render, and the device reads from the
    // bound framebuffer. Without a device `rgba` is left as it was.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    device_->ReadPixels(width_, height_, rgba);
}

}  // namespace platform
