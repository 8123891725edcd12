#pragma once
// The floor of a race frame: the same job the game does each frame, written straight on the bare
// libraries with nothing of the game's object model, so the frame can be judged against what the
// job itself costs. Two designs of the crowd, run side by side in the same run as the game:
//  - DetourCrowd: every follower an agent of its own crowd on the game's navigation mesh, with the
//    game's own agent settings, its target asked again when its spot by the leader moved 0.5 m;
//  - flow field: one field per team over a grid of the navigation mesh (a cell per 0.5 m, walkable
//    where the mesh is), refreshed when the leader enters another cell; followers walk down it
//    until they are near their spot, then straight at it, and step half out of any neighbour closer
//    than 0.5 m (found in a grid of 0.5 m cells).
// Both follow the game's two leaders (their positions are read from the game each frame, as an
// input), keep every standing stickman outside Bullet as a plain position and heading, pose it
// (a root and ten bone matrices), and sense once per physics step: every stickman's reach against
// rival torsos (attacks) and free goods (grabs) through a uniform grid. Bullet steps what the game
// has in it (BareBaseline.h's copy of the game world's bodies, taken when the floor is made).

#include "BareBaseline.h"

#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace bench {

using namespace platform;

struct FloorLeader {
    Vector3 position{0};
};

/// What both designs share: stickmen as plain arrays, posing, sensing and Bullet.
class FloorCommon {
public:
    static constexpr int kBones = 10;
    static constexpr float kReach = 0.6f;     // a stickman's sensing radius
    static constexpr float kTorso = 0.25f;    // torso radius
    static constexpr float kSpacing = 0.55f;  // spots by the leader, this far apart

    FloorCommon(World& w, int perTeam) : bullet_(w) {
        for (Collider* c : w.FindObjectsOfType<Collider>())
            if (c->isActiveAndEnabled() && c->sceneObject().tag == "unGrabbed")
                goods_.push_back(c->worldShape().center);
        (void)perTeam;
    }

    // Spots on a sunflower disc round the leader: i-th at radius spacing·√i, so neighbours keep
    // kSpacing apart however big the crowd.
    static Vector3 Spot(int i) {
        const float golden = 2.39996323f;
        const float r = 1.0f + kSpacing * std::sqrt(static_cast<float>(i)) * 0.95f;
        return {r * std::cos(golden * i), 0, r * std::sin(golden * i)};
    }

    [[gnu::noinline]] void Pose(const std::vector<Vector3>& at, const std::vector<Vector3>& vel) {
        pose_.resize(at.size() * (kBones + 1));
        static const Vector3 offsets[kBones] = {
            {0, 0.9f, 0},     {0, 1.4f, 0},    {0, 1.7f, 0},     {-0.2f, 1.3f, 0}, {0.2f, 1.3f, 0},
            {-0.3f, 1.0f, 0}, {0.3f, 1.0f, 0}, {-0.1f, 0.5f, 0}, {0.1f, 0.5f, 0},  {0, 0.1f, 0}};
        for (std::size_t i = 0; i < at.size(); ++i) {
            const float yaw = std::atan2(vel[i].x, vel[i].z);
            Matrix4 root = glm::translate(Matrix4(1), at[i]) * glm::rotate(Matrix4(1), yaw, Vector3(0, 1, 0));
            Matrix4* out = &pose_[i * (kBones + 1)];
            out[0] = root;
            for (int b = 0; b < kBones; ++b) out[b + 1] = root * glm::translate(Matrix4(1), offsets[b]);
        }
    }

    // Attacks: a stickman's reach against rival torsos; grabs: against free goods.
    [[gnu::noinline]] int Sense(const std::vector<Vector3>& at, const std::vector<std::uint8_t>& team) {
        cells_.assign(kGrid * kGrid, {});
        for (std::uint32_t i = 0; i < at.size(); ++i) cells_[Cell(at[i])].push_back(i);
        int pairs = 0;
        const float r2 = (kReach + kTorso) * (kReach + kTorso);
        for (std::uint32_t i = 0; i < at.size(); ++i) {
            const int cx = CellX(at[i].x), cz = CellX(at[i].z);
            for (int x = cx - 1; x <= cx + 1; ++x)
                for (int z = cz - 1; z <= cz + 1; ++z) {
                    if (x < 0 || z < 0 || x >= kGrid || z >= kGrid) continue;
                    for (std::uint32_t j : cells_[x * kGrid + z]) {
                        if (team[j] == team[i]) continue;
                        const float dx = at[i].x - at[j].x, dz = at[i].z - at[j].z;
                        pairs += dx * dx + dz * dz < r2;
                    }
                }
            for (const Vector3& g : goods_) {
                const float dx = at[i].x - g.x, dz = at[i].z - g.z;
                pairs += dx * dx + dz * dz < r2;
            }
        }
        return pairs;
    }

    double StepBullet(int steps) { return bullet_.Step(steps); }

    // Team mates standing closer than 0.4 m.
    static int Overlaps(const std::vector<Vector3>& at, const std::vector<std::uint8_t>& team) {
        int n = 0;
        for (std::size_t i = 0; i < at.size(); ++i)
            for (std::size_t j = i + 1; j < at.size(); ++j) {
                if (team[i] != team[j]) continue;
                const float dx = at[i].x - at[j].x, dz = at[i].z - at[j].z;
                n += dx * dx + dz * dz < 0.16f;
            }
        return n;
    }

private:
    static constexpr int kGrid = 128;  // 1 m cells round the origin, clamped at the edges
    static int CellX(float v) {
        return std::clamp(static_cast<int>(std::floor(v)) + kGrid / 2, 0, kGrid - 1);
    }
    static int Cell(const Vector3& p) { return CellX(p.x) * kGrid + CellX(p.z); }

    BareBullet bullet_;
    std::vector<Vector3> goods_;
    std::vector<Matrix4> pose_;
    std::vector<std::vector<std::uint32_t>> cells_;
};

/// Followers as DetourCrowd agents of a crowd of the floor's own.
class FloorDetour {
public:
    FloorDetour(NavMesh& mesh, int perTeam, const std::vector<Vector3>& leaders) : leaders_(leaders) {
        NavMesh::Impl& m = mesh.impl();
        crowd_ = dtAllocCrowd();
        const int count = 2 * perTeam;
        dtCrowdAgentParams params{};
        bool found = false;
        // The game's own follower settings: those of any of its followers (on a flow field).
        for (const NavAgent* a : m.members)
            if (a->isOnFlowField()) {
                params = a->Params();
                found = true;
                break;
            }
        if (!found) {
            params.radius = 0.3f;
            params.height = 2;
            params.maxAcceleration = 8;
            params.maxSpeed = 3.5f;
            params.collisionQueryRange = 0.9f;
            params.separationWeight = 2;
            params.updateFlags =
                DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OBSTACLE_AVOIDANCE;
        }
        crowd_->init(count, std::max(params.radius, 0.01f), m.nav);
        for (int level = 0; level < 4; ++level)
            crowd_->setObstacleAvoidanceParams(level, m.crowd->getObstacleAvoidanceParams(level));
        filter_ = crowd_->getFilter(0);
        query_ = crowd_->getNavMeshQuery();
        const float ext[3] = {2, 4, 2};
        for (int i = 0; i < count; ++i) {
            const int t = i % 2;
            const Vector3 start = leaders_[t] + FloorCommon::Spot(i / 2) + Vector3(0, 0, t ? 2.0f : -2.0f);
            float p[3];
            dtPolyRef ref = 0;
            query_->findNearestPoly(&start.x, ext, filter_, &ref, p);
            if (!ref || crowd_->addAgent(p, &params) < 0) continue;
            team_.push_back(static_cast<std::uint8_t>(t));
            slot_.push_back(i / 2);
            asked_.push_back(Vector3(std::numeric_limits<float>::max()));
        }
        at_.resize(team_.size());
        vel_.resize(team_.size());
    }
    ~FloorDetour() { dtFreeCrowd(crowd_); }

    [[gnu::noinline]] void Update(float dt) {
        const float ext[3] = {1, 2, 1};
        for (int i = 0; i < static_cast<int>(team_.size()); ++i) {
            const Vector3 spot = leaders_[team_[i]] + FloorCommon::Spot(slot_[i]);
            const float dx = spot.x - asked_[i].x, dz = spot.z - asked_[i].z;
            if (dx * dx + dz * dz < 0.25f) continue;
            float p[3];
            dtPolyRef ref = 0;
            query_->findNearestPoly(&spot.x, ext, filter_, &ref, p);
            if (ref) crowd_->requestMoveTarget(i, ref, p);
            asked_[i] = spot;
        }
        crowd_->update(dt, nullptr);
        for (int i = 0; i < static_cast<int>(team_.size()); ++i) {
            const dtCrowdAgent* ag = crowd_->getAgent(i);
            at_[i] = {ag->npos[0], ag->npos[1], ag->npos[2]};
            vel_[i] = {ag->vel[0], ag->vel[1], ag->vel[2]};
        }
    }

    const std::vector<Vector3>& positions() const { return at_; }
    const std::vector<Vector3>& velocities() const { return vel_; }
    const std::vector<std::uint8_t>& teams() const { return team_; }

private:
    const std::vector<Vector3>& leaders_;
    dtCrowd* crowd_ = nullptr;
    const dtQueryFilter* filter_ = nullptr;
    const dtNavMeshQuery* query_ = nullptr;
    std::vector<std::uint8_t> team_;
    std::vector<int> slot_;
    std::vector<Vector3> asked_, at_, vel_;
};

/// Followers on one flow field per team over a grid of the navigation mesh.
class FloorFlow {
public:
    static constexpr float kCell = 0.5f;
    static constexpr float kSpeed = 3.5f;

    FloorFlow(NavMesh& mesh, int perTeam, const std::vector<Vector3>& leaders) : leaders_(leaders) {
        NavMesh::Impl& m = mesh.impl();
        ox_ = m.bmin[0];
        oz_ = m.bmin[2];
        nx_ = std::max(1, static_cast<int>(std::ceil((m.bmax[0] - m.bmin[0]) / kCell)));
        nz_ = std::max(1, static_cast<int>(std::ceil((m.bmax[2] - m.bmin[2]) / kCell)));
        walkable_.assign(static_cast<std::size_t>(nx_ * nz_), 0);
        height_.assign(walkable_.size(), 0);
        const float ext[3] = {kCell * 0.5f, 4, kCell * 0.5f};
        for (int x = 0; x < nx_; ++x)
            for (int z = 0; z < nz_; ++z) {
                const float c[3] = {ox_ + (x + 0.5f) * kCell, (m.bmin[1] + m.bmax[1]) * 0.5f,
                                    oz_ + (z + 0.5f) * kCell};
                const float big[3] = {ext[0], (m.bmax[1] - m.bmin[1]) * 0.5f + 1, ext[2]};
                dtPolyRef ref = 0;
                float p[3];
                m.query->findNearestPoly(c, big, &m.filter, &ref, p);
                if (ref && std::fabs(p[0] - c[0]) < 1e-3f && std::fabs(p[2] - c[2]) < 1e-3f) {
                    walkable_[x * nz_ + z] = 1;
                    height_[x * nz_ + z] = p[1];
                }
            }
        for (int t = 0; t < 2; ++t) {
            field_[t].assign(walkable_.size(), kFar);
            goalCell_[t] = -1;
        }
        std::mt19937 rng(7);
        for (int i = 0; i < 2 * perTeam; ++i) {
            const int t = i % 2;
            Vector3 p = leaders_[t] + FloorCommon::Spot(i / 2) + Vector3(0, 0, t ? 2.0f : -2.0f);
            p = Walkable(p) ? p : leaders_[t];
            at_.push_back(p);
            vel_.push_back(Vector3(0));
            team_.push_back(static_cast<std::uint8_t>(t));
            slot_.push_back(i / 2);
        }
        (void)rng;
    }

    [[gnu::noinline]] void Update(float dt) {
        for (int t = 0; t < 2; ++t) Refresh(t);
        // Team mates by 0.5 m cells, for separation.
        cellStart_.assign(walkable_.size() + 1, 0);
        for (const Vector3& p : at_) ++cellStart_[CellOf(p) + 1];
        for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
        order_.resize(at_.size());
        fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
        for (std::uint32_t i = 0; i < at_.size(); ++i) order_[fill_[CellOf(at_[i])]++] = i;

        for (std::size_t i = 0; i < at_.size(); ++i) {
            const int t = team_[i];
            const Vector3 spot = leaders_[t] + FloorCommon::Spot(slot_[i]);
            Vector3 to = spot - at_[i];
            to.y = 0;
            const float d2 = to.x * to.x + to.z * to.z;
            Vector3 want(0);
            if (d2 < 9.0f) {
                // Near the spot: straight at it, slowing on the last metre.
                const float d = std::sqrt(d2);
                if (d > 0.05f) want = to * (kSpeed * std::min(1.0f, d) / d);
            } else {
                want = Down(t, CellOf(at_[i])) * kSpeed;
            }
            // Separation from neighbours within 0.5 m.
            const int cx = static_cast<int>((at_[i].x - ox_) / kCell),
                      cz = static_cast<int>((at_[i].z - oz_) / kCell);
            Vector3 push(0);
            for (int x = std::max(0, cx - 1); x <= std::min(nx_ - 1, cx + 1); ++x)
                for (int z = std::max(0, cz - 1); z <= std::min(nz_ - 1, cz + 1); ++z) {
                    const int c = x * nz_ + z;
                    for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                        const std::uint32_t j = order_[k];
                        if (j == i) continue;
                        const float dx = at_[i].x - at_[j].x, dz = at_[i].z - at_[j].z, q = dx * dx + dz * dz;
                        if (q >= 0.25f || q < 1e-8f) continue;
                        const float d = std::sqrt(q);
                        push += Vector3(dx, 0, dz) * ((0.5f - d) / d);
                    }
                }
            // Accelerate toward the wanted velocity (8 m/s²), step half out of each neighbour it
            // stands inside, and move where the grid is walkable.
            Vector3 dv = want - vel_[i];
            const float dvl = std::sqrt(dv.x * dv.x + dv.z * dv.z), most = 8.0f * dt;
            if (dvl > most) dv *= most / dvl;
            vel_[i] += dv;
            const float sp = std::sqrt(vel_[i].x * vel_[i].x + vel_[i].z * vel_[i].z);
            if (sp > kSpeed) vel_[i] *= kSpeed / sp;
            Vector3 next = at_[i] + vel_[i] * dt + push * 0.5f;
            // Against a wall it slides along it (one axis at a time) rather than stop.
            if (!Walkable(next)) {
                const Vector3 alongX(next.x, next.y, at_[i].z), alongZ(at_[i].x, next.y, next.z);
                if (Walkable(alongX)) {
                    next = alongX;
                    vel_[i].z = 0;
                } else if (Walkable(alongZ)) {
                    next = alongZ;
                    vel_[i].x = 0;
                } else {
                    next = at_[i];
                    vel_[i] = Vector3(0);
                }
            }
            next.y = height_[CellOf(next)];
            at_[i] = next;
        }
    }

    const std::vector<Vector3>& positions() const { return at_; }
    const std::vector<Vector3>& velocities() const { return vel_; }
    const std::vector<std::uint8_t>& teams() const { return team_; }
    int refreshes() const { return refreshes_; }

private:
    static constexpr std::uint16_t kFar = std::numeric_limits<std::uint16_t>::max();

    int CellOf(const Vector3& p) const {
        const int x = std::clamp(static_cast<int>((p.x - ox_) / kCell), 0, nx_ - 1);
        const int z = std::clamp(static_cast<int>((p.z - oz_) / kCell), 0, nz_ - 1);
        return x * nz_ + z;
    }
    bool Walkable(const Vector3& p) const {
        if (p.x < ox_ || p.z < oz_ || p.x >= ox_ + nx_ * kCell || p.z >= oz_ + nz_ * kCell) return false;
        return walkable_[CellOf(p)];
    }

    // Distances (10 a side, 14 a diagonal) from the leader's cell over walkable cells.
    void Refresh(int t) {
        const int goal = CellOf(leaders_[t]);
        if (goal == goalCell_[t]) return;
        goalCell_[t] = goal;
        ++refreshes_;
        std::vector<std::uint16_t>& f = field_[t];
        std::fill(f.begin(), f.end(), kFar);
        // Two-queue Dijkstra on small integer costs: a bucket queue.
        buckets_.assign(16, {});
        f[goal] = 0;
        buckets_[0].push_back(goal);
        std::size_t at = 0, empty = 0;
        while (empty < buckets_.size()) {
            std::vector<int>& b = buckets_[at % buckets_.size()];
            if (b.empty()) {
                ++empty;
                ++at;
                continue;
            }
            empty = 0;
            const int c = b.back();
            b.pop_back();
            const int x = c / nz_, z = c % nz_;
            if (f[c] != at) continue;  // a stale entry
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz) {
                    if (!dx && !dz) continue;
                    const int X = x + dx, Z = z + dz;
                    if (X < 0 || Z < 0 || X >= nx_ || Z >= nz_) continue;
                    const int n = X * nz_ + Z;
                    if (!walkable_[n]) continue;
                    if (dx && dz && (!walkable_[X * nz_ + z] || !walkable_[x * nz_ + Z])) continue;
                    const std::size_t cost = at + (dx && dz ? 14 : 10);
                    if (cost >= kFar || cost >= f[n]) continue;
                    f[n] = static_cast<std::uint16_t>(cost);
                    buckets_[cost % buckets_.size()].push_back(n);
                }
        }
    }

    // The way down the team's field from a cell (nothing where the field cannot lead).
    Vector3 Down(int t, int c) const {
        const std::vector<std::uint16_t>& f = field_[t];
        const int x = c / nz_, z = c % nz_;
        int best = c;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                const int X = x + dx, Z = z + dz;
                if (X < 0 || Z < 0 || X >= nx_ || Z >= nz_) continue;
                if (f[X * nz_ + Z] < f[best]) best = X * nz_ + Z;
            }
        if (best == c) return Vector3(0);
        const Vector3 d(static_cast<float>(best / nz_ - x), 0, static_cast<float>(best % nz_ - z));
        return d / std::sqrt(d.x * d.x + d.z * d.z);
    }

    const std::vector<Vector3>& leaders_;
    float ox_ = 0, oz_ = 0;
    int nx_ = 1, nz_ = 1;
    std::vector<std::uint8_t> walkable_;
    std::vector<float> height_;
    std::vector<std::uint16_t> field_[2];
    int goalCell_[2] = {-1, -1};
    int refreshes_ = 0;
    std::vector<std::vector<int>> buckets_;
    std::vector<std::uint32_t> cellStart_, fill_, order_;
    std::vector<Vector3> at_, vel_;
    std::vector<std::uint8_t> team_;
    std::vector<int> slot_;
};

/// Both designs stepped frame by frame beside the game, each timed alone.
class Floors {
public:
    Floors(World& w, NavMesh& mesh, int perTeam, const Vector3& leader0, const Vector3& leader1)
        : leaders_{leader0, leader1},
          common_(w, perTeam),
          detour_(mesh, perTeam, leaders_),
          flow_(mesh, perTeam, leaders_) {}

    struct FrameMs {
        double detour = 0, flow = 0;
    };

    /// One frame of 1/60 s for each design; `leader0/1` are where the game's leaders are now.
    FrameMs Frame(const Vector3& leader0, const Vector3& leader1) {
        leaders_[0] = leader0;
        leaders_[1] = leader1;
        accumulator_ += 1.0 / 60;
        int steps = 0;
        while (accumulator_ >= 0.02 - 1e-9) {
            accumulator_ -= 0.02;
            ++steps;
        }
        // Bullet's part is the same for both designs: timed once, given to both.
        const double bullet = steps ? common_.StepBullet(steps) : 0;
        FrameMs f;
        double t0 = BareNowMs();
        detour_.Update(1.0f / 60);
        common_.Pose(detour_.positions(), detour_.velocities());
        for (int s = 0; s < steps; ++s) sensed_ = common_.Sense(detour_.positions(), detour_.teams());
        f.detour = BareNowMs() - t0 + bullet;
        t0 = BareNowMs();
        flow_.Update(1.0f / 60);
        common_.Pose(flow_.positions(), flow_.velocities());
        for (int s = 0; s < steps; ++s) sensed_ = common_.Sense(flow_.positions(), flow_.teams());
        f.flow = BareNowMs() - t0 + bullet;
        return f;
    }

    int detourOverlaps() const { return FloorCommon::Overlaps(detour_.positions(), detour_.teams()); }
    int flowOverlaps() const { return FloorCommon::Overlaps(flow_.positions(), flow_.teams()); }
    int sensed() const { return sensed_; }

private:
    std::vector<Vector3> leaders_;
    FloorCommon common_;
    FloorDetour detour_;
    FloorFlow flow_;
    double accumulator_ = 0;
    int sensed_ = 0;
};

}  // namespace bench
