/*
 * Puts an agent on a navigation mesh and moves it between two ways of walking there: as a Detour
 * crowd agent, known by crowdIndex_, or as a follower on a flow field, known by onField_ with its
 * own position and velocity. Attach picks one of them, ToField and ToCrowd switch over with
 * position and velocity carried along, and Detach ends both. Orders such as SetDestination,
 * SetStopped and SetVelocity act on whichever is current. The destination outlives a Detach, so
 * one given off the mesh is taken up at the next Attach.
 */
#include "platform/nav/NavAgent.h"

#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavMeshImpl.h"
#include "platform/nav/Navigation.h"

namespace platform {

PLATFORM_COMPONENT(NavAgent) {
    type.Field("speed", &NavAgent::speed)
        .Field("angularSpeed", &NavAgent::angularSpeed)
        .Field("acceleration", &NavAgent::acceleration)
        .Field("stoppingDistance", &NavAgent::stoppingDistance)
        .Field("radius", &NavAgent::radius)
        .Field("height", &NavAgent::height)
        .Field("baseOffset", &NavAgent::baseOffset)
        .Field("updateRotation", &NavAgent::updateRotation)
        .Field("avoidance", &NavAgent::avoidance)
        .Field("neighbourRange", &NavAgent::neighbourRange)
        .Field("pathOptimizationRange", &NavAgent::pathOptimizationRange)
        .Field("optimizeTopology", &NavAgent::optimizeTopology)
        .Field("separationWeight", &NavAgent::separationWeight);
}

namespace {
const float kZero[3] = {0, 0, 0};
// A follower that leaves the field walks in the crowd at least this long (no switching to and fro
// at the edge of where the field leads).
constexpr float kBackToFieldSeconds = 0.5f;

// Doubles as the test for being in the crowd: a follower on the field or an agent off the mesh has
// index -1 and gets null, so callers need no check of their own.
dtCrowdAgent* AgentOf(const Ref<NavMesh>& mesh, int index) {
    if (index < 0 || !mesh || !mesh->impl().crowd) return nullptr;
    return mesh->impl().crowd->getEditableAgent(index);
}
}  // namespace

NavAgent::NavAgent() = default;
NavAgent::~NavAgent() = default;

namespace {
// The fields checked against their range, one bit each in `NavAgent::reported_`.
enum : unsigned {
    kRadius = 1,
    kHeight = 2,
    kAcceleration = 4,
    kSpeed = 8,
    kNeighbourRange = 16,
    kOptimization = 32,
    kSeparation = 64
};
}  // namespace

float NavAgent::AtLeast(unsigned bit, const char* field, float value, float low, const char* instead) const {
    if (value >= low) return value;  // also false for a field that is not a number
    // The bit remembers that this field was reported, so a value that stays out of range is logged
    // once and not at each call of Params.
    if (!(reported_ & bit))
        ReportOutOfRange(*this, field, fmt::format("is {}, below {}; {}", value, low, instead));
    reported_ |= bit;
    return low;
}

// Turns the fields into Detour's parameters, with bad values replaced but the fields themselves
// left as they are. Both ranges are given in radii and multiply the corrected radius, so it has to
// be worked out first: radius -1 becomes 0.01, and a neighbourRange of 12 then gives 0.12 m.
dtCrowdAgentParams NavAgent::Params() const {
    dtCrowdAgentParams p{};
    p.radius = AtLeast(kRadius, "radius", radius, 0.01f, "the agent is 1 cm wide");
    p.height = AtLeast(kHeight, "height", height, 0.01f, "the agent is 1 cm tall");
    p.maxAcceleration =
        AtLeast(kAcceleration, "acceleration", acceleration, 0.0f, "the agent keeps its speed");
    p.maxSpeed = AtLeast(kSpeed, "speed", speed, 0.0f, "the agent stands");
    p.collisionQueryRange = p.radius * AtLeast(kNeighbourRange, "neighbourRange", neighbourRange, 1.0f,
                                               "neighbours are looked for within 1 radius");
    p.pathOptimizationRange = p.radius * AtLeast(kOptimization, "pathOptimizationRange",
                                                 pathOptimizationRange, 0.0f, "the path is not straightened");
    p.separationWeight = AtLeast(kSeparation, "separationWeight", separationWeight, 0.0f,
                                 "it does not step away from neighbours");
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION;
    if (p.pathOptimizationRange > 0) p.updateFlags |= DT_CROWD_OPTIMIZE_VIS;
    if (optimizeTopology) p.updateFlags |= DT_CROWD_OPTIMIZE_TOPO;
    if (avoidance != AvoidanceQuality::None) {
        p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        // Detour's avoidance types are indices from 0, while None takes no type at all, so an
        // avoidance value of 1 selects type 0 and 4 selects type 3.
        p.obstacleAvoidanceType = static_cast<unsigned char>(static_cast<int>(avoidance) - 1);
    }
    return p;
}

void NavAgent::Attach(NavMesh& mesh) {
    NavMesh::Impl& m = mesh.impl();
    if (!m.crowd) return;
    dtPolyRef ref = 0;
    Vector3 p;
    // The transform sits baseOffset above the mesh, so the offset comes off before the lookup and
    // Warp adds it back when it places the transform.
    if (!m.Nearest(transform().position() - Vector3(0, baseOffset, 0), ref, p)) return;
    // A follower standing where the grid is walkable starts on the field (the navigation step
    // sends it to the crowd when the field cannot lead it from there).
    if (around_ && m.grid.WalkableAt(p.x, p.z)) {
        mesh_.Reset(&mesh);
        onField_ = true;
        fieldPos_ = p;
        fieldVel_ = Vector3(0);
        fieldCooldown_ = 0;
        if (hasDestination_ && !arrived_) {
            // The destination given while it was off the mesh.
            requested_ = destination_;
            bestRemaining_ = 1e30f;
            stalled_ = 0;
        }
    } else if (!JoinCrowd(mesh, p, Vector3(0))) {
        return;
    }
    // Remembers the settings now in force, so that ApplySettings acts only on a later change.
    applied_ = Current();
    const dtCrowdAgentParams params = Params();
    fieldSpeed_ = params.maxSpeed;
    fieldAcceleration_ = params.maxAcceleration;
    fieldRadius_ = params.radius;
    placed_ = false;
    // Membership is added here and not in JoinCrowd, because JoinCrowd also runs when a follower
    // moves from the field to the crowd and is a member already.
    m.members.push_back(this);
    placedVersion_ = transform().version();
}

// Replaces the crowd by one of another capacity. Indices may change on the way, so each agent's
// crowdIndex_ and the byIndex table are written again together. Pointers to crowd agents taken
// before the call must not be used after it.
bool NavAgent::ResizeCrowd(NavMesh& mesh, int capacity) {
    NavMesh::Impl& m = mesh.impl();
    // Everyone in the old crowd is taken over, each where it stands, going where it went.
    struct Was {
        NavAgent* who;
        dtCrowdAgentParams params;
        float pos[3], vel[3], targetPos[3];
        unsigned char targetState;
        dtPolyRef targetRef;
    };
    std::vector<Was> was;
    // The states are copied out first, since the old crowd is the only place that holds them and
    // MakeCrowd puts another in its stead.
    for (std::size_t i = 0; i < m.byIndex.size(); ++i)
        if (NavAgent* a = m.byIndex[i]) {
            const dtCrowdAgent& ag = *m.crowd->getAgent(static_cast<int>(i));
            Was w{a, ag.params, {}, {}, {}, ag.targetState, ag.targetRef};
            dtVcopy(w.pos, ag.npos);
            dtVcopy(w.vel, ag.vel);
            dtVcopy(w.targetPos, ag.targetPos);
            was.push_back(w);
        }
    // A capacity too small for those present is refused before anything is touched.
    if (capacity < static_cast<int>(was.size()) || !m.MakeCrowd(capacity)) return false;
    m.byIndex.assign(std::min(m.byIndex.size(), static_cast<std::size_t>(capacity)), nullptr);
    for (const Was& w : was) {
        const int k = m.crowd->addAgent(w.pos, &w.params);
        w.who->crowdIndex_ = k;
        if (k < 0) continue;  // cannot happen: the new crowd holds them all
        if (m.byIndex.size() <= static_cast<std::size_t>(k)) m.byIndex.resize(k + 1, nullptr);
        m.byIndex[k] = w.who;
        dtCrowdAgent* ag = m.crowd->getEditableAgent(k);
        // addAgent starts an agent at rest without a target, so the velocity and then the target
        // are put back by hand.
        dtVcopy(ag->vel, w.vel);
        dtVcopy(ag->nvel, w.vel);
        // For a velocity target Detour keeps the velocity itself in targetPos, so a stopped agent
        // gets its zero velocity again and stays stopped.
        if (w.targetState == DT_CROWDAGENT_TARGET_VELOCITY) m.crowd->requestMoveVelocity(k, w.targetPos);
        else if (w.targetState != DT_CROWDAGENT_TARGET_NONE && w.targetState != DT_CROWDAGENT_TARGET_FAILED &&
                 w.targetRef)
            m.crowd->requestMoveTarget(k, w.targetRef, w.targetPos);
    }
    return true;
}

bool NavAgent::JoinCrowd(NavMesh& mesh, const Vector3& at, const Vector3& vel) {
    NavMesh::Impl& m = mesh.impl();
    const dtCrowdAgentParams params = Params();
    int index = m.crowd->addAgent(&at.x, &params);
    // A full crowd doubles up to maxAgents before the agent is turned away: with a maximum of 100,
    // a capacity of 32 grows to 64 and then to 100.
    if (index < 0 && m.crowdCapacity < m.maxAgents &&
        ResizeCrowd(mesh, std::min(m.maxAgents, std::max(1, m.crowdCapacity) * 2)))
        index = m.crowd->addAgent(&at.x, &params);
    if (index < 0) {
        Log::Warning("{}: the navigation crowd is full ({} agents); raise the mesh's maxAgents", DebugName(),
                     m.crowd->getAgentCount());
        return false;
    }
    mesh_.Reset(&mesh);
    crowdIndex_ = index;
    onField_ = false;
    if (m.byIndex.size() <= static_cast<std::size_t>(index)) m.byIndex.resize(index + 1, nullptr);
    m.byIndex[index] = this;
    if (dtCrowdAgent* ag = m.crowd->getEditableAgent(index)) {
        dtVcopy(ag->vel, &vel.x);
        dtVcopy(ag->nvel, &vel.x);
    }
    // Must come after crowdIndex_ and mesh_ are set, as RequestTarget finds the agent through
    // them. For a stopped agent it only records the target, and the zero velocity below holds it
    // still.
    if (hasDestination_ && !arrived_) RequestTarget();
    if (stopped_) m.crowd->requestMoveVelocity(index, kZero);
    return true;
}

// Gives up the crowd slot but keeps mesh_ and the membership, which ToField relies on. The byIndex
// entry is cleared too, or ResizeCrowd would carry over an agent that has left.
void NavAgent::LeaveCrowd() {
    if (crowdIndex_ >= 0 && mesh_) {
        NavMesh::Impl& m = mesh_->impl();
        if (m.crowd) m.crowd->removeAgent(crowdIndex_);
        if (static_cast<std::size_t>(crowdIndex_) < m.byIndex.size()) m.byIndex[crowdIndex_] = nullptr;
    }
    crowdIndex_ = -1;
}

void NavAgent::Detach() {
    // Comes first because it reaches the crowd through mesh_, which is reset below.
    LeaveCrowd();
    if (mesh_) std::erase(mesh_->impl().members, this);
    onField_ = false;
    field_ = -1;
    mesh_.Reset();
    hasRequestedOnMesh_ = false;
}

void NavAgent::ToField() {
    const dtCrowdAgent* ag = AgentOf(mesh_, crowdIndex_);
    if (!ag) return;
    // Read before LeaveCrowd, which hands the slot behind `ag` back to the crowd.
    fieldPos_ = {ag->npos[0], ag->npos[1], ag->npos[2]};
    fieldVel_ = {ag->vel[0], ag->vel[1], ag->vel[2]};
    LeaveCrowd();
    onField_ = true;
    bestRemaining_ = 1e30f;
    stalled_ = 0;
}

void NavAgent::ToCrowd() {
    if (!onField_ || !mesh_) return;
    fieldCooldown_ = kBackToFieldSeconds;
    if (!JoinCrowd(*mesh_, fieldPos_, fieldVel_)) Detach();  // no room: it waits to get on again
}

// Sends the crowd agent to the mesh point nearest destination_. When there is none, it returns
// before changing anything, so the earlier request stands.
void NavAgent::RequestTarget() {
    dtCrowdAgent* ag = AgentOf(mesh_, crowdIndex_);
    if (!ag) return;
    NavMesh::Impl& m = mesh_->impl();
    dtPolyRef ref = 0;
    Vector3 p;
    if (!m.Nearest(destination_, ref, p)) return;
    requested_ = destination_;
    requestedOnMesh_ = p;
    hasRequestedOnMesh_ = true;
    arrived_ = false;
    bestRemaining_ = 1e30f;
    stalled_ = 0;
    // While stopped the target is only noted; SetStopped(false) calls this method again to send
    // it.
    if (!stopped_) m.crowd->requestMoveTarget(crowdIndex_, ref, &p.x);
}

bool NavAgent::SetDestination(const Vector3& target) {
    around_.Reset();
    return Destine(target);
}

bool NavAgent::SetDestination(const Vector3& target, Transform& around) {
    around_.Reset(&around);
    return Destine(target);
}

// Distance is measured from the last target acted on, not the last one given, so small moves add
// up: with a retargetDistance of 0.5, a goal moving 0.2 per call is followed at the third call,
// 0.6 away. The result is false off the mesh, though the destination is kept.
bool NavAgent::Destine(const Vector3& target) {
    // A crowd chasing its leader re-targets every frame: small moves keep the current path, and
    // an agent standing at its goal stays there.
    const bool moved =
        !hasDestination_ || math::Distance(target, requested_) > (mesh_ ? mesh_->retargetDistance : 0.0f);
    destination_ = target;
    hasDestination_ = true;
    if (onField_) {
        if (moved) {
            requested_ = target;
            arrived_ = false;
            bestRemaining_ = 1e30f;
            stalled_ = 0;
        }
        return true;
    }
    dtCrowdAgent* ag = AgentOf(mesh_, crowdIndex_);
    if (!ag) return false;
    // An agent whose path failed or was dropped asks again even for an unmoved target; one that
    // has arrived does not.
    const bool idle = !arrived_ && (ag->targetState == DT_CROWDAGENT_TARGET_NONE ||
                                    ag->targetState == DT_CROWDAGENT_TARGET_FAILED);
    if (moved || idle) RequestTarget();
    return true;
}

void NavAgent::SetStopped(bool stopped) {
    if (stopped_ == stopped) return;
    stopped_ = stopped;
    if (onField_) {
        bestRemaining_ = 1e30f;
        stalled_ = 0;
        return;
    }
    if (!AgentOf(mesh_, crowdIndex_)) return;
    // Stopping replaces the crowd's move target by a zero velocity, so going on needs a new
    // request, or a reset when there is nowhere to go.
    if (stopped) mesh_->impl().crowd->requestMoveVelocity(crowdIndex_, kZero);
    else if (hasDestination_ && !arrived_) RequestTarget();
    else mesh_->impl().crowd->resetMoveTarget(crowdIndex_);
}

void NavAgent::ResetPath() {
    // With this false, the next destination counts as moved however near it is to the last one.
    hasDestination_ = false;
    arrived_ = false;
    remainingDistance_ = 0;
    if (AgentOf(mesh_, crowdIndex_)) mesh_->impl().crowd->resetMoveTarget(crowdIndex_);
}

// The point is looked up before Detach, so a failed warp leaves the agent where it was. The
// transform must be set before Attach, which takes its starting point from there.
bool NavAgent::Warp(const Vector3& position) {
    NavMesh* mesh = mesh_.Get();
    if (!mesh) mesh = world().Module<Navigation>().MeshAt(position);
    if (!mesh || !mesh->isBuilt()) return false;
    dtPolyRef ref = 0;
    Vector3 p;
    if (!mesh->impl().Nearest(position - Vector3(0, baseOffset, 0), ref, p)) return false;
    Detach();
    transform().SetPosition(p + Vector3(0, baseOffset, 0));
    if (isActiveAndEnabled()) Attach(*mesh);
    return isOnNavMesh();
}

Vector3 NavAgent::velocity() const {
    if (onField_) return fieldVel_;
    const dtCrowdAgent* ag = AgentOf(mesh_, crowdIndex_);
    return ag ? Vector3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vector3(0);
}

void NavAgent::SetVelocity(const Vector3& v) {
    if (onField_) fieldVel_ = v;
    else if (dtCrowdAgent* ag = AgentOf(mesh_, crowdIndex_)) {
        // Both are set because Detour steers vel toward nvel at limited acceleration.
        dtVcopy(ag->vel, &v.x);
        dtVcopy(ag->nvel, &v.x);
    }
}

// A follower on the field has no path of its own, so this is false for it.
bool NavAgent::pathPending() const {
    const dtCrowdAgent* ag = AgentOf(mesh_, crowdIndex_);
    return ag && PathSearching(*ag);
}

void NavAgent::ApplySettings() {
    const Settings now = Current();
    // Off the mesh applied_ is left alone, as Attach reads the settings afresh.
    if (now == applied_ || !isOnNavMesh()) return;
    applied_ = now;
    const dtCrowdAgentParams params = Params();
    fieldSpeed_ = params.maxSpeed;
    fieldAcceleration_ = params.maxAcceleration;
    fieldRadius_ = params.radius;
    if (!onField_) mesh_->impl().crowd->updateAgentParameters(crowdIndex_, &params);
}

// The agent is registered even when no mesh lies at its position; it then stays unattached.
void NavAgent::OnEnabled() {
    Navigation& nav = world().Module<Navigation>();
    nav.AddAgent(*this);
    if (NavMesh* mesh = nav.MeshAt(transform().position())) Attach(*mesh);
}

void NavAgent::OnDisabled() {
    Detach();
    world().Module<Navigation>().RemoveAgent(*this);
}

void NavAgent::OnDestroyed() {
    // Does nothing harmful after OnDisabled: the index is -1 and mesh_ is empty by then.
    Detach();
    if (auto* nav = world().FindModule<Navigation>()) nav->RemoveAgent(*this);
}

}  // namespace platform
