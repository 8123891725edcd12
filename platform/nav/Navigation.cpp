#include "platform/nav/Navigation.h"

#include "platform/core/SceneObject.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshImpl.h"

#include <algorithm>

namespace platform {

namespace {
constexpr float kArrived = 0.01f;      // metres: closer than this counts as there
constexpr float kStallSeconds = 0.5f;  // this long without getting closer near the goal: held back

/// Metres along the crowd's corners to the agent's target.
float PathLength(const dtCrowdAgent& ag) {
    const float* from = ag.npos;
    float length = 0;
    for (int i = 0; i < ag.ncorners; ++i) {
        length += dtVdist(from, &ag.cornerVerts[i * 3]);
        from = &ag.cornerVerts[i * 3];
    }
    // The crowd keeps only the next few corners; the rest is estimated in a straight line.
    if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
        length += dtVdist(from, ag.targetPos);
    return length;
}
/// Touches a neighbour bound for the same point that already stands there or holds the point
/// itself: a crowd sent to one point packs around it instead of pushing on toward the middle.
bool ArrivedByContact(const dtCrowdAgent& ag, const std::vector<NavAgent*>& byIndex, dtCrowd& crowd,
                      const Vector3& target) {
    const float mine = dtVdist2D(ag.npos, &target.x);
    for (int i = 0; i < ag.nneis; ++i) {
        const int idx = ag.neis[i].idx;
        const NavAgent* other = idx < static_cast<int>(byIndex.size()) ? byIndex[idx] : nullptr;
        if (!other || !other->hasPath()) continue;
        const dtCrowdAgent& o = *crowd.getAgent(idx);
        const float touch = (ag.params.radius + o.params.radius) * 1.05f;
        if (dtVdist2DSqr(ag.npos, o.npos) > touch * touch) continue;
        if (math::Distance(other->arrivedAt(), target) > touch) continue;
        if (other->hasArrived()) return true;
        const float theirs = dtVdist2D(o.npos, &target.x);
        if (theirs < mine && theirs <= o.params.radius) return true;
    }
    return false;
}

}  // namespace

void Navigation::AddMesh(NavMesh& mesh) {
    if (std::find(meshes_.begin(), meshes_.end(), &mesh) == meshes_.end()) meshes_.push_back(&mesh);
}
void Navigation::RemoveMesh(NavMesh& mesh) { std::erase(meshes_, &mesh); }
void Navigation::AddAgent(NavAgent& agent) {
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
}
void Navigation::RemoveAgent(NavAgent& agent) { std::erase(agents_, &agent); }

NavMesh* Navigation::FirstMesh() const {
    for (NavMesh* m : meshes_)
        if (m->isBuilt()) return m;
    return nullptr;
}

NavMesh* Navigation::MeshAt(const Vector3& p) const {
    for (NavMesh* m : meshes_) {
        if (!m->isBuilt()) continue;
        const Vector3 lo = m->boundsMin(), hi = m->boundsMax();
        if (p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z) return m;
    }
    return FirstMesh();
}

void Navigation::Frame(float dt) {
    (void)world_;
    if (dt <= 0) return;
    const double t0 = profileClock ? profileClock() : 0;
    // Agents waiting for a mesh get on; agents their game code moved are put where they now stand.
    for (NavAgent* a : agents_) {
        if (!a->isOnNavMesh()) {
            if (NavMesh* m = MeshAt(a->transform().position())) a->Attach(*m);
            continue;
        }
        if (a->transform().version() != a->placedVersion_) a->Warp(a->transform().position());
        a->ApplySettings();
    }
    const double t1 = profileClock ? profileClock() : 0;
    for (NavMesh* m : meshes_)
        if (m->isBuilt()) m->impl().crowd->update(dt, nullptr);
    const double t2 = profileClock ? profileClock() : 0;

    // The mesh's crowd is looked up again only when the next agent stands on another mesh.
    NavMesh* mesh = nullptr;
    dtCrowd* crowd = nullptr;
    const std::vector<NavAgent*>* byIndex = nullptr;
    for (NavAgent* a : agents_) {
        if (!a->isOnNavMesh()) continue;
        if (NavMesh* m = a->mesh_.Get(); m != mesh) {
            mesh = m;
            crowd = m->impl().crowd;
            byIndex = &m->impl().byIndex;
        }
        dtCrowdAgent& ag = *crowd->getEditableAgent(a->crowdIndex_);
        const Vector3 flat(ag.vel[0], 0, ag.vel[2]);
        const bool turns = a->updateRotation && math::SqrMagnitude(flat) > 1e-4f;
        const Vector3 pos(ag.npos[0], ag.npos[1] + a->baseOffset, ag.npos[2]);
        // An agent the crowd neither moved nor turned leaves its object (and whatever mirrors it) alone.
        if (turns || !a->placed_ || pos != a->placedAt_) {
            Transform& t = a->transform();
            Quaternion rot = t.rotation();
            if (turns) rot = math::RotateTowards(rot, math::LookRotation(flat), a->angularSpeed * dt);
            t.SetPositionAndRotation(pos, rot);
            a->placedVersion_ = t.version();
            a->placedAt_ = pos;
            a->placed_ = true;
        }

        if (!a->hasDestination_) {
            a->remainingDistance_ = 0;
            continue;
        }
        if (PathSearching(ag)) {
            // Keeps the last known value until the path is found.
        } else if (ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
            a->remainingDistance_ = PathLength(ag);
            // Progress: an agent that stops getting closer near its goal is held back by walls or by
            // others (a target on the mesh's edge lies inside the agent's own clearance).
            if (a->remainingDistance_ < a->bestRemaining_ - kArrived) {
                a->bestRemaining_ = a->remainingDistance_;
                a->stalled_ = 0;
            } else {
                a->stalled_ += dt;
            }
            const bool held = a->stalled_ >= kStallSeconds && a->remainingDistance_ <= 2 * ag.params.radius;
            if (a->remainingDistance_ <= std::max(a->stoppingDistance, kArrived) || held ||
                ArrivedByContact(ag, *byIndex, *crowd, a->requested_)) {
                a->arrived_ = true;
                crowd->resetMoveTarget(a->crowdIndex_);
            }
        } else {
            // Arrived, stopped or without a way there: straight to the goal's mesh point, which
            // stays where it is until the destination changes (no mesh query each frame).
            if (!a->hasRequestedOnMesh_) {
                a->requestedOnMesh_ = mesh->NearestPoint(a->requested_);
                a->hasRequestedOnMesh_ = true;
            }
            a->remainingDistance_ =
                math::Distance(Vector3(ag.npos[0], ag.npos[1], ag.npos[2]), a->requestedOnMesh_);
        }
    }
    if (profileClock) {
        const double t3 = profileClock();
        profile_ = {t2 - t1, (t1 - t0) + (t3 - t2)};
    }
}

}  // namespace platform
