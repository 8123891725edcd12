#include "platform/nav/FlowField.h"

#include <recastnavigation/DetourNavMeshQuery.h>

#include <bit>
#include <cmath>

namespace platform {

namespace {
// A cell counts as walkable when each of its corners lies over the mesh: a looked-up point this
// close to the corner (on the ground plan) is the corner itself, not the nearest edge of a polygon.
constexpr float kOnMesh = 1e-3f;
// Steps within a cell's corners, for the field and for the way down it.
constexpr int kSide = 10, kDiagonal = 14;
// A follower walks straight at its spot when its way along the field is at most this much longer
// than the straight line (the grid's eight directions make even a straight way up to 8 % longer).
constexpr float kStraightRatio = 1.09f;
constexpr float kStraightSlack = 1.5f;   // metres
constexpr float kArrived = 0.01f;        // metres: closer than this counts as there
constexpr float kStallSeconds = 0.5f;    // this long without getting closer to the spot: held back
constexpr float kPackedSeconds = 0.15f;  // ... or this long, touching team mates standing there
// Of the overlap with a neighbour, the share a follower steps out of in one step: half of it for
// a follower (the other steps out of the other half), all of it for a crowd agent (which does
// not see followers); a little under, so that a packed crowd settles instead of shaking.
constexpr float kResolve = 0.7f;
constexpr int kMostTouches = 32;  // neighbours touched that a step looks at, at most
}  // namespace

void FlowGrid::Build(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* bmin,
                     const float* bmax) {
    ox_ = bmin[0];
    oz_ = bmin[2];
    nx_ = std::max(1, static_cast<int>(std::ceil((bmax[0] - bmin[0]) / kCell)));
    nz_ = std::max(1, static_cast<int>(std::ceil((bmax[2] - bmin[2]) / kCell)));
    const int cx = nx_ + 1, cz = nz_ + 1;
    std::vector<std::uint8_t> onMesh(static_cast<std::size_t>(cx) * cz, 0);
    cornerHeight_.assign(onMesh.size(), 0);
    const float midY = (bmin[1] + bmax[1]) * 0.5f;
    const float ext[3] = {kCell * 0.25f, (bmax[1] - bmin[1]) * 0.5f + 1, kCell * 0.25f};
    for (int x = 0; x < cx; ++x)
        for (int z = 0; z < cz; ++z) {
            const float c[3] = {ox_ + x * kCell, midY, oz_ + z * kCell};
            dtPolyRef ref = 0;
            float p[3];
            query.findNearestPoly(c, ext, &filter, &ref, p);
            if (ref && std::fabs(p[0] - c[0]) < kOnMesh && std::fabs(p[2] - c[2]) < kOnMesh) {
                onMesh[x * cz + z] = 1;
                cornerHeight_[x * cz + z] = p[1];
            }
        }
    walkable_.assign(static_cast<std::size_t>(nx_) * nz_, 0);
    for (int x = 0; x < nx_; ++x)
        for (int z = 0; z < nz_; ++z)
            walkable_[x * nz_ + z] = onMesh[x * cz + z] && onMesh[(x + 1) * cz + z] &&
                                     onMesh[x * cz + z + 1] && onMesh[(x + 1) * cz + z + 1];
    // The steps out of each walkable cell, so that working a field out (each time its goal enters
    // another cell) and walking down it test one bit per neighbour.
    steps_.assign(walkable_.size(), 0);
    const auto open = [&](int x, int z) {
        return x >= 0 && z >= 0 && x < nx_ && z < nz_ && walkable_[x * nz_ + z];
    };
    for (int x = 0; x < nx_; ++x)
        for (int z = 0; z < nz_; ++z) {
            if (!walkable_[x * nz_ + z]) continue;
            std::uint8_t m = 0;
            for (int d = 0; d < 8; ++d) {
                const int X = x + kStepX[d], Z = z + kStepZ[d];
                if (!open(X, Z)) continue;
                if (Diagonal(d) && (!open(X, z) || !open(x, Z))) continue;
                m = static_cast<std::uint8_t>(m | (1u << d));
            }
            steps_[x * nz_ + z] = m;
        }
}

float FlowGrid::HeightAt(float x, float z) const {
    const float fx = std::clamp((x - ox_) / kCell, 0.0f, static_cast<float>(nx_) - 1e-4f);
    const float fz = std::clamp((z - oz_) / kCell, 0.0f, static_cast<float>(nz_) - 1e-4f);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    const float tx = fx - ix, tz = fz - iz;
    const int cz = nz_ + 1;
    const float* h = &cornerHeight_[ix * cz + iz];
    const float a = h[0] + (h[1] - h[0]) * tz;         // x = ix
    const float b = h[cz] + (h[cz + 1] - h[cz]) * tz;  // x = ix + 1
    return a + (b - a) * tx;
}

int FlowGrid::NearestWalkable(float x, float z, int rings) const {
    const int cx = static_cast<int>(std::floor((x - ox_) / kCell)),
              cz = static_cast<int>(std::floor((z - oz_) / kCell));
    for (int r = 0; r <= rings; ++r) {
        int best = -1;
        float bestD = 1e30f;
        for (int ix = cx - r; ix <= cx + r; ++ix)
            for (int iz = cz - r; iz <= cz + r; ++iz) {
                if (std::max(std::abs(ix - cx), std::abs(iz - cz)) != r) continue;  // this ring only
                if (ix < 0 || iz < 0 || ix >= nx_ || iz >= nz_ || !walkable_[ix * nz_ + iz]) continue;
                const Vector3 c = CellCentre(ix * nz_ + iz);
                const float d = (c.x - x) * (c.x - x) + (c.z - z) * (c.z - z);
                if (d < bestD) {
                    bestD = d;
                    best = ix * nz_ + iz;
                }
            }
        if (best >= 0) return best;
    }
    return -1;
}

void FlowField::Refresh(const FlowGrid& grid, const Vector3& goalAt) {
    goalPosition = goalAt;
    int cell = grid.CellAt(goalAt.x, goalAt.z);
    // A goal off the walkable cells (a car standing on its own footprint, a leader at a wall) is
    // led to from the walkable cell nearest it, within 3 m.
    if (!grid.Walkable(cell)) cell = grid.NearestWalkable(goalAt.x, goalAt.z, 6);
    if (cell == goalCell && cost.size() == grid.cells()) return;
    goalCell = cell;
    ++refreshes;
    cost.assign(grid.cells(), kFar);
    buckets_.resize(16);
    for (auto& b : buckets_) b.clear();
    at_ = 0;
    empty_ = 0;
    searching_ = cell >= 0;
    if (cell < 0) return;
    cost[cell] = 0;
    buckets_[0].push_back(cell);
}

void FlowField::Settle(const FlowGrid& grid, int cell) {
    // Unwalkable cells are never reached: no search is needed to know it.
    if (!grid.Walkable(cell)) return;
    // Dijkstra on small whole costs: a ring of buckets, one per distance modulo its size. Cells
    // come out in order of distance, so every cell cheaper than the bucket reached is final.
    int offset[8];
    for (int d = 0; d < 8; ++d) offset[d] = grid.StepOffset(d);
    std::uint16_t* const costs = cost.data();
    while (searching_ && costs[cell] >= at_) {
        std::vector<int>& b = buckets_[at_ % buckets_.size()];
        if (b.empty()) {
            if (++empty_ >= buckets_.size()) searching_ = false;  // a whole ring empty: all reached
            ++at_;
            continue;
        }
        empty_ = 0;
        const int c = b.back();
        b.pop_back();
        if (costs[c] != at_) continue;  // reached more cheaply since it was queued
        for (unsigned m = grid.Steps(c); m; m &= m - 1) {
            const int d = std::countr_zero(m);
            const int n = c + offset[d];
            const std::size_t next = at_ + (FlowGrid::Diagonal(d) ? kDiagonal : kSide);
            if (next >= kFar || next >= costs[n]) continue;
            costs[n] = static_cast<std::uint16_t>(next);
            buckets_[next % buckets_.size()].push_back(n);
        }
    }
}

Vector3 FlowField::Down(const FlowGrid& grid, int cell) const {
    if (!Leads(cell)) return Vector3(0);
    // The cheapest neighbour, the first of equals in the steps' order.
    int best = cell, bestStep = -1;
    for (unsigned m = grid.Steps(cell); m; m &= m - 1) {
        const int d = std::countr_zero(m);
        const int n = cell + grid.StepOffset(d);
        if (cost[n] < cost[best]) {
            best = n;
            bestStep = d;
        }
    }
    if (bestStep < 0) return Vector3(0);
    const Vector3 d(static_cast<float>(FlowGrid::kStepX[bestStep]), 0,
                    static_cast<float>(FlowGrid::kStepZ[bestStep]));
    return d / std::sqrt(d.x * d.x + d.z * d.z);
}

void FlowNeighbourGrid::Build(const std::vector<FlowNeighbour>& all, const Vector3& lo, const Vector3& hi,
                              float cell) {
    cell_ = std::max(cell, 0.1f);
    ox_ = lo.x;
    oz_ = lo.z;
    nx_ = std::clamp(static_cast<int>(std::ceil((hi.x - lo.x) / cell_)), 1, 4096);
    nz_ = std::clamp(static_cast<int>(std::ceil((hi.z - lo.z) / cell_)), 1, 4096);
    const auto cellOf = [&](const Vector3& p) {
        return Clamp((p.x - ox_) / cell_, nx_) * nz_ + Clamp((p.z - oz_) / cell_, nz_);
    };
    start_.assign(static_cast<std::size_t>(nx_) * nz_ + 1, 0);
    for (const FlowNeighbour& n : all) ++start_[cellOf(n.position) + 1];
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    fill_.assign(start_.begin(), start_.end() - 1);
    order_.resize(all.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) order_[fill_[cellOf(all[i].position)]++] = i;
}

void StepFollower(FlowFollower& f, const FlowGrid& grid,
                  const std::vector<std::unique_ptr<FlowField>>& fields,
                  const std::vector<FlowNeighbour>& all, const FlowNeighbourGrid& near, float dt) {
    const FlowField* field = f.goal >= 0 ? fields[f.goal].get() : nullptr;
    const int cell = grid.CellAt(f.position.x, f.position.z);

    // Where it wants to go: straight at its spot when nothing stands between, else down the field.
    Vector3 want(0);
    if (f.walking) {
        Vector3 to = f.spot - f.position;
        to.y = 0;
        const float d = std::sqrt(to.x * to.x + to.z * to.z);
        const Vector3 goalAt = field ? field->goalPosition : f.spot;
        const float straight = std::hypot(goalAt.x - f.position.x, goalAt.z - f.position.z);
        const bool direct = !field || field->Metres(cell) <= straight * kStraightRatio + kStraightSlack;
        if (direct) {
            // Slows down over the last two radii, as the crowd's agents do.
            if (d > 1e-4f) want = to * (f.speed * std::min(1.0f, d / (2 * f.radius)) / d);
            f.remaining = d;
        } else {
            want = field->Down(grid, cell) * f.speed;
            f.remaining = field->Metres(cell) + std::hypot(f.spot.x - goalAt.x, f.spot.z - goalAt.z);
        }
    } else {
        // Standing (arrived or stopped): what is left to its spot in a straight line.
        f.remaining = std::hypot(f.spot.x - f.position.x, f.spot.z - f.position.z);
    }

    // Out of every neighbour it stands inside, and its arrival by touching team mates that stand.
    Vector3 push(0);
    bool touchesStanding = false;
    // Those it touches, for the speed it takes back below (a dense crowd touches some six).
    struct Touch {
        Vector3 normal, velocity;
        float share;
    };
    Touch touches[kMostTouches];
    int touching = 0;
    near.ForNear(f.position, [&](std::uint32_t j) {
        if (static_cast<int>(j) == f.self) return;
        const FlowNeighbour& o = all[j];
        const float dx = f.position.x - o.position.x, dz = f.position.z - o.position.z;
        const float q = dx * dx + dz * dz, reach = f.radius + o.radius;
        if (q >= reach * reach * 1.1025f) return;  // 1.05 radii: touching
        if (o.goal == f.goal && o.arrived) touchesStanding = true;
        if (q >= 1e-8f && touching < kMostTouches) {
            const float d = std::sqrt(q);
            touches[touching++] = {Vector3(dx / d, 0, dz / d), o.velocity, o.goal >= 0 ? 0.25f : 1.0f};
        }
        if (q >= reach * reach) return;
        const float share = (o.goal >= 0 ? 0.5f : 1.0f) * kResolve;
        if (q < 1e-8f) {
            // Standing on one another: the one listed later steps aside, along a direction of its own.
            if (static_cast<int>(j) < f.self) {
                const float a = 2.39996323f * static_cast<float>(f.self);
                push += Vector3(std::cos(a), 0, std::sin(a)) * (reach * share);
            }
            return;
        }
        const float d = std::sqrt(q);
        push += Vector3(dx, 0, dz) * ((reach - d) * share / d);
    });
    const float pushed = std::sqrt(push.x * push.x + push.z * push.z), mostPush = f.radius;
    if (pushed > mostPush) push *= mostPush / pushed;

    // Arrival, as for the crowd's agents: at its spot, held back near it, or packed against team
    // mates already standing there.
    if (f.walking) {
        if (f.remaining < f.bestRemaining - kArrived) {
            f.bestRemaining = f.remaining;
            f.stalled = 0;
        } else {
            f.stalled += dt;
        }
        // Held back: by team mates standing in its way (a crowd packs round its leader, not on it),
        // or, for longer, by anything.
        const bool held = f.stalled >= kStallSeconds || (touchesStanding && f.stalled >= kPackedSeconds);
        if (f.remaining <= std::max(f.stoppingDistance, kArrived) || held) {
            f.arrived = true;
            want = Vector3(0);
        }
    }

    // Accelerates toward the wanted velocity, then moves over walkable cells only: against a wall
    // it slides along it (one axis at a time) rather than stop.
    Vector3 dv = want - f.velocity;
    dv.y = 0;
    const float dvl = std::sqrt(dv.x * dv.x + dv.z * dv.z), most = f.acceleration * dt;
    if (dvl > most) dv *= most / dvl;
    f.velocity += dv;
    f.velocity.y = 0;
    const float sp = std::sqrt(f.velocity.x * f.velocity.x + f.velocity.z * f.velocity.z);
    if (sp > f.speed) f.velocity *= f.speed / std::max(sp, 1e-6f);
    // It does not walk on into those it touches (its share of the speed at which they close), so a
    // crowd pressing after its leader does not squeeze those in front onto one another.
    for (int k = 0; k < touching; ++k) {
        const Touch& t = touches[k];
        const float closing = glm::dot(f.velocity - t.velocity, t.normal);
        if (closing < 0) f.velocity -= t.normal * (closing * t.share);
    }
    Vector3 next = f.position + f.velocity * dt + push;
    if (!grid.WalkableAt(next.x, next.z)) {
        if (grid.WalkableAt(next.x, f.position.z)) {
            next.z = f.position.z;
            f.velocity.z = 0;
        } else if (grid.WalkableAt(f.position.x, next.z)) {
            next.x = f.position.x;
            f.velocity.x = 0;
        } else {
            next = f.position;
            f.velocity = Vector3(0);
        }
    }
    if (grid.WalkableAt(next.x, next.z)) next.y = grid.HeightAt(next.x, next.z);
    f.position = next;
}

}  // namespace platform
