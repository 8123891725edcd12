#include "platform/render/RenderModule.h"

#include "platform/anim/Animator.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/StickFigure.h"
#include "platform/render/TrailRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::vector<RenderModule::Gatherer>& GlobalGatherers() {
    static std::vector<RenderModule::Gatherer> list;
    return list;
}

// How far a shape's shadow reaches, as a share of its width.
float ShadowReach(PrimitiveType p) {
    switch (p) {
        case PrimitiveType::Box:
            return 0.65f;
        case PrimitiveType::Sphere:
        case PrimitiveType::Capsule:
        case PrimitiveType::Cylinder:
            return 0.55f;
        default:
            return 0;
    }
}

// Shadows thin out as their caster rises, and vanish under the ground.
float ShadowStrength(float height) {
    if (height < -0.05f) return 0;
    return 0.45f * math::Clamp01(1.0f - height / 8.0f);
}

}  // namespace

template <class T>
void RenderModule::Registry<T>::Add(T* t) {
    if (slots.count(t)) return;
    slots[t] = items.size();
    items.push_back(t);
}

template <class T>
void RenderModule::Registry<T>::Remove(T* t) {
    auto it = slots.find(t);
    if (it == slots.end()) return;
    const std::size_t slot = it->second;
    slots.erase(it);
    if (slot + 1 != items.size()) {
        items[slot] = items.back();
        slots[items[slot]] = slot;
    }
    items.pop_back();
}

RenderModule::RenderModule(World& world) : world_(world) {}
RenderModule::~RenderModule() = default;

void RenderModule::Track(MeshRenderer* r) {
    meshes_.Add(r);
}
void RenderModule::Untrack(MeshRenderer* r) {
    meshes_.Remove(r);
}
void RenderModule::Track(StickFigure* f) {
    figures_.Add(f);
}
void RenderModule::Untrack(StickFigure* f) {
    figures_.Remove(f);
}
void RenderModule::Track(TrailRenderer* t) {
    trails_.Add(t);
}
void RenderModule::Untrack(TrailRenderer* t) {
    trails_.Remove(t);
}

void RenderModule::AttachBackend(std::shared_ptr<RenderBackend> backend) {
    backend_ = std::move(backend);
}

int RenderModule::AddGatherer(Gatherer gatherer) {
    gatherers_.emplace_back(nextGatherer_, std::move(gatherer));
    return nextGatherer_++;
}

void RenderModule::RemoveGatherer(int id) {
    std::erase_if(gatherers_, [id](const auto& g) { return g.first == id; });
}

bool RenderModule::RegisterGlobalGatherer(Gatherer gatherer) {
    GlobalGatherers().push_back(std::move(gatherer));
    return true;
}

void RenderModule::LateFrame(float) {
    const double now = world_.time.time;
    for (TrailRenderer* t : trails_.items) t->Sample(now);
}

void RenderModule::Draw() {
    if (!backend_) return;
    RenderNow();
    backend_->Present();
}

bool RenderModule::RenderNow() {
    if (!backend_) return false;
    const Camera* camera = Camera::main(world_);
    if (!camera && !warnedNoCamera_) {
        Log::Warning("render: no camera in the scene, only the screen overlay is drawn");
        warnedNoCamera_ = true;
    }
    list_.Clear();
    Gather(list_, camera);
    stats_ = backend_->Render(list_, MakeView(camera));
    ++framesDrawn_;
    return true;
}

bool RenderModule::SaveScreenshot(const std::string& path) {
    if (!backend_) {
        Log::Error("render: cannot save the screenshot '{}': no renderer is attached", path);
        return false;
    }
    RenderNow();
    std::vector<std::uint8_t> rgba;
    if (!backend_->ReadPixels(rgba)) {
        Log::Error("render: cannot save the screenshot '{}': the '{}' renderer keeps no pixels", path,
                   backend_->name());
        return false;
    }
    return WritePng(path, backend_->width(), backend_->height(), rgba);
}

FrameView RenderModule::MakeView(const Camera* camera) const {
    FrameView v;
    v.lightDirection = math::Normalized(lightDirection);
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

void RenderModule::Gather(DrawList& list, const Camera* camera) {
    if (camera) {
        GatherMeshes(list);
        GatherFigures(list);
        const Vector3 eye = camera->transform().position();
        const double now = world_.time.time;
        for (const TrailRenderer* t : trails_.items)
            if (t->isActiveAndEnabled()) t->AddTo(list, eye, now);
    }
    for (auto& g : GlobalGatherers()) g(world_, camera, list);
    for (auto& [id, g] : gatherers_) g(world_, camera, list);
}

void RenderModule::GatherMeshes(DrawList& list) const {
    for (MeshRenderer* r : meshes_.items) {
        if (!r->isActiveAndEnabled()) continue;
        const Transform& t = r->transform();
        const Material* m = r->sharedMaterial.get();
        const Color color = m ? m->color : Color::White();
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
            const float strength = ShadowStrength(p.y - groundHeight) * color.a;
            if (strength > 0)
                list.AddShadow({p.x, groundHeight, p.z}, reach * std::max(std::fabs(s.x), std::fabs(s.z)),
                               strength);
        }
    }
}

void RenderModule::GatherFigures(DrawList& list) {
    const float now = static_cast<float>(world_.time.time);
    for (StickFigure* f : figures_.items) {
        if (!f->isActiveAndEnabled()) continue;
        const Transform& t = f->transform();
        float h = f->height > 0 ? f->height : 1.2f;
        StickMotion motion = f->motion;
        float phase = now * f->speed + f->phaseOffset;
        if (const Animator* animator = f->GetComponent<Animator>()) {
            const AnimatorStateInfo state = animator->GetCurrentState(0);
            if (!state.name.empty()) {
                phase = state.normalizedTime;
                if (!StickMotionOfPose(state.pose, motion) && warnedPoses_.insert(state.pose).second)
                    Log::Warning(
                        "render: {}: animator state '{}' has pose '{}', which stick figures do not know; "
                        "drawn standing",
                        f->DebugName(), state.name, state.pose);
            }
        }
        StickPose pose;
        Vector3 p = t.position();
        const Puppet* puppet = f->GetComponent<Puppet>();
        if (puppet && puppet->torso()) {
            // A puppet's body is its torso capsule and two hands: the figure fills the capsule as
            // it leans, lies or stands, and reaches for where the hands really are.
            const Transform& torso = puppet->torso()->transform();
            h = puppet->height > 0 ? puppet->height : h;
            p = torso.position() - torso.up() * (0.5f * h);
            pose = PoseStickFigure(glm::translate(Matrix4(1), p) * glm::mat4_cast(torso.rotation()), h,
                                   motion, phase);
            if (const RigidBody* hand = puppet->leftHand()) pose.handLeft = hand->transform().position();
            if (const RigidBody* hand = puppet->rightHand()) pose.handRight = hand->transform().position();
        } else {
            pose = PoseStickFigure(t.localToWorldMatrix(), h, motion, phase);
        }
        AddStickFigure(list, pose, f->color, h * 0.045f, h * 0.11f);
        if (f->castShadows) {
            const float strength = ShadowStrength(p.y - groundHeight);
            if (strength > 0) list.AddShadow({p.x, groundHeight, p.z}, h * 0.3f, strength);
        }
    }
}

}  // namespace platform
