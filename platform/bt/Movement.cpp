/*
 * Finds what a character can see or hear by filtering candidates and keeping the best one. Sight
 * takes its candidates from colliders near the eye and confirms them with LineOfSight; hearing
 * goes through the world's audio emitters and tests no line of sight. Both leave out the
 * character's own hierarchy, and nothing is remembered between calls.
 */
#include "platform/bt/Movement.h"

#include "platform/bt/AudioEmitter.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform::movement {

namespace {
// Walks up the parents from `t`, so `root` itself counts as well as everything below it.
bool Within(const Transform& t, const Transform& root) {
    for (const Transform* p = &t; p; p = p->parent())
        if (p == &root) return true;
    return false;
}
// Layer 3 is tested against bit 3 (mask value 8); the `& 31` keeps the shift within the 32 bits.
bool OnMask(const SceneObject& o, std::uint32_t mask) { return (mask >> (o.layer & 31)) & 1u; }
}  // namespace

bool LineOfSight(const Transform& viewer, const Vector3& eye, const SceneObject& target) {
    auto* physics = viewer.sceneObject().world().FindModule<PhysicsWorld>();
    if (!physics) return true;  // a world without colliders has nothing to hide behind
    const Vector3 to = target.transform().position() - eye;
    const float distance = math::Magnitude(to);
    // Too close to give a direction, and dividing by a distance of zero must be avoided.
    if (distance < 1e-4f) return true;
    for (const RaycastHit& hit : physics->RaycastAll(eye, to / distance, distance, kAllLayers, false)) {
        const Transform& t = hit.collider->transform();
        if (Within(t, viewer)) continue;
        // The first hit outside the viewer decides, which relies on hits coming nearest first. A
        // collider on a child of the target counts as the target.
        return Within(t, target.transform());
    }
    return true;
}

SceneObject* WithinSight(const Transform& viewer, const Vector3& eyeOffset, float fieldOfViewAngle,
                         float viewDistance, std::uint32_t objectLayerMask) {
    auto* physics = viewer.sceneObject().world().FindModule<PhysicsWorld>();
    if (!physics || viewDistance <= 0) return nullptr;
    physics->Flush();
    const Vector3 eye = viewer.TransformPoint(eyeOffset);
    const Vector3 forward = viewer.forward();
    SceneObject* best = nullptr;
    float bestAngle = fieldOfViewAngle * 0.5f;
    for (Collider* c : physics->OverlapSphere(eye, viewDistance, objectLayerMask, true)) {
        SceneObject& o = c->sceneObject();
        if (&o == best || !o.activeInHierarchy() || !OnMask(o, objectLayerMask) ||
            Within(o.transform(), viewer))
            continue;
        const Vector3 to = o.transform().position() - eye;
        // The sphere finds colliders that reach into range; the object's own position may still
        // lie beyond it.
        if (math::Magnitude(to) > viewDistance) continue;
        const float angle = math::Angle(forward, to);
        // With a 90 degree cone, a first candidate at exactly 45 is accepted, one at 30 then
        // replaces it, and another at 30 does not. The `best` test is what lets the first one in
        // at the limit.
        if (angle >= bestAngle && best) continue;
        if (angle > fieldOfViewAngle * 0.5f) continue;
        // The ray cast comes last, so it is spent only on candidates that would win. A hidden
        // object never becomes `best` and cannot shut out a visible one at a wider angle.
        if (!LineOfSight(viewer, eye, o)) continue;
        best = &o;
        bestAngle = angle;
    }
    return best;
}

SceneObject* WithinHearingRange(const Transform& listener, const Vector3& earOffset, float hearingRadius,
                                float audibilityThreshold, std::uint32_t objectLayerMask) {
    auto* emitters = listener.sceneObject().world().FindModule<AudioEmitters>();
    if (!emitters) return nullptr;
    const Vector3 ear = listener.TransformPoint(earOffset);
    SceneObject* best = nullptr;
    float loudest = audibilityThreshold;
    for (AudioEmitter* e : emitters->all()) {
        SceneObject& o = e->sceneObject();
        if (!e->isActiveAndEnabled() || !OnMask(o, objectLayerMask) || Within(o.transform(), listener))
            continue;
        if (math::Distance(o.transform().position(), ear) > hearingRadius) continue;
        const float heard = e->AudibilityAt(ear);
        // Strictly louder: a sound exactly at the threshold is not heard, and of two equal ones
        // the first stays.
        if (heard > loudest) {
            best = &o;
            loudest = heard;
        }
    }
    return best;
}

}  // namespace platform::movement
