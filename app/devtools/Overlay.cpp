/*
 * Draws developer panels and debug views over each finished frame of the game. Wrap puts a backend
 * around the game's own, and after the inner Render that backend calls Draw, which builds the
 * ImGui frame, projects world shapes through the main camera and hands the triangles to a small
 * GLES renderer. With a window, SDL events reach ImGui through an event watch; without one, Draw
 * supplies the picture size and frame time itself. The overlay has its own ImGui context, so the
 * methods that use ImGui make it current and put the previous one back before they return.
 * Selection, filter, graph choice and planned paths live in Impl and last from frame to frame.
 */
#include "app/devtools/Overlay.h"

#include "app/devtools/Inspector.h"

#include "platform/core/Debug.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/data/GameMode.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/GlProgram.h"
#include "platform/view/Camera.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

using namespace platform;

namespace crowdrace::devtools {

namespace {

// ---- the GLES 3 renderer of the overlay's triangles -------------------------------------------

const char* const kVertexShader = R"(#version 300 es
precision highp float;
uniform mat4 uProjection;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
out vec2 vUv;
out vec4 vColour;
void main() {
    vUv = aUv;
    vColour = aColour;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
})";

// Text and solid shapes share this one program: ImGui points the texture coordinates of solid
// shapes at a white spot in the font texture, so the product is just the vertex colour.
const char* const kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColour;
out vec4 outColour;
void main() { outColour = vColour * texture(uTexture, vUv); })";

// Turns ImGui's draw data into GL calls. Init must have succeeded in the current GL context before
// Render draws anything; until then Render returns at once.
class GlesRenderer {
public:
    // Its GL objects belong to the context it drew in and go with it.

    bool Init() {
        // Draw calls this every visible frame, so both outcomes are remembered: success costs
        // nothing more, and a failed link is logged once instead of once a frame.
        if (ready_ || failed_) return ready_;
        std::string error;
        program_ = LinkGlProgram(kVertexShader, kFragmentShader, &error);
        if (!program_) {
            Log::Error("devtools: the overlay's {}; the overlay is not drawn", error);
            failed_ = true;
            return false;
        }
        projection_ = glGetUniformLocation(program_, "uProjection");
        texture_ = glGetUniformLocation(program_, "uTexture");
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ebo_);

        ImGuiIO& io = ImGui::GetIO();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // This call builds the font atlas if it is not built yet, so fonts have to be added before
        // the first Init, as the constructor does.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        glGenTextures(1, &font_);
        glBindTexture(GL_TEXTURE_2D, font_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // ImGui carries the texture name as an opaque id in its draw commands. Render casts it
        // back the same way before binding.
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(font_)));
        ready_ = true;
        return true;
    }

    // Draws all command lists into the framebuffer that is bound at the call. DisplaySize is in
    // window points and FramebufferScale turns it into pixels: 800 points at scale 2 are 1600
    // pixels. An empty size, as with a minimised window, draws nothing.
    void Render(ImDrawData* data) {
        const int fbWidth = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
        const int fbHeight = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
        if (fbWidth <= 0 || fbHeight <= 0 || !ready_) return;

        // The game's device sets its own state each frame; what the overlay changes it puts back.
        GLint lastProgram = 0, lastVao = 0, lastTexture = 0, lastViewport[4] = {};
        glGetIntegerv(GL_CURRENT_PROGRAM, &lastProgram);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVao);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
        glGetIntegerv(GL_VIEWPORT, lastViewport);
        const GLboolean blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE),
                        depth = glIsEnabled(GL_DEPTH_TEST), scissor = glIsEnabled(GL_SCISSOR_TEST);

        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // Colours use ordinary alpha blending, but alpha itself is added with factor one so that
        // an opaque picture stays opaque: a panel of alpha 0.5 over 1.0 gives 0.5 + 1.0 * 0.5 =
        // 1.0.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_SCISSOR_TEST);
        glViewport(0, 0, fbWidth, fbHeight);

        // A column-major projection from ImGui's coordinates, y down, to clip space, y up. For 800
        // by 600 at the origin, x = 0 gives -1 and x = 800 gives 2 - 1 = 1, while y = 0 gives 1
        // and y = 600 gives -2 + 1 = -1.
        const float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
        const float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
        const float ortho[16] = {
            2.0f / (r - l),    0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
            (t + b) / (b - t), 0, 1};
        glUseProgram(program_);
        glUniformMatrix4fv(projection_, 1, GL_FALSE, ortho);
        glUniform1i(texture_, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);

        const ImVec2 clipOff = data->DisplayPos, clipScale = data->FramebufferScale;
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList* list = data->CmdLists[n];
            // Both buffers are refilled for each list, since a list's indices refer to its own
            // vertices.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size * sizeof(ImDrawVert)),
                         list->VtxBuffer.Data, GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                         list->IdxBuffer.Data, GL_STREAM_DRAW);
            // A value no real offset is expected to have, so the first drawn command of each list
            // sets the attribute pointers, even when its offset is 0.
            unsigned boundOffset = ~0u;
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                if (cmd.UserCallback) {
                    cmd.UserCallback(list, &cmd);
                    continue;
                }
                // ClipRect holds two corners (x, y) and (z, w) in display coordinates. Taking off
                // the display origin and scaling gives framebuffer pixels.
                const float x1 = (cmd.ClipRect.x - clipOff.x) * clipScale.x,
                            y1 = (cmd.ClipRect.y - clipOff.y) * clipScale.y;
                const float x2 = (cmd.ClipRect.z - clipOff.x) * clipScale.x,
                            y2 = (cmd.ClipRect.w - clipOff.y) * clipScale.y;
                // An empty rectangle has nothing to show, and a negative width or height would be
                // an error to glScissor.
                if (x2 <= x1 || y2 <= y1) continue;
                // GLES 3.0 has no base vertex: big lists are drawn from an offset vertex pointer.
                if (cmd.VtxOffset != boundOffset) {
                    boundOffset = cmd.VtxOffset;
                    const std::size_t base = boundOffset * sizeof(ImDrawVert);
                    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                                          reinterpret_cast<void*>(base + offsetof(ImDrawVert, pos)));
                    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                                          reinterpret_cast<void*>(base + offsetof(ImDrawVert, uv)));
                    // The colour is four bytes, normalised to 0..1 for the shader, so 255 arrives
                    // as 1.0.
                    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                                          reinterpret_cast<void*>(base + offsetof(ImDrawVert, col)));
                }
                // GL measures the scissor box from the bottom left, while ImGui counts from the
                // top. In a framebuffer 600 high, a clip from y1 = 100 to y2 = 200 starts at 600 -
                // 200 = 400 and is 100 high.
                glScissor(static_cast<int>(x1), static_cast<int>(fbHeight - y2), static_cast<int>(x2 - x1),
                          static_cast<int>(y2 - y1));
                glBindTexture(GL_TEXTURE_2D,
                              static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
                // IdxOffset counts indices, while GL wants bytes into the bound element buffer:
                // with 16-bit indices, offset 300 becomes byte 600. The index type follows the
                // width ImGui was built with.
                glDrawElements(
                    GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                    sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
            }
        }

        // The element buffer binding is part of the vertex array's state, so binding the earlier
        // array brings its own index buffer back with it.
        glBindVertexArray(static_cast<GLuint>(lastVao));
        glUseProgram(static_cast<GLuint>(lastProgram));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
        glViewport(lastViewport[0], lastViewport[1], lastViewport[2], lastViewport[3]);
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    }

private:
    bool ready_ = false, failed_ = false;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, font_ = 0;
    GLint projection_ = -1, texture_ = -1;
};

// ---- the inspector's widgets -------------------------------------------------------------------

class ImGuiWidgets : public FieldWidgets {
public:
    // Each widget's label is also its ImGui id within the current id scope. Draw pushes the
    // object's and the component's address around these calls, so equal field names in two
    // components stay apart.
    bool Bool(const std::string& label, bool& value) override {
        return ImGui::Checkbox(label.c_str(), &value);
    }
    bool Int(const std::string& label, std::int64_t& value, std::int64_t lo, std::int64_t hi) override {
        // The drag speed is 0.2 per pixel, so about five pixels of movement change an integer by
        // one.
        return ImGui::DragScalar(label.c_str(), ImGuiDataType_S64, &value, 0.2f, &lo, &hi);
    }
    bool Float(const std::string& label, double& value) override {
        // Null limits leave the drag unbounded. Three decimals are displayed, and the drag moves
        // 0.01 per pixel.
        return ImGui::DragScalar(label.c_str(), ImGuiDataType_Double, &value, 0.01f, nullptr, nullptr,
                                 "%.3f");
    }
    bool Text(const std::string& label, std::string& value) override {
        // True only when Enter is pressed, so a half-typed name is not reported as a change on
        // each keystroke.
        return ImGui::InputText(label.c_str(), &value, ImGuiInputTextFlags_EnterReturnsTrue);
    }
    bool Floats(const std::string& label, float* values, int count) override {
        return ImGui::DragScalarN(label.c_str(), ImGuiDataType_Float, values, count, 0.01f, nullptr, nullptr,
                                  "%.2f");
    }
    bool Colour(const std::string& label, float rgba[4]) override {
        return ImGui::ColorEdit4(label.c_str(), rgba);
    }
    bool Choice(const std::string& label, int& index, const std::vector<std::string>& names) override {
        // An index outside the list, such as the -1 of a value without a name, shows an empty box
        // instead of reading past the names.
        const char* shown = index >= 0 && index < static_cast<int>(names.size())
                                ? names[static_cast<std::size_t>(index)].c_str()
                                : "";
        bool changed = false;
        if (ImGui::BeginCombo(label.c_str(), shown)) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                const bool selected = static_cast<int>(i) == index;
                // Picking the entry that is already chosen closes the list without counting as a
                // change.
                if (ImGui::Selectable(names[i].c_str(), selected) && !selected) {
                    index = static_cast<int>(i);
                    changed = true;
                }
            }
            ImGui::EndCombo();
        }
        return changed;
    }
    void Label(const std::string& label, const std::string& value) override {
        ImGui::LabelText(label.c_str(), "%s", value.c_str());
    }
    bool BeginGroup(const std::string& label) override { return ImGui::TreeNode(label.c_str()); }
    // TreePop undoes the push of an open TreeNode, so this may be called only after BeginGroup
    // returned true; otherwise ImGui's id stack would be unbalanced.
    void EndGroup() override { ImGui::TreePop(); }
};

ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// Where a world point falls in the overlay's picture (`width` × `height`, y down); false behind the
// camera. Through the viewport, so a window whose pixels are not its points still lines up.
bool ProjectPoint(const Camera& camera, const Vector3& p, float width, float height, ImVec2& out) {
    // Viewport coordinates run from 0 to 1 with y up. At 800 by 600, the point (0.5, 0.25) lands
    // at (400, 450), since (1 - 0.25) * 600 = 450. The negated comparison below also turns away a
    // z that is not a number.
    const Vector3 v = camera.WorldToViewportPoint(p);
    if (!(v.z > 0.05f) || !std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    out = ImVec2(v.x * width, (1.0f - v.y) * height);
    return true;
}

}  // namespace

// ---- the overlay -------------------------------------------------------------------------------

struct Overlay::Impl {
    ImGuiContext* context = nullptr;
    GlesRenderer renderer;
    SDL_Window* window = nullptr;
    // True while the SDL backend and the event watch are installed. Draw uses it to choose between
    // the window's size and clock and the headless ones.
    bool sdlUp = false;
    Overlay* owner = nullptr;
    // May refer to an object that has since gone, so Draw checks for null and for isDestroying
    // before it shows anything.
    Ref<SceneObject> selected;
    std::optional<PlayedMode> mode;
    std::string filter;
    int graphSection = -1;  // -1: the whole frame
    // The corners planned last for each agent. The keys are only compared with the living agents,
    // never followed, and DrawNavigation drops those that are gone before it plans.
    std::map<const NavAgent*, std::vector<Vector3>> paths;
    // Counts on across frames; taken modulo the number of agents, it says whose path is planned
    // next.
    std::size_t nextAgent = 0;

    // SDL calls this for events as they are queued, with Impl as the user pointer. F1 toggles the
    // overlay and is not passed on to ImGui; key repeats are ignored there, so holding it toggles
    // once. Other events go to ImGui only while the overlay is visible. SDL does not use the
    // return value of a watch.
    static int Watch(void* self, SDL_Event* e) {
        auto* impl = static_cast<Impl*>(self);
        if (e->type == SDL_KEYDOWN && e->key.keysym.sym == SDLK_F1 && !e->key.repeat) {
            impl->owner->SetVisible(!impl->owner->visible());
            return 0;
        }
        if (impl->owner->visible()) {
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(impl->context);
            ImGui_ImplSDL2_ProcessEvent(e);
            ImGui::SetCurrentContext(previous);
        }
        return 0;
    }
};

Overlay::Overlay(World& world, Profiler* profiler)
    : impl_(std::make_unique<Impl>()), world_(world), profiler_(profiler) {
    impl_->mode.emplace(world);
    impl_->owner = this;
    IMGUI_CHECKVERSION();
    // Taken before CreateContext, which makes the new context current when there was none. Saved
    // afterwards, the overlay's own context would be mistaken for the game's.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    impl_->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl_->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // panels open where the game puts them, every time
    io.BackendRendererName = "crowdrace_gles3";
    // Tells ImGui that the renderer honours VtxOffset, so a list with 16-bit indices may hold more
    // than 65536 vertices. GlesRenderer::Render keeps that promise by moving the attribute
    // pointers.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::error_code ec;
    // Without this font file the atlas is left empty here, and ImGui adds its built-in font when
    // the atlas is built.
    if (std::filesystem::is_regular_file(font, ec)) io.Fonts->AddFontFromFileTTF(font, 14.0f);
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 6;
    style.FrameRounding = 3;
    style.WindowPadding = ImVec2(6, 6);
    style.ItemSpacing = ImVec2(6, 3);
    style.Colors[ImGuiCol_WindowBg].w = 0.86f;
    ImGui::SetCurrentContext(previous);
}

Overlay::~Overlay() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl_->context);
    // The SDL backend keeps its data in the ImGui context, so it is shut down while that context
    // still exists and is current.
    ReleaseWindow();
    ImGui::DestroyContext(impl_->context);
    // If the overlay's own context was the current one, it has just been destroyed, so null is set
    // instead of a dangling pointer.
    ImGui::SetCurrentContext(previous == impl_->context ? nullptr : previous);
}

namespace {
// Passes everything through to the inner backend and adds the overlay between its Render and its
// Present, so both go out in one frame. It holds the overlay by reference, so the Overlay must
// outlive it.
class OverlayBackend : public RenderBackend {
public:
    OverlayBackend(std::shared_ptr<RenderBackend> inner, Overlay& overlay)
        : inner_(std::move(inner)), overlay_(overlay) {}
    const char* name() const override { return inner_->name(); }
    int width() const override { return inner_->width(); }
    int height() const override { return inner_->height(); }
    FrameStats Render(const DrawList& list, const FrameView& view) override {
        // The stats are taken before the overlay draws, so the numbers in the World panel and
        // those returned are the game's alone.
        FrameStats stats = inner_->Render(list, view);
        overlay_.Draw(inner_->width(), inner_->height(), stats);
        return stats;
    }
    void Present() override { inner_->Present(); }
    bool ReadPixels(std::vector<std::uint8_t>& rgba) override { return inner_->ReadPixels(rgba); }

private:
    std::shared_ptr<RenderBackend> inner_;
    Overlay& overlay_;
};
}  // namespace

// Returns the backend the game should use in place of `inner`, or null for null. With fromWindow,
// the window's GL context must already be current, because the window is found through it; without
// one the overlay still draws but takes no input.
std::shared_ptr<RenderBackend> Overlay::Wrap(std::shared_ptr<RenderBackend> inner, bool fromWindow) {
    if (!inner) return nullptr;
    SDL_Window* sdlWindow = fromWindow ? SDL_GL_GetCurrentWindow() : nullptr;
    if (fromWindow && !sdlWindow)
        Log::Warning("devtools: the window has no current GL context; the overlay takes no input");
    // Input is hooked up once. A later Wrap keeps the window already in use until ReleaseWindow
    // clears it.
    if (sdlWindow && !impl_->sdlUp) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(impl_->context);
        impl_->window = sdlWindow;
        ImGui_ImplSDL2_InitForOpenGL(impl_->window, SDL_GL_GetCurrentContext());
        // The watch holds a bare pointer to Impl, so it has to be removed before Impl goes; the
        // destructor does that through ReleaseWindow.
        SDL_AddEventWatch(&Impl::Watch, impl_.get());
        impl_->sdlUp = true;
        ImGui::SetCurrentContext(previous);
    }
    return std::make_shared<OverlayBackend>(std::move(inner), *this);
}

// Does nothing when no window is attached, so calling it again, or before the destructor runs, is
// harmless. Afterwards Draw works as in a headless run, until another Wrap from a window.
void Overlay::ReleaseWindow() {
    if (!impl_->sdlUp) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl_->context);
    // The watch goes first: an event arriving after the backend's shutdown would be handed to a
    // backend that no longer exists.
    SDL_DelEventWatch(&Impl::Watch, impl_.get());
    ImGui_ImplSDL2_Shutdown();
    impl_->sdlUp = false;
    impl_->window = nullptr;
    ImGui::SetCurrentContext(previous);
}

void Overlay::Select(SceneObject* object) { impl_->selected = Ref<SceneObject>(object); }

bool Overlay::WantsPointer() const {
    if (!visible_) return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl_->context);
    // ImGui works this flag out in NewFrame, so the answer reflects the last frame drawn. A hidden
    // overlay answers false above, because its flag would be stale.
    const bool wants = ImGui::GetIO().WantCaptureMouse;
    ImGui::SetCurrentContext(previous);
    return wants;
}

bool Overlay::WantsKeys() const {
    if (!visible_) return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl_->context);
    const bool wants = ImGui::GetIO().WantCaptureKeyboard;
    ImGui::SetCurrentContext(previous);
    return wants;
}

namespace {

// ---- debug views over the picture ----------------------------------------------------------------

struct Painter {
    // A Painter is made afresh in each Draw and lives no longer than that call. Its references
    // reach the camera and the state kept in Impl, while the draw list collects shapes for the
    // current ImGui frame only.
    ImDrawList* draw;
    const Camera& camera;
    float width, height;
    // The navigation view's paths, kept from frame to frame.
    std::map<const NavAgent*, std::vector<Vector3>>& paths;
    std::size_t& nextAgent;
    // A segment is dropped whole when either end cannot be projected; it is not cut at the camera.
    // Long edges that pass beside the viewer therefore disappear.
    void Line(const Vector3& a, const Vector3& b, ImU32 colour, float thickness = 1.0f) const {
        ImVec2 pa, pb;
        if (ProjectPoint(camera, a, width, height, pa) && ProjectPoint(camera, b, width, height, pb))
            draw->AddLine(pa, pb, colour, thickness);
    }
    // `u` and `v` span the circle's plane and should be perpendicular unit vectors, or the result
    // is an ellipse. Sixteen chords of 22.5 degrees start at centre + u * radius, and the last
    // one, at a full turn, closes the ring.
    void Circle(const Vector3& centre, const Vector3& u, const Vector3& v, float radius, ImU32 colour) const {
        constexpr int kSegments = 16;
        Vector3 last = centre + u * radius;
        for (int i = 1; i <= kSegments; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kSegments;
            const Vector3 next = centre + (u * std::cos(a) + v * std::sin(a)) * radius;
            Line(last, next, colour);
            last = next;
        }
    }
};

// Draws each enabled collider as a wireframe in world space: boxes by their edges, spheres by
// three rings, and the remaining shapes as a segment with a radius.
void DrawColliders(World& world, const Painter& p) {
    for (Collider* c : world.FindObjectsOfType<Collider>()) {
        if (!c->enabled()) continue;
        const ColliderShape s = c->worldShape();
        // Trigger volumes yellow, moving bodies cyan, the level's static solids green.
        const ImU32 colour = c->isTrigger             ? Rgba(255, 214, 64, 230)
                             : c->attachedRigidbody() ? Rgba(90, 220, 255, 200)
                                                      : Rgba(110, 240, 120, 200);
        // The shape's own axes turned into world space. The box corners and the sphere's rings are
        // built from them, so they follow the collider's rotation.
        const Vector3 x = s.rotation * Vector3(1, 0, 0), y = s.rotation * Vector3(0, 1, 0),
                      z = s.rotation * Vector3(0, 0, 1);
        if (s.kind == ColliderShape::Kind::Box) {
            Vector3 corner[8];
            // The bits of a corner's number choose its sides: bit 0 for x, bit 1 for y, bit 2 for
            // z. Corner 5, binary 101, lies at +x, -y, +z.
            for (int i = 0; i < 8; ++i)
                corner[i] = s.center + x * (i & 1 ? s.halfExtents.x : -s.halfExtents.x) +
                            y * (i & 2 ? s.halfExtents.y : -s.halfExtents.y) +
                            z * (i & 4 ? s.halfExtents.z : -s.halfExtents.z);
            // An edge joins two corners that differ in one bit, and it is drawn from the one where
            // that bit is clear. Of 8 * 3 = 24 pairs of corner and bit, half pass, which gives
            // each of the 12 edges once.
            for (int i = 0; i < 8; ++i)
                for (int bit = 1; bit < 8; bit <<= 1)
                    if (!(i & bit)) p.Line(corner[i], corner[i | bit], colour);
        } else if (s.kind == ColliderShape::Kind::Sphere) {
            p.Circle(s.center, x, y, s.radius, colour);
            p.Circle(s.center, y, z, s.radius, colour);
            p.Circle(s.center, x, z, s.radius, colour);
        } else {
            Vector3 axis = s.segmentB - s.segmentA;
            const float len = glm::length(axis);
            // When both ends coincide there is no direction to normalise, so the shape's y axis
            // stands in and the division by zero is avoided.
            axis = len > 1e-6f ? axis / len : y;
            // The helper for the cross product must not be nearly parallel to the axis, or the
            // product would be close to zero and could not be normalised. An upright axis (0, 1,
            // 0) is therefore crossed with x, a level one with y.
            const Vector3 side = std::fabs(axis.y) < 0.9f
                                     ? glm::normalize(glm::cross(axis, Vector3(0, 1, 0)))
                                     : glm::normalize(glm::cross(axis, Vector3(1, 0, 0)));
            const Vector3 other = glm::cross(axis, side);
            p.Circle(s.segmentA, side, other, s.radius, colour);
            p.Circle(s.segmentB, side, other, s.radius, colour);
            // Four straight lines join the two rings, a quarter turn apart. The rounded ends are
            // not drawn.
            for (const Vector3& d : {side, -side, other, -other})
                p.Line(s.segmentA + d * s.radius, s.segmentB + d * s.radius, colour);
        }
    }
}

// Draws the navigation meshes' triangles, then the agents with their way to their destinations.
// Planned corners stay in the Painter's paths, so the cost of planning is spread over frames while
// the drawing is complete each time.
void DrawNavigation(World& world, const Painter& p) {
    for (NavMesh* mesh : world.FindObjectsOfType<NavMesh>()) {
        const NavTriangulation& t = mesh->triangulation();
        const ImU32 edge = Rgba(80, 170, 255, 140), fill = Rgba(60, 140, 255, 45);
        // Three indices make a triangle; the bound i + 2 also leaves out an incomplete group at
        // the end. The small lift keeps the drawn mesh just above the floor it describes.
        for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3) {
            const Vector3 lift(0, 0.03f, 0);
            const Vector3 a = t.vertices[static_cast<std::size_t>(t.indices[i])] + lift;
            const Vector3 b = t.vertices[static_cast<std::size_t>(t.indices[i + 1])] + lift;
            const Vector3 c = t.vertices[static_cast<std::size_t>(t.indices[i + 2])] + lift;
            ImVec2 pa, pb, pc;
            if (ProjectPoint(p.camera, a, p.width, p.height, pa) &&
                ProjectPoint(p.camera, b, p.width, p.height, pb) &&
                ProjectPoint(p.camera, c, p.width, p.height, pc)) {
                p.draw->AddTriangleFilled(pa, pb, pc, fill);
                p.draw->AddTriangle(pa, pb, pc, edge);
            }
        }
    }
    // Agents' paths: the mesh's shortest path from where each stands to its destination. A big
    // crowd is planned a few agents a frame; the others keep the corners found last.
    constexpr std::size_t kPlannedPerFrame = 32;
    const auto agents = world.FindObjectsOfType<NavAgent>();
    auto& paths = p.paths;
    // Agents that no longer exist are dropped before planning. Otherwise the map would keep
    // growing, and a new agent at a reused address could inherit another's corners.
    for (auto it = paths.begin(); it != paths.end();) {
        const bool gone = std::find(agents.begin(), agents.end(), it->first) == agents.end();
        it = gone ? paths.erase(it) : std::next(it);
    }
    const NavMesh* mesh = nullptr;
    // With several built meshes, the last one found does the planning. With none, the loop below
    // is skipped and no paths are planned.
    for (NavMesh* m : world.FindObjectsOfType<NavMesh>())
        if (m->isBuilt()) mesh = m;
    // A round robin over the agents: with 100 of them and 32 a frame, each has been planned within
    // four frames. With no agents the minimum is 0, so the modulo by their number is not reached.
    for (std::size_t n = 0; mesh && n < std::min(kPlannedPerFrame, agents.size()); ++n) {
        NavAgent* agent = agents[p.nextAgent++ % agents.size()];
        auto& corners = paths[agent];
        // Cleared even when nothing is planned afterwards, so an agent that arrived or lost its
        // path does not keep old corners.
        corners.clear();
        if (agent->hasPath() && !agent->hasArrived())
            mesh->CalculatePath(agent->transform().position(), agent->destination(), corners);
    }
    for (NavAgent* agent : agents) {
        const Vector3 at = agent->transform().position();
        ImVec2 s;
        if (ProjectPoint(p.camera, at, p.width, p.height, s))
            p.draw->AddCircleFilled(s, 2.5f, Rgba(255, 120, 220, 230));
        if (!agent->hasPath() || agent->hasArrived()) continue;
        const auto found = paths.find(agent);
        if (found == paths.end() || found->second.empty()) {
            // Until corners are known, because the agent's turn has not come or planning gave
            // none, a fainter straight line shows where it wants to go.
            p.Line(at, agent->destination(), Rgba(255, 120, 220, 110));
            continue;
        }
        // The path starts at the agent's present position, not where it was planned from, so its
        // first leg follows the agent between plans.
        Vector3 from = at;
        for (const Vector3& corner : found->second) {
            p.Line(from, corner + Vector3(0, 0.05f, 0), Rgba(255, 120, 220, 170), 1.5f);
            from = corner + Vector3(0, 0.05f, 0);
        }
    }
}

void DrawTriggerGrid(World& world, const Painter& p) {
    const PhysicsWorld* physics = world.FindModule<PhysicsWorld>();
    if (!physics) return;
    // The lower limit keeps the divisions below away from zero.
    const float cell = std::max(0.05f, physics->triggerCellSize);
    // Columns over the ground that hold trigger volumes, as the grid files them; volumes too big
    // for cells are tested by every query and are drawn by their bounds instead.
    constexpr long long kLargeCells = 64;
    std::map<std::pair<int, int>, std::pair<int, float>> cells;  // cell -> volumes, lowest floor
    for (Collider* c : world.FindObjectsOfType<Collider>()) {
        if (!c->isTrigger || !c->enabled()) continue;
        const ColliderShape s = c->worldShape();
        // floor keeps negative positions in the right cell: with cells of 2, bounds from -0.5 to 3
        // cover cells -1 to 1. Limiting an unbounded side to a million first keeps the cell number
        // within an int: 1e6 / 0.05 is 2e7.
        const int x0 = static_cast<int>(std::floor(std::max(-1e6f, s.boundsMin.x) / cell));
        const int x1 = static_cast<int>(std::floor(std::min(1e6f, s.boundsMax.x) / cell));
        const int z0 = static_cast<int>(std::floor(std::max(-1e6f, s.boundsMin.z) / cell));
        const int z1 = static_cast<int>(std::floor(std::min(1e6f, s.boundsMax.z) / cell));
        // The product is taken in 64 bits, since a very wide volume could overflow an int. A
        // volume of 8 by 8 cells is still filed; one of 9 by 8, with 72, is outlined.
        if (static_cast<long long>(x1 - x0 + 1) * (z1 - z0 + 1) > kLargeCells) {
            const Vector3 a(s.boundsMin.x, s.boundsMin.y, s.boundsMin.z),
                b(s.boundsMax.x, s.boundsMin.y, s.boundsMax.z);
            const ImU32 large = Rgba(255, 90, 60, 200);
            p.Line(a, {b.x, a.y, a.z}, large, 2);
            p.Line({b.x, a.y, a.z}, b, large, 2);
            p.Line(b, {a.x, a.y, b.z}, large, 2);
            p.Line({a.x, a.y, b.z}, a, large, 2);
            continue;
        }
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                // try_emplace adds a cell with no volumes and this volume's floor, or finds the
                // one already there. Both cases then go through the same counting and lowering.
                auto& entry = cells.try_emplace({x, z}, 0, s.boundsMin.y).first->second;
                ++entry.first;
                entry.second = std::min(entry.second, s.boundsMin.y);
            }
    }
    for (const auto& [key, entry] : cells) {
        const float x = static_cast<float>(key.first) * cell, z = static_cast<float>(key.second) * cell;
        const float y = entry.second + 0.02f;
        // One volume gives 160 and three give 240; from four on the value is held at 255, the most
        // a colour byte takes.
        const int shade = std::min(255, 120 + 40 * entry.first);  // busier cells are brighter
        const ImU32 colour = Rgba(shade, 150, 255, 170);
        const Vector3 a(x, y, z), b(x + cell, y, z), c(x + cell, y, z + cell), d(x, y, z + cell);
        p.Line(a, b, colour);
        p.Line(b, c, colour);
        p.Line(c, d, colour);
        p.Line(d, a, colour);
    }
}

}  // namespace

// Builds and draws one overlay frame of the given picture size in the current GL context. `stats`
// belongs to the game frame beneath and is only displayed. While hidden it returns before touching
// ImGui or GL.
void Overlay::Draw(int width, int height, const FrameStats& stats) {
    if (!visible_) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl_->context);
    // Init needs the overlay's context current, because it reads that context's font atlas. The
    // early way out has to restore the earlier context too.
    if (!impl_->renderer.Init()) {
        ImGui::SetCurrentContext(previous);
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    if (impl_->sdlUp) {
        // The SDL backend fills in the display size in window points, the framebuffer scale and
        // the elapsed time from the window.
        ImGui_ImplSDL2_NewFrame();
    } else {
        // A headless picture: its own size, and the game's fixed frame time.
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DeltaTime = 1.0f / 60.0f;
    }
    ImGui::NewFrame();
    // Layout and projection below use ImGui's own size, not `width` and `height`: on a dense
    // display those count pixels, while panels and painter work in points.
    const float W = io.DisplaySize.x, H = io.DisplaySize.y;

    // Debug views, under the panels.
    if (const Camera* camera = Camera::main(world_)) {
        // The background list is drawn beneath the panels. Among the views the later call lies on
        // top, so colliders cover the trigger grid, and that covers the navigation mesh.
        Painter painter{ImGui::GetBackgroundDrawList(), *camera, W, H, impl_->paths, impl_->nextAgent};
        if (views.navigation) DrawNavigation(world_, painter);
        if (views.triggerGrid) DrawTriggerGrid(world_, painter);
        if (views.colliders) DrawColliders(world_, painter);
    }

    ImGuiWidgets widgets;
    // A third of the height or so, up to 340: a height of 720 gives 244, and 1080 would give 367
    // and is held at 340.
    const float topHeight = std::min(340.0f, std::floor(H * 0.34f));
    const float leftWidth = std::floor(W * 0.44f);

    // Scene tree.
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_FirstUseEver);
    // FirstUseEver places a panel only when it first appears, so the user can move and resize it
    // while the game runs.
    ImGui::SetNextWindowSize(ImVec2(leftWidth, topHeight), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        ImGui::SetNextItemWidth(-1);
        ImGui::InputTextWithHint("##filter", "filter by name or tag", &impl_->filter);
        int shown = 0;
        constexpr int kMostShown = 400;
        // Calls itself for the children, which is why it is a std::function that captures itself
        // by reference. Once 400 rows are shown, or for an object being destroyed, it returns
        // without visiting the children.
        const std::function<void(Transform&)> node = [&](Transform& t) {
            SceneObject& o = t.sceneObject();
            if (o.isDestroying() || shown >= kMostShown) return;
            const bool matches = impl_->filter.empty() || o.name.find(impl_->filter) != std::string::npos ||
                                 o.tag.str().find(impl_->filter) != std::string::npos;
            // An object that does not match adds no row, but its children are still searched and
            // appear at the current depth, so a match deep in the tree shows without its parents.
            if (!matches) {
                for (Transform* child : t.children()) node(*child);
                return;
            }
            ++shown;
            ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
            // A leaf pushes nothing onto ImGui's tree stack and so needs no TreePop. The condition
            // for TreePop below is the counterpart of this one.
            if (t.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
            if (impl_->selected.Get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
            if (!o.activeInHierarchy())
                ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            std::string label = o.name;
            if (o.tag != "Untagged") label += "  #" + o.tag.str();
            const std::string& layer = world_.project.LayerToName(o.layer);
            // Layer 0 is left out as the ordinary case, and a layer without a name shows its
            // number: "Car  #Player  [8]".
            if (o.layer != 0) label += "  [" + (layer.empty() ? std::to_string(o.layer) : layer) + "]";
            // The object's address is the row's id, so objects with the same name open and close
            // separately.
            const bool open = ImGui::TreeNodeEx(static_cast<void*>(&o), flags, "%s", label.c_str());
            if (!o.activeInHierarchy()) ImGui::PopStyleColor();
            // A click on the arrow only opens or closes the row; a click elsewhere on it selects
            // the object.
            if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) impl_->selected = Ref<SceneObject>(&o);
            if (open && !t.children().empty()) {
                for (Transform* child : t.children()) node(*child);
                ImGui::TreePop();
            }
        };
        for (Transform* root : world_.roots()) node(*root);
        if (shown >= kMostShown) ImGui::TextDisabled("... more: narrow the filter");
    }
    // ImGui wants End after each Begin, even when Begin returned false for a collapsed window, so
    // it stands outside the condition. The other panels do the same.
    ImGui::End();

    // Inspector of the selected object.
    ImGui::SetNextWindowPos(ImVec2(leftWidth, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(W - leftWidth, topHeight), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector")) {
        SceneObject* o = impl_->selected.Get();
        if (!o || o->isDestroying()) {
            ImGui::TextDisabled("Select an object in the scene tree.");
        } else {
            // A negative width leaves that much room at the right edge: 42% of the window for the
            // labels, the rest for the values.
            ImGui::PushItemWidth(-ImGui::GetWindowWidth() * 0.42f);
            // The address in the id scope keeps a widget's editing state with its object when the
            // selection changes. The push for each component below does the same for two
            // components of one type.
            ImGui::PushID(o);
            if (ImGui::CollapsingHeader("Object and transform", ImGuiTreeNodeFlags_DefaultOpen))
                InspectObject(widgets, *o, world_.project);
            for (const auto& c : o->components()) {
                ImGui::PushID(c.get());
                if (ImGui::CollapsingHeader(c->typeInfo().name.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
                    InspectComponent(widgets, *c, world_.project);
                ImGui::PopID();
            }
            ImGui::PopID();
            ImGui::PopItemWidth();
        }
    }
    ImGui::End();

    // The world's state and the debug views' toggles.
    const float worldHeight = 146;
    ImGui::SetNextWindowPos(ImVec2(0, topHeight), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(W, worldHeight), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("World")) {
        ImGui::SetNextItemWidth(W * 0.35f);
        ImGui::SliderFloat("time scale", &world_.time.timeScale, 0.0f, 3.0f, "%.2f");
        ImGui::SameLine();
        // Any scale above zero counts as running. Pausing sets 0 and play sets 1, so a slower or
        // faster scale chosen on the slider is not remembered across a pause.
        if (ImGui::SmallButton(world_.time.timeScale > 0 ? "pause" : "play"))
            world_.time.timeScale = world_.time.timeScale > 0 ? 0.0f : 1.0f;
        ImGui::Text("frame %lld   %.2f s   objects %zu   routines %d",
                    static_cast<long long>(world_.time.frameCount), world_.time.time, world_.objectCount(),
                    world_.routineCount());
        // The scene's mode, as the headless run sees it: its result so far and its line.
        impl_->mode->Follow();
        if (GameMode* mode = impl_->mode->get()) {
            const std::string why = mode->Stuck(world_);
            ImGui::Text("%s: %s%s%s", mode->name().c_str(), mode->outcome().c_str(), why.empty() ? "" : ", ",
                        why.c_str());
            ImGui::TextUnformatted(mode->SummaryLine(world_).c_str());
        } else {
            ImGui::TextDisabled("no game mode in this scene");
        }
        ImGui::Text("draw calls %d   shapes %d   triangles %d", stats.drawCalls, stats.shapes,
                    stats.triangles);
        if (const auto* physics = world_.FindModule<PhysicsWorld>()) {
            const PhysicsCounts n = physics->counts();
            ImGui::Text("colliders %zu   bodies %zu (%zu in Bullet)   pairs %zu", n.colliders, n.bodies,
                        n.bodiesInBullet, n.bulletPairs);
        }
        ImGui::Checkbox("colliders", &views.colliders);
        ImGui::SameLine();
        ImGui::Checkbox("navigation", &views.navigation);
        ImGui::SameLine();
        ImGui::Checkbox("trigger grid", &views.triggerGrid);
        ImGui::SameLine();
        // The game's own debug lines (Debug::DrawLine), drawn by the view while this is on.
        bool lines = Debug::IsDrawing(world_);
        // This switch is kept by Debug for the world, not in `views`, so it is read afresh each
        // frame and written only on a click.
        if (ImGui::Checkbox("lines", &lines)) Debug::SetDrawing(world_, lines);
        ImGui::SameLine();
        ImGui::Checkbox("profiler", &showProfiler);
    }
    ImGui::End();

    // The frame profiler.
    if (showProfiler) {
        // What is left under the other panels, up to 250. At a height of 720 that is 720 - 244 -
        // 146 = 330, held at 250; at 540 it is 540 - 183 - 146 = 211.
        const float profileHeight = std::min(250.0f, H - topHeight - worldHeight);
        ImGui::SetNextWindowPos(ImVec2(0, H - profileHeight), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(W, profileHeight), ImGuiCond_FirstUseEver);
        // The close button clears the same flag as the World panel's checkbox, so either can hide
        // the profiler.
        if (ImGui::Begin("Profiler", &showProfiler)) {
            if (!profiler_) {
                ImGui::TextDisabled("no profiler attached");
            } else {
                const auto& sections = profiler_->sections();
                // The choice is an index kept from an earlier frame. If there are now fewer
                // sections, the graph falls back to the whole frame instead of reading past the
                // end.
                if (impl_->graphSection >= static_cast<int>(sections.size())) impl_->graphSection = -1;
                const auto* chosen = impl_->graphSection >= 0
                                         ? &sections[static_cast<std::size_t>(impl_->graphSection)]
                                         : nullptr;
                const std::vector<float> history =
                    chosen ? profiler_->History(*chosen) : profiler_->FrameHistory();
                // The scale follows the usual frame, not one long stall (loading, a window drag): a
                // spike is drawn to the top and its height is in the title.
                float most = 0.0f;
                for (float v : history) most = std::max(most, v);
                // A copy is sorted, because the graph needs the values in the order of the frames.
                std::vector<float> sorted = history;
                std::sort(sorted.begin(), sorted.end());
                const float usual = sorted.empty() ? 1.0f : sorted[sorted.size() / 2];  // the median
                // The graph's scale: spikes past three times the usual frame are clipped, so they
                // do not flatten the frames around them.
                const float top = std::max(0.05f, std::min(most, usual * 3.0f));
                char title[96];
                std::snprintf(title, sizeof title, "%s: %.2f ms (last %zu frames, top %.1f ms)",
                              chosen ? chosen->name.c_str() : "frame",
                              history.empty() ? 0.0f : history.back(), history.size(), most);
                ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ImVec4(0.35f, 0.8f, 0.45f, 1));
                // The title is drawn inside the graph; the extra 15% of scale leaves some headroom
                // above bars that reach `top`.
                ImGui::PlotHistogram("##graph", history.data(), static_cast<int>(history.size()), 0, title,
                                     0.0f, top * 1.15f, ImVec2(ImGui::GetContentRegionAvail().x, 70));
                ImGui::PopStyleColor();
                if (ImGui::BeginTable("steps", 3,
                                      ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                                          ImGuiTableFlags_SizingStretchProp)) {
                    ImGui::TableSetupScrollFreeze(0, 1);
                    ImGui::TableSetupColumn("step (click to graph)", ImGuiTableColumnFlags_WidthStretch,
                                            3.0f);
                    ImGui::TableSetupColumn("ms", ImGuiTableColumnFlags_WidthStretch, 1.0f);
                    ImGui::TableSetupColumn("max", ImGuiTableColumnFlags_WidthStretch, 1.0f);
                    ImGui::TableHeadersRow();
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    if (ImGui::Selectable("frame", impl_->graphSection < 0,
                                          ImGuiSelectableFlags_SpanAllColumns))
                        impl_->graphSection = -1;
                    ImGui::TableNextColumn();
                    ImGui::Text("%.2f", profiler_->lastFrameMs());
                    ImGui::TableNextColumn();
                    ImGui::TextDisabled("%lld frames", static_cast<long long>(profiler_->framesTimed()));
                    for (std::size_t i = 0; i < sections.size(); ++i) {
                        const auto& s = sections[i];
                        // Sections whose longest time is negligible get no row, but `i` still
                        // counts them, so graphSection remains an index into the full list.
                        if (s.maxMs < Profiler::kNegligibleMs) continue;
                        const auto h = profiler_->History(s);
                        ImGui::TableNextRow();
                        ImGui::TableNextColumn();
                        // Nesting is shown by 12 units a level: depth 0 is set in by 12, depth 2
                        // by 36. It is undone by the same amount before the next column, so the
                        // numbers stay aligned.
                        ImGui::Indent(12.0f * static_cast<float>(s.depth + 1));
                        // Sections may share a name, so the row's index tells their entries apart.
                        ImGui::PushID(static_cast<int>(i));
                        if (ImGui::Selectable(s.name.c_str(), impl_->graphSection == static_cast<int>(i),
                                              ImGuiSelectableFlags_SpanAllColumns))
                            impl_->graphSection = static_cast<int>(i);
                        ImGui::PopID();
                        ImGui::Unindent(12.0f * static_cast<float>(s.depth + 1));
                        ImGui::TableNextColumn();
                        ImGui::Text("%.3f", h.empty() ? 0.0f : h.back());
                        ImGui::TableNextColumn();
                        ImGui::Text("%.3f", s.maxMs);
                    }
                    ImGui::EndTable();
                }
            }
        }
        ImGui::End();
    }

    // Ends the ImGui frame begun above and completes its draw data, which stays valid until the
    // next NewFrame. The overlay's context must stay current until the renderer has used that
    // data.
    ImGui::Render();
    impl_->renderer.Render(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous);
}

}  // namespace crowdrace::devtools
