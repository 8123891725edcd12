#include "platform/nav/Navigation.h"

#include "platform/core/SceneObject.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshImpl.h"

#include <algorithm>

namespace platform {

namespace {
constexpr float kArrived = 0.01f;                // metres: closer than this counts as there
constexpr float kStallSeconds = 0.5f;            // this long without getting closer near the goal: held back
constexpr std::size_t kFollowersPerChunk = 128;  // followers' steps per job on the worker threads
constexpr float kFieldKeptSeconds = 2.0f;        // a field nobody follows is dropped after this long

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
    // Followers: each mesh's fields follow their goals, and each follower walks on its field where
    // the field leads it, in the crowd where it does not.
    for (NavMesh* m : meshes_)
        if (m->isBuilt()) PrepareFields(*m, dt);
    const double t1 = profileClock ? profileClock() : 0;
    for (NavMesh* m : meshes_)
        if (m->isBuilt()) m->impl().crowd->update(dt, nullptr);
    const double t2 = profileClock ? profileClock() : 0;
    for (NavMesh* m : meshes_)
        if (m->isBuilt()) StepFollowers(*m, dt);
    const double t3 = profileClock ? profileClock() : 0;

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
        dtCrowdAgent* ag = a->onField_ ? nullptr : crowd->getEditableAgent(a->crowdIndex_);
        const Vector3 at = ag ? Vector3(ag->npos[0], ag->npos[1], ag->npos[2]) : a->fieldPos_;
        const Vector3 flat =
            ag ? Vector3(ag->vel[0], 0, ag->vel[2]) : Vector3(a->fieldVel_.x, 0, a->fieldVel_.z);
        const bool turns = a->updateRotation && math::SqrMagnitude(flat) > 1e-4f;
        const Vector3 pos(at.x, at.y + a->baseOffset, at.z);
        // An agent that neither moved nor turned leaves its object (and whatever mirrors it) alone.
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
        if (!ag) continue;  // a follower's progress is its step's
        if (PathSearching(*ag)) {
            // Keeps the last known value until the path is found.
        } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            a->remainingDistance_ = PathLength(*ag);
            // Progress: an agent that stops getting closer near its goal is held back by walls or by
            // others (a target on the mesh's edge lies inside the agent's own clearance).
            if (a->remainingDistance_ < a->bestRemaining_ - kArrived) {
                a->bestRemaining_ = a->remainingDistance_;
                a->stalled_ = 0;
            } else {
                a->stalled_ += dt;
            }
            const bool held = a->stalled_ >= kStallSeconds && a->remainingDistance_ <= 2 * ag->params.radius;
            if (a->remainingDistance_ <= std::max(a->stoppingDistance, kArrived) || held ||
                ArrivedByContact(*ag, *byIndex, *crowd, a->requested_)) {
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
            a->remainingDistance_ = math::Distance(at, a->requestedOnMesh_);
        }
    }
    if (profileClock) {
        const double t4 = profileClock();
        profile_ = {t2 - t1, (t1 - t0) + (t4 - t3), t3 - t2};
    }
}

void Navigation::PrepareFields(NavMesh& mesh, float dt) {
    NavMesh::Impl& m = mesh.impl();
    // Fields nobody has followed for a while are dropped (a car's field, once its crowd has left).
    for (auto& f : m.fields) f->unusedSeconds += dt;
    std::erase_if(m.fields,
                  [](const std::unique_ptr<FlowField>& f) { return f->unusedSeconds > kFieldKeptSeconds; });
    if (m.grid.empty()) return;
    for (NavAgent* a : m.members) {
        a->field_ = a->around_ ? m.FieldOf(*a->around_) : -1;
        if (a->field_ >= 0) m.fields[a->field_]->unusedSeconds = 0;
    }
    for (auto& f : m.fields)
        if (f->unusedSeconds == 0) f->Refresh(m.grid, f->goal->position());  // a goal followed is alive
    // Members change lists as they change modes: the decisions first, then the moves.
    std::vector<NavAgent*>& moving = m.stepping;
    moving.clear();
    for (NavAgent* a : m.members) {
        // A field is worked out as far as its followers stand (their steps read no further).
        if (a->onField_) {
            const int cell = m.grid.CellAt(a->fieldPos_.x, a->fieldPos_.z);
            if (a->field_ >= 0) m.fields[a->field_]->Settle(m.grid, cell);
            if (a->field_ < 0 || !m.fields[a->field_]->Leads(cell)) moving.push_back(a);
        } else if (a->field_ >= 0) {
            a->fieldCooldown_ -= dt;
            if (a->fieldCooldown_ > 0) continue;
            const dtCrowdAgent* ag = m.crowd->getAgent(a->crowdIndex_);
            const int cell = m.grid.CellAt(ag->npos[0], ag->npos[2]);
            FlowField& field = *m.fields[a->field_];
            field.Settle(m.grid, cell);
            if (field.Leads(cell)) moving.push_back(a);
        }
    }
    for (NavAgent* a : moving) {
        if (a->onField_) a->ToCrowd();
        else a->ToField();
    }
    // A crowd that grew for agents who have since left it for the fields (a crowd created at once
    // joins it before its first orders) gives the room back: its preallocated agents are the
    // largest part of it.
    if (m.crowdCapacity > NavMesh::Impl::kFirstCrowd) {
        int inCrowd = 0;
        for (const NavAgent* a : m.byIndex) inCrowd += a != nullptr;
        int capacity = m.crowdCapacity;
        while (capacity > NavMesh::Impl::kFirstCrowd && inCrowd <= capacity / 4) capacity /= 2;
        if (capacity != m.crowdCapacity) NavAgent::ResizeCrowd(mesh, capacity);
    }
}

void Navigation::StepFollowers(NavMesh& mesh, float dt) {
    NavMesh::Impl& m = mesh.impl();
    // The snapshot every follower's step reads: where each agent on the mesh stands now.
    std::vector<FlowNeighbour>& all = m.snapshot;
    std::vector<FlowFollower>& steps = m.steps;
    std::vector<NavAgent*>& who = m.stepping;
    all.clear();
    steps.clear();
    who.clear();
    float widest = 0;
    for (NavAgent* a : m.members) {
        FlowNeighbour n;
        if (a->onField_) {
            n.position = a->fieldPos_;
            n.velocity = a->fieldVel_;
            n.radius = a->fieldRadius_;
            n.goal = a->field_;
            n.arrived = a->hasDestination_ && a->arrived_;
            FlowFollower f;
            f.spot = a->requested_;
            f.speed = a->fieldSpeed_;
            f.acceleration = a->fieldAcceleration_;
            f.radius = a->fieldRadius_;
            f.stoppingDistance = a->stoppingDistance;
            f.goal = a->field_;
            f.self = static_cast<int>(all.size());
            f.walking = a->hasDestination_ && !a->stopped_ && !a->arrived_;
            f.position = a->fieldPos_;
            f.velocity = a->fieldVel_;
            f.remaining = a->remainingDistance_;
            f.bestRemaining = a->bestRemaining_;
            f.stalled = a->stalled_;
            f.arrived = a->arrived_;
            steps.push_back(f);
            who.push_back(a);
        } else {
            const dtCrowdAgent* ag = m.crowd->getAgent(a->crowdIndex_);
            n.position = {ag->npos[0], ag->npos[1], ag->npos[2]};
            n.velocity = {ag->vel[0], 0, ag->vel[2]};
            n.radius = ag->params.radius;
        }
        widest = std::max(widest, n.radius);
        all.push_back(n);
    }
    if (steps.empty()) return;
    m.near.Build(all, mesh.boundsMin(), mesh.boundsMax(), 2 * widest);
    // Each follower's step reads the snapshot and writes only its own state: chunks of them run
    // at once on the world's worker threads, and end the same as one after another.
    world_.jobs.ParallelFor(steps.size(), kFollowersPerChunk,
                            [&](std::size_t begin, std::size_t end, std::size_t) {
                                for (std::size_t i = begin; i < end; ++i)
                                    StepFollower(steps[i], m.grid, m.fields, all, m.near, dt);
                            });
    for (std::size_t i = 0; i < steps.size(); ++i) {
        NavAgent& a = *who[i];
        const FlowFollower& f = steps[i];
        a.fieldPos_ = f.position;
        a.fieldVel_ = f.velocity;
        if (a.hasDestination_) a.remainingDistance_ = f.remaining;
        a.bestRemaining_ = f.bestRemaining;
        a.stalled_ = f.stalled;
        a.arrived_ = f.arrived;
    }
}

}  // namespace platform
