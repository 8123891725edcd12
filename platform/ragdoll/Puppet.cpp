#include "platform/ragdoll/Puppet.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/HitReceiver.h"

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_COMPONENT(Puppet) {
    type.Field("target", &Puppet::target);
    type.Field("height", &Puppet::height);
    type.Field("radius", &Puppet::radius);
    type.Field("mass", &Puppet::mass);
    type.Field("handRadius", &Puppet::handRadius);
    type.Field("headRadius", &Puppet::headRadius);
    type.Field("handOffset", &Puppet::handOffset);
    type.Field("pinSpring", &Puppet::pinSpring);
    type.Field("rotationSpring", &Puppet::rotationSpring);
    type.Field("maxPinSpeed", &Puppet::maxPinSpeed);
    type.Field("knockOutUnpin", &Puppet::knockOutUnpin);
    type.Field("knockOutTime", &Puppet::knockOutTime);
    type.Field("getUpTime", &Puppet::getUpTime);
    type.Field("fallSpin", &Puppet::fallSpin);
    type.Field("solverIterations", &Puppet::solverIterations);
    type.Field("standsInWorld", &Puppet::standsInWorld);
    type.Field("bodyLayer", &Puppet::bodyLayer);
    type.Field("handLayer", &Puppet::handLayer);
    type.Event("OnLoseBalance", &Puppet::OnLoseBalance);
    type.Event("OnRegainBalance", &Puppet::OnRegainBalance);
}

namespace {

// Each physics step the pin closes this share of the gap between the body's velocity and the one
// that puts it on its target (at 50 Hz); the rest leaves room for pushes and for the ground.
constexpr float kPinShare = 0.5f;
constexpr float kReferenceStep = 0.02f;
// Turning faster than this only shakes the solver.
constexpr float kMaxPinSpin = 25;

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Yaw-only rotation that faces the target's heading, so a standing body is always upright.
Quaternion Heading(const Quaternion& q) {
    const Vector3 f = q * math::Forward();
    if (f.x * f.x + f.z * f.z < 1e-6f) return math::Identity();
    return math::AngleAxis(std::atan2(f.x, f.z) * math::kRad2Deg, math::Up());
}

// Angular velocity (rad/s) that turns `from` into `to` in one second.
Vector3 TurnBetween(const Quaternion& from, const Quaternion& to) {
    Quaternion d = to * glm::inverse(from);
    if (d.w < 0) d = -d;
    const float s = std::sqrt(std::max(0.0f, 1 - d.w * d.w));
    if (s < 1e-5f) return Vector3(0);
    const float angle = 2 * std::atan2(s, d.w);
    return Vector3(d.x, d.y, d.z) / s * angle;
}

int LayerNamed(const World& w, const std::string& name, const Component& who, const char* field) {
    const int layer = w.project.NameToLayer(name);
    if (layer >= 0) return layer;
    Log::Warning("{}: field '{}': no project layer named \"{}\"; the default layer is used", who.DebugName(),
                 field, name);
    return 0;
}

}  // namespace

// ---- body ----------------------------------------------------------------------------------

RigidBody* Puppet::MakePart(const std::string& name, bool isHand, const Vector3& at) {
    Transform* existing = transform().Find(name);
    SceneObject& part = existing ? existing->sceneObject() : world().CreateObject(name, &transform());
    if (!existing) {
        part.transform().SetPosition(at);
        part.transform().SetRotation(transform().rotation());
        part.layer =
            LayerNamed(world(), isHand ? handLayer : bodyLayer, *this, isHand ? "handLayer" : "bodyLayer");
    }
    // The body before the collider, so the collider joins the body from its first moment.
    RigidBody* body = part.GetComponent<RigidBody>();
    if (!body) {
        body = part.AddComponent<RigidBody>();
        body->mass = isHand ? 0.1f : std::max(0.01f, Finite(mass, 1));
        // A standing stickman is turned by its pin, not by every bump.
        body->angularDrag = isHand ? 0.05f : 0.5f;
    }
    if (!part.GetComponent<Collider>()) {
        if (isHand) {
            part.AddComponent<SphereCollider>()->radius = std::max(0.01f, Finite(handRadius, 0.12f));
        } else {
            auto* capsule = part.AddComponent<CapsuleCollider>();
            capsule->radius = std::max(0.01f, Finite(radius, 0.25f));
            capsule->height = std::max(2 * capsule->radius, Finite(height, 1.2f));
        }
    }
    // Hands ride on the torso; they push goods but nothing pushes them.
    if (isHand) body->isKinematic = true;
    HitReceiver* receiver = part.GetComponent<HitReceiver>();
    if (!receiver) receiver = part.AddComponent<HitReceiver>();
    receiver->puppet = Ref<Puppet>(this);
    return body;
}

void Puppet::OnCreate() {
    const Vector3 feet = target ? target->position() : transform().position();
    const Vector3 centre = feet + math::Up() * (std::max(2 * radius, height) * 0.5f);
    torso_ = MakePart("Torso", false, centre);
    chest_ = torso_->GetComponent<Collider>();
    MakeHead();
    const Quaternion r = transform().rotation();
    rightHand_ = MakePart("HandR", true, centre + r * handOffset);
    leftHand_ = MakePart("HandL", true, centre + r * Vector3(-handOffset.x, handOffset.y, handOffset.z));
    holdPosition_ = centre;
    Forward(solverIterations);
    for (RigidBody* b : {torso_.Get(), rightHand_.Get(), leftHand_.Get()}) b->gridOnly = true;
    SetTorsoPlaced(!standsInWorld);
    // The hands sit close to the chest: the body's own parts never push one another, whatever the
    // project's layers say.
    std::vector<Collider*> parts;
    for (RigidBody* b : {torso_.Get(), rightHand_.Get(), leftHand_.Get()})
        for (Collider* c : b->sceneObject().GetComponentsInChildren<Collider>(true)) parts.push_back(c);
    PhysicsWorld& physics = world().Module<PhysicsWorld>();
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j) physics.IgnoreCollision(*parts[i], *parts[j]);
}

void Puppet::MakeHead() {
    const float r = Finite(headRadius, 0);
    Transform& torso = torso_->transform();
    if (r <= 0 || torso.Find("Head")) return;
    SceneObject& head = world().CreateObject("Head", &torso);
    head.layer = torso.sceneObject().layer;
    // Sunk a little into the top of the torso, so the two read as one body when it lies down.
    head.transform().SetLocalPosition({0, std::max(2 * radius, height) * 0.5f + r * 0.5f, 0});
    head.AddComponent<SphereCollider>()->radius = r;
    head.AddComponent<HitReceiver>()->puppet = Ref<Puppet>(this);
}

void Puppet::Forward(int iterations) {
    appliedIterations_ = iterations;
    const int wanted = std::max(1, iterations);
    for (RigidBody* b : {torso_.Get(), leftHand_.Get(), rightHand_.Get()})
        if (b) b->solverIterations = wanted;
}

// ---- behaviour -----------------------------------------------------------------------------

Vector3 Puppet::TargetTorsoPosition() const {
    if (!target) return holdPosition_;
    return target->position() + math::Up() * (std::max(2 * radius, height) * 0.5f);
}

void Puppet::SetTorsoPlaced(bool placed) {
    RigidBody* body = torso_.Get();
    if (!body || body->isKinematic == placed) return;
    if (placed) {  // it carries on as it moved
        pinVelocity_ = body->velocity();
        pinSpin_ = body->angularVelocity();
    }
    body->isKinematic = placed;
    world().Module<PhysicsWorld>().SyncBody(*body);
    if (!placed) {
        body->SetVelocity(pinVelocity_);
        body->SetAngularVelocity(pinSpin_);
    }
}

void Puppet::SetState(PuppetState s) {
    const PuppetState old = state_;
    state_ = s;
    stateTime_ = 0;
    SetTorsoPlaced(s == PuppetState::Standing && !standsInWorld);
    // A hit while getting up keeps it down without a second report.
    if (s == PuppetState::Unpinned && old == PuppetState::Standing) OnLoseBalance.Raise();
    if (s == PuppetState::Standing && old != PuppetState::Standing) OnRegainBalance.Raise();
}

void Puppet::Hit(float unpin, const Vector3& force, const Vector3& point) {
    RigidBody* body = torso_.Get();
    if (!body) return;
    const Vector3 push = Finite(force) ? force : Vector3(0);
    const Vector3 lever = (Finite(point) ? point : body->position()) - body->position();
    if (Finite(unpin, 0) >= knockOutUnpin) {
        SetState(PuppetState::Unpinned);  // the torso enters the world, moving as it was
        pinWeight_ = 0;
        // A hit without force of its own (a punch registered at the chest) must still topple the
        // body: spin it over about a level axis, away from the hit's side when there is one.
        if (math::SqrMagnitude(push) < 1e-6f && fallSpin > 0) {
            Vector3 away = -math::ProjectOnPlane(lever, math::Up());
            if (math::SqrMagnitude(away) < 1e-6f) {
                const Vector2 d = world().random.insideUnitCircle();
                away = Vector3(d.x, 0, d.y);
                if (math::SqrMagnitude(away) < 1e-6f) away = body->rotation() * math::Back();
            }
            const Vector3 axis = math::Normalized(glm::cross(math::Up(), away));
            body->SetAngularVelocity(axis * fallSpin);
        }
    }
    if (math::SqrMagnitude(push) > 0 && body->isKinematic) {
        pinVelocity_ += push / std::max(0.01f, body->mass);  // a placed body takes the push on its pin
        body->SetVelocity(pinVelocity_);
    } else if (math::SqrMagnitude(push) > 0) {
        body->AddForce(push, ForceKind::Impulse);
        body->AddTorque(glm::cross(lever, push), ForceKind::Impulse);
    }
}

// A placed torso moves as the pin would move a free body: its velocity closes the same share of
// the gap each step, then carries it (no gravity: it stands on its target).
void Puppet::PinPlaced(RigidBody& body, float share, float dt) {
    const Vector3 p = body.position();
    const Vector3 want = math::ClampMagnitude((TargetTorsoPosition() - p) * pinSpring, maxPinSpeed);
    pinVelocity_ = glm::mix(pinVelocity_, want, share);
    const Quaternion q = body.rotation();
    const Quaternion heading = target ? Heading(target->rotation()) : Heading(q);
    const Vector3 spin = math::ClampMagnitude(TurnBetween(q, heading) * rotationSpring, kMaxPinSpin);
    pinSpin_ = glm::mix(pinSpin_, spin, share);
    const float turn = math::Magnitude(pinSpin_) * dt;
    const Quaternion turned =
        turn > 1e-7f ? glm::normalize(glm::angleAxis(turn, pinSpin_ / math::Magnitude(pinSpin_)) * q) : q;
    body.transform().SetPositionAndRotation(p + pinVelocity_ * dt, turned);  // one move, not two
    body.SetVelocity(pinVelocity_);
}

void Puppet::PlaceHands() {
    RigidBody* body = torso_.Get();
    if (!body) return;
    const Vector3 p = body->position();
    const Quaternion q = body->rotation();
    if (RigidBody* h = rightHand_.Get()) h->transform().SetPositionAndRotation(p + q * handOffset, q);
    if (RigidBody* h = leftHand_.Get())
        h->transform().SetPositionAndRotation(p + q * Vector3(-handOffset.x, handOffset.y, handOffset.z), q);
}

void Puppet::OnPhysicsStep() {
    if (solverIterations != appliedIterations_) Forward(solverIterations);
    RigidBody* body = torso_.Get();
    if (!body) return;
    const float dt = world().time.deltaTime > 0 ? world().time.deltaTime : world().time.fixedDeltaTime;
    stateTime_ += dt;

    switch (state_) {
        case PuppetState::Unpinned:
            pinWeight_ = 0;
            if (stateTime_ >= knockOutTime) {
                // Without a target it gets up where it fell.
                const Vector3 p = body->position();
                holdPosition_ = Vector3(p.x, holdPosition_.y, p.z);
                SetState(PuppetState::GettingUp);
            }
            break;
        case PuppetState::GettingUp: {
            const float t = math::Clamp01(stateTime_ / std::max(1e-3f, getUpTime));
            pinWeight_ = t * t * (3 - 2 * t);
            if (stateTime_ >= getUpTime) {
                pinWeight_ = 1;
                SetState(PuppetState::Standing);
            }
            break;
        }
        case PuppetState::Standing: pinWeight_ = 1; break;
    }

    if (!target && !warnedTarget_) {
        warnedTarget_ = true;
        Log::Warning("{}: field 'target': no animated target; the body holds its place", DebugName());
    }

    if (pinWeight_ > 0 && body->isKinematic) {
        PinPlaced(*body, pinWeight_ * (1 - std::pow(1 - kPinShare, dt / kReferenceStep)), dt);
    } else if (pinWeight_ > 0) {
        const float share = pinWeight_ * (1 - std::pow(1 - kPinShare, dt / kReferenceStep));
        const Vector3 p = body->position();
        Vector3 want = (TargetTorsoPosition() - p) * pinSpring;
        want = math::ClampMagnitude(want, maxPinSpeed);
        body->SetVelocity(glm::mix(body->velocity(), want, share));

        const Quaternion heading = target ? Heading(target->rotation()) : Heading(body->rotation());
        const Vector3 spin =
            math::ClampMagnitude(TurnBetween(body->rotation(), heading) * rotationSpring, kMaxPinSpin);
        body->SetAngularVelocity(glm::mix(body->angularVelocity(), spin, share));
    }
    PlaceHands();
}

}  // namespace platform
