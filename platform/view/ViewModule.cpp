/*
 * Keeps lists of the enabled drawn components and turns them into a draw list on request.
 * LateFrame samples the trails; Gather then adds meshes, figures, trails and debug lines, followed
 * by whatever the registered gatherers contribute. Figures pass through the posers first, so other
 * modules can change the motion, placement or hands before the pose is computed. The registries
 * hold plain pointers they do not own, so a component must be untracked before it is destroyed.
 */
#include "platform/view/ViewModule.h"

#include "platform/core/Debug.h"
#include "platform/core/Log.h"
#include "platform/view/Camera.h"
#include "platform/view/MeshRenderer.h"
#include "platform/view/TrailRenderer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A static inside a function is built on first use, so static initialisers elsewhere can register
// whatever order they run in.
std::vector<ViewModule::Gatherer>& GlobalGatherers() {
    static std::vector<ViewModule::Gatherer> list;
    return list;
}

std::vector<ViewModule::FigurePoser>& FigurePosers() {
    static std::vector<ViewModule::FigurePoser> list;
    return list;
}

// How far a shape's shadow reaches, as a share of its width.
float ShadowReach(PrimitiveType p) {
    switch (p) {
        case PrimitiveType::Box: return 0.65f;
        case PrimitiveType::Sphere:
        case PrimitiveType::Capsule:
        case PrimitiveType::Cylinder: return 0.55f;
        default: return 0;
    }
}

// Shadows thin out as their caster rises, and vanish under the ground.
float ShadowStrength(float height) {
    // The small margin keeps the shadow of a caster that rests slightly below the ground. At 4 m
    // the strength is 0.225, and from 8 m up it is zero.
    if (height < -0.05f) return 0;
    return 0.45f * math::Clamp01(1.0f - height / 8.0f);
}

}  // namespace

// `slots` maps each item to its index in `items`; the two must change together. Adding an item
// twice has no effect.
template <class T>
void ViewModule::Registry<T>::Add(T* t) {
    if (slots.count(t)) return;
    slots[t] = items.size();
    items.push_back(t);
}

// Fills the gap with the last item instead of shifting the rest, so removal takes constant time
// but does not keep the order. Removing A from A, B, C leaves C, B, with C now in slot 0.
template <class T>
void ViewModule::Registry<T>::Remove(T* t) {
    auto it = slots.find(t);
    if (it == slots.end()) return;
    const std::size_t slot = it->second;
    slots.erase(it);
    // When the item is already last, the move is skipped; it would write the erased item back into
    // `slots`.
    if (slot + 1 != items.size()) {
        items[slot] = items.back();
        slots[items[slot]] = slot;
    }
    items.pop_back();
}

ViewModule::ViewModule(World& world) : world_(world) {}
ViewModule::~ViewModule() = default;

void ViewModule::Track(MeshRenderer* r) { meshes_.Add(r); }
void ViewModule::Untrack(MeshRenderer* r) { meshes_.Remove(r); }
void ViewModule::Track(StickFigure* f) { figures_.Add(f); }
void ViewModule::Untrack(StickFigure* f) { figures_.Remove(f); }
void ViewModule::Track(TrailRenderer* t) { trails_.Add(t); }
void ViewModule::Untrack(TrailRenderer* t) { trails_.Remove(t); }

// Ids count up from 1 and are not handed out again after a removal, so an old id cannot remove a
// newer gatherer.
int ViewModule::AddGatherer(Gatherer gatherer) {
    gatherers_.emplace_back(nextGatherer_, std::move(gatherer));
    return nextGatherer_++;
}

void ViewModule::RemoveGatherer(int id) {
    std::erase_if(gatherers_, [id](const auto& g) { return g.first == id; });
}

// The constant result lets a static variable's initialiser make the call.
bool ViewModule::RegisterGlobalGatherer(Gatherer gatherer) {
    GlobalGatherers().push_back(std::move(gatherer));
    return true;
}

bool ViewModule::RegisterFigurePoser(FigurePoser poser) {
    FigurePosers().push_back(std::move(poser));
    return true;
}

void ViewModule::LateFrame(float) {
    const double now = world_.time.time;
    for (TrailRenderer* t : trails_.items) t->Sample(now);
}

FrameView ViewModule::MakeView(const Camera* camera) const {
    FrameView v;
    v.lightDirection = math::Normalized(lightDirection);
    // A direction that is zero after normalising falls back to straight down, so the view still
    // has a usable light.
    if (math::SqrMagnitude(v.lightDirection) == 0) v.lightDirection = math::Down();
    v.ambient = math::Clamp01(ambient);
    if (camera) {
        v.view = camera->worldToCameraMatrix();
        v.projection = camera->projectionMatrix();
        v.eye = camera->transform().position();
        v.background = camera->backgroundColor;
    }
    return v;
}

void ViewModule::Gather(DrawList& list, const Camera* camera) {
    // Without a camera the world's own components are skipped, but the gatherers below still run
    // and receive nullptr.
    if (camera) {
        GatherMeshes(list);
        GatherFigures(list);
        const Vector3 eye = camera->transform().position();
        const double now = world_.time.time;
        for (const TrailRenderer* t : trails_.items)
            if (t->isActiveAndEnabled()) t->AddTo(list, eye, now);
        if (const Debug* debug = world_.FindModule<Debug>(); debug && Debug::IsDrawing(world_))
            for (const DebugLine& l : debug->lines()) list.AddLine(l.from, l.to, l.color);
    }
    for (auto& g : GlobalGatherers()) g(world_, camera, list);
    for (auto& [id, g] : gatherers_) g(world_, camera, list);
}

void ViewModule::GatherMeshes(DrawList& list) const {
    for (MeshRenderer* r : meshes_.items) {
        if (!r->isActiveAndEnabled()) continue;
        const Transform& t = r->transform();
        const Material* m = r->sharedMaterial.get();
        const Color color = m ? m->color : Color::White();
        // Comes before the shadow too, so a fully faded object leaves none behind.
        if (color.a <= 0) continue;
        Vector4 uv{0, 0, 1, 1};
        static const std::shared_ptr<Texture> kNone;
        const std::shared_ptr<Texture>& texture = m ? m->mainTexture() : kNone;
        if (texture) {
            const Vector2 o = m->GetTextureOffset(Material::kBaseMap);
            const Vector2 s = m->GetTextureScale(Material::kBaseMap);
            uv = {o.x, o.y, s.x, s.y};
        }
        list.AddShape(r->primitive, t.localToWorldMatrix(), color, texture, uv);
        if (r->castShadows) {
            const float reach = ShadowReach(r->primitive);
            if (reach <= 0) continue;
            const Vector3 p = t.position();
            const Vector3 s = t.lossyScale();
            // Alpha thins the shadow along with the object: half transparent at ground level gives
            // 0.225. The radius follows the wider horizontal scale, so a box of scale 2 reaches
            // 1.3 m.
            const float strength = ShadowStrength(p.y - groundHeight) * color.a;
            if (strength > 0)
                list.AddShadow({p.x, groundHeight, p.z}, reach * std::max(std::fabs(s.x), std::fabs(s.z)),
                               strength);
        }
    }
}

void ViewModule::GatherFigures(DrawList& list) {
    const float now = static_cast<float>(world_.time.time);
    const auto& posers = FigurePosers();
    for (StickFigure* f : figures_.items) {
        if (!f->isActiveAndEnabled()) continue;
        const Transform& t = f->transform();
        FigureFrame frame;
        frame.placement = t.localToWorldMatrix();
        frame.feet = t.position();
        frame.height = f->height > 0 ? f->height : 1.2f;
        frame.motion = f->motion;
        frame.phase = now * f->speed + f->phaseOffset;
        // Posers run in registration order on the same frame, so a later one overrides an earlier
        // one. The height is read only after them.
        for (const auto& poser : posers) poser(world_, *f, frame);
        const float h = frame.height;
        StickPose pose = PoseStickFigure(frame.placement, h, frame.motion, frame.phase);
        // Held hands replace the computed ones, so this must follow PoseStickFigure.
        if (frame.handLeft) pose.handLeft = *frame.handLeft;
        if (frame.handRight) pose.handRight = *frame.handRight;
        // The head's centre is at 0.89 h, so a radius of 0.11 h puts its top exactly at the
        // figure's height.
        AddStickFigure(list, pose, f->color, h * 0.045f, h * 0.11f);
        if (f->castShadows) {
            const float strength = ShadowStrength(frame.feet.y - groundHeight);
            if (strength > 0) list.AddShadow({frame.feet.x, groundHeight, frame.feet.z}, h * 0.3f, strength);
        }
    }
}

}  // namespace platform
