/*
 * Drives a navigation agent from behaviour-tree tasks and ends each run with a status the tree can
 * act on. The two seeking tasks share Begin, which switches the agent on and sends it off, and
 * differ in their update: one reports a lost target as failure, the other walks on. The searching
 * task draws destinations from the navigation mesh while it tests sight and then hearing, and
 * passes its find on through a shared variable. Tasks that switch the agent off in OnEnd rely on
 * the next start to switch it on again.
 */
#include "crowd/SeekTasks.h"

#include "platform/bt/BehaviourTree.h"
#include "platform/bt/Movement.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/Navigation.h"

#include <cmath>

using namespace platform;

namespace {
// One list serves both seeking tasks, since UnableGotSeek inherits these members; a field added to
// MySeek must be listed here to be registered for both.
template <class T>
void SeekFields(TaskBuilder<T>& type) {
    type.Field("speed", &T::speed);
    type.Field("angularSpeed", &T::angularSpeed);
    type.Field("arriveDistance", &T::arriveDistance);
    type.Field("targetTransform", &T::targetTransform);
    type.Field("targetPosition", &T::targetPosition);
}
}  // namespace

PLATFORM_TASK(MySeek) { SeekFields(type); }
PLATFORM_TASK(UnableGotSeek) { SeekFields(type); }
PLATFORM_TASK(SearchInArea) {
    type.Field("speed", &SearchInArea::speed);
    type.Field("angularSpeed", &SearchInArea::angularSpeed);
    type.Field("areaCenter", &SearchInArea::areaCenter);
    type.Field("x_len", &SearchInArea::x_len);
    type.Field("z_len", &SearchInArea::z_len);
    type.Field("fieldOfViewAngle", &SearchInArea::fieldOfViewAngle);
    type.Field("viewDistance", &SearchInArea::viewDistance);
    type.Field("senseAudio", &SearchInArea::senseAudio);
    type.Field("hearingRadius", &SearchInArea::hearingRadius);
    type.Field("offset", &SearchInArea::offset);
    type.Field("objectLayerMask", &SearchInArea::objectLayerMask);
    type.Field("linearAudibilityThreshold", &SearchInArea::linearAudibilityThreshold);
    type.Field("objectFound", &SearchInArea::objectFound);
}

// ---- MySeek --------------------------------------------------------------------------------

void MySeek::OnAwake() { navMeshAgent.Reset(GetComponent<NavAgent>()); }

// The choice follows dynamicTarget, not the present state of targetTransform: a transform lost on
// the way gives zero here rather than a sudden walk to targetPosition, and MySeek::OnUpdate reads
// that zero as lost.
Vector3 MySeek::Target() const {
    if (!dynamicTarget) return targetPosition.Value();
    Ref<Transform> t = targetTransform.Value();
    return t ? t->position() : Vector3(0);
}

// Callers check navMeshAgent first, as it is used here unchecked. A pending path never counts as
// arrived. The comparison is strict: with the default 0.1, an agent with 0.1 m left walks on and
// one with 0.09 m left has arrived.
bool MySeek::Arrived() const {
    return !navMeshAgent->pathPending() && navMeshAgent->remainingDistance() < arriveDistance.Value();
}

void MySeek::Begin() {
    // Decided once per run and before Target() reads it: a transform set later is ignored until
    // the task starts again.
    dynamicTarget = static_cast<bool>(targetTransform.Value());
    if (!navMeshAgent) {
        Log::Warning("{}: the owner has no navigation agent", DebugPath());
        return;
    }
    navMeshAgent->speed = speed.Value();
    navMeshAgent->angularSpeed = angularSpeed.Value();
    navMeshAgent->SetEnabled(true);
    navMeshAgent->SetStopped(false);
    navMeshAgent->SetDestination(Target());
}

void MySeek::OnStart() { Begin(); }

TaskStatus MySeek::OnUpdate() {
    if (!navMeshAgent) return TaskStatus::Failure;
    // Arrival is tested before the target, so an agent already close enough succeeds even on the
    // tick its target is gone.
    if (Arrived()) return TaskStatus::Success;
    if (dynamicTarget) {
        const Vector3 target = Target();
        // A target standing exactly at the world origin counts as lost too.
        if (math::SqrMagnitude(target) < 1e-10f) return TaskStatus::Failure;
        navMeshAgent->SetDestination(target);
    }
    return TaskStatus::Running;
}

// ---- UnableGotSeek -------------------------------------------------------------------------

TaskStatus UnableGotSeek::OnUpdate() {
    // Without an agent the task keeps running instead of failing, so it has to be ended from
    // outside.
    if (!navMeshAgent) return TaskStatus::Running;
    if (Arrived()) return TaskStatus::Success;
    // A target that is gone has no position to take: the agent keeps the last destination.
    if (dynamicTarget) {
        if (Ref<Transform> t = targetTransform.Value()) navMeshAgent->SetDestination(t->position());
    }
    return TaskStatus::Running;
}

void UnableGotSeek::OnEnd() {
    if (navMeshAgent) navMeshAgent->SetEnabled(false);
}

// ---- SearchInArea --------------------------------------------------------------------------

void SearchInArea::OnAwake() { navMeshAgent.Reset(GetComponent<NavAgent>()); }

// Writes out only when it returns true. False also covers a missing centre, navigation module or
// mesh, and a mesh without a single triangle.
bool SearchInArea::AreaPoint(Vector3& out) {
    if (!areaCenter) return false;
    const NavMesh* mesh = nullptr;
    if (auto* nav = world().FindModule<Navigation>()) mesh = nav->MeshAt(transform().position());
    if (!mesh) return false;
    const auto& tri = mesh->triangulation();
    const int indexCount = static_cast<int>(tri.indices.size());
    if (indexCount < 3) return false;
    const Vector3 c = areaCenter->position();
    Random& random = world().random;
    // A rectangle that misses the walkable ground would be drawn for ever: the draws are bounded,
    // and the owner simply keeps its last destination this tick.
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        const int a = random.Range(0, indexCount - 3);
        const Vector3& p0 = tri.vertices[tri.indices[a]];
        const Vector3& p1 = tri.vertices[tri.indices[a + 1]];
        const Vector3& p2 = tri.vertices[tri.indices[a + 2]];
        const float t1 = random.value();
        const float t2 = random.value();
        const Vector3 p = math::Lerp(math::Lerp(p0, p1, t1), p2, t2);
        // The lengths reach to both sides of the centre and the edge is excluded: with the centre
        // at x = 10 and x_len 5, 14.9 passes and 15 does not. Height is not compared.
        if (std::fabs(p.x - c.x) < x_len && std::fabs(p.z - c.z) < z_len) {
            out = p;
            return true;
        }
    }
    return false;
}

void SearchInArea::OnStart() {
    if (!navMeshAgent) {
        Log::Warning("{}: the owner has no navigation agent", DebugPath());
        return;
    }
    // Without a centre the agent gets no speed or destination here, yet OnUpdate still looks and
    // listens.
    if (!Present(tree(), areaCenter, "SearchInArea.areaCenter")) return;
    navMeshAgent->speed = speed.Value();
    navMeshAgent->angularSpeed = angularSpeed.Value();
    navMeshAgent->SetEnabled(true);
    navMeshAgent->SetStopped(false);
    Vector3 p;
    if (navMeshAgent->enabled() && AreaPoint(p)) navMeshAgent->SetDestination(p);
}

TaskStatus SearchInArea::OnUpdate() {
    if (navMeshAgent) {
        Vector3 p;
        if (AreaPoint(p)) navMeshAgent->SetDestination(p);
    }
    const Vector3 eye = offset.Value();
    if (SceneObject* seen = movement::WithinSight(transform(), eye, fieldOfViewAngle.Value(),
                                                  viewDistance.Value(), objectLayerMask.value)) {
        objectFound.SetValue(Ref<Transform>(seen->transform()));
        return TaskStatus::Success;
    }
    // Hearing is tried only when nothing was seen, so a seen object wins over a heard one.
    if (senseAudio.Value()) {
        if (SceneObject* heard =
                movement::WithinHearingRange(transform(), eye, hearingRadius.Value(),
                                             linearAudibilityThreshold.Value(), objectLayerMask.value)) {
            objectFound.SetValue(Ref<Transform>(heard->transform()));
            return TaskStatus::Success;
        }
    }
    // Empties the variable while the search goes on, so the tree cannot act on a find from an
    // earlier run.
    objectFound.SetValue(Ref<Transform>());
    return TaskStatus::Running;
}

void SearchInArea::OnEnd() {
    if (navMeshAgent) navMeshAgent->SetEnabled(false);
}
