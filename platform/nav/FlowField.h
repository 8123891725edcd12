#pragma once
// Followers on flow fields, for the navigation module's own .cpp files only.
//
// A crowd sent after one moving transform (a leader, a car) does not need a path per stickman:
// one field of walking distances to the transform, over a grid laid on the navigation mesh, leads
// every follower at once. The grid's cells are walkable where the mesh is (each cell's corners
// and centre looked up on the real mesh); a field is a Dijkstra from the goal's cell over them,
// started again when the goal enters another cell and taken only as far as its followers stand
// (the same distances wherever they are read). A follower walks straight at its own spot
// when nothing stands between (its walking distance is about the straight one), else down the
// field; it steps out of every neighbour it stands inside (followers and crowd agents alike,
// found in a uniform grid) and moves only over walkable cells, at the mesh's height.
//
// The step is a pure pass: it reads a snapshot of every agent on the mesh and writes each
// follower's own next state, so it can be split over threads in any order.

#include "platform/core/Math.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class dtNavMeshQuery;
class dtQueryFilter;

namespace platform {

class Transform;

/// The grid over a mesh's walkable area.
class FlowGrid {
public:
    static constexpr float kCell = 0.5f;  // metres a side

    /// Lays the grid over the mesh's bounds and classifies each cell on the mesh.
    void Build(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* bmin,
               const float* bmax);
    bool empty() const { return walkable_.empty(); }

    /// The cell holding `p`, -1 off the grid.
    int CellAt(float x, float z) const {
        const float fx = (x - ox_) / kCell, fz = (z - oz_) / kCell;
        if (!(fx >= 0 && fz >= 0 && fx < nx_ && fz < nz_)) return -1;
        return static_cast<int>(fx) * nz_ + static_cast<int>(fz);
    }
    bool Walkable(int cell) const { return cell >= 0 && walkable_[cell]; }
    bool WalkableAt(float x, float z) const { return Walkable(CellAt(x, z)); }
    /// The mesh's height at a point of a walkable cell (bilinear between the cell's corners).
    float HeightAt(float x, float z) const;
    Vector3 CellCentre(int cell) const {
        return {ox_ + (cell / nz_ + 0.5f) * kCell, 0, oz_ + (cell % nz_ + 0.5f) * kCell};
    }
    /// The walkable cell nearest `p` within `rings` cells, -1 when none.
    int NearestWalkable(float x, float z, int rings) const;
    int nx() const { return nx_; }
    int nz() const { return nz_; }
    std::size_t cells() const { return walkable_.size(); }

    /// The eight steps to a cell's neighbours, in one fixed order: (dx, dz) of step `d`.
    static constexpr int kStepX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static constexpr int kStepZ[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr bool Diagonal(int d) { return kStepX[d] != 0 && kStepZ[d] != 0; }
    /// How far step `d` moves in a cell index.
    int StepOffset(int d) const { return kStepX[d] * nz_ + kStepZ[d]; }
    /// Bit `d` is set when step `d` from `cell` ends on a walkable cell of the grid without cutting
    /// a corner (a diagonal step needs both cells beside it); none for a cell off the walkable area.
    std::uint8_t Steps(int cell) const { return steps_[cell]; }

private:
    float ox_ = 0, oz_ = 0;
    int nx_ = 0, nz_ = 0;
    std::vector<std::uint8_t> walkable_;
    std::vector<std::uint8_t> steps_;  // per cell, worked out once with the grid
    std::vector<float> cornerHeight_;  // (nx + 1) x (nz + 1)
};

/// Walking distances to one goal transform over a grid.
struct FlowField {
    static constexpr std::uint16_t kFar = std::numeric_limits<std::uint16_t>::max();
    /// Distance units per metre (a side step is 10 units of half a metre: 20 per metre).
    static constexpr float kUnitsPerMetre = 20.0f;

    const Transform* goal = nullptr;
    Vector3 goalPosition{0};
    int goalCell = -1;        // the cell the field was worked out from; -1: none reachable
    float unusedSeconds = 0;  // dropped after a while without followers
    std::vector<std::uint16_t> cost;
    int refreshes = 0;

    /// Starts working the field out again when the goal has entered another cell.
    void Refresh(const FlowGrid& grid, const Vector3& goalAt);
    /// Works the field out as far as `cell`'s distance: from then on it and every cell nearer the
    /// goal hold their final distances (so do their cheaper neighbours, all the way down reads).
    /// The search goes only as far as the followers stand, picked up where it stopped when one
    /// stands further; a cell the goal cannot be reached from ends it.
    void Settle(const FlowGrid& grid, int cell);
    /// Metres from `cell` (settled) to the goal along the field; a large number where it cannot lead.
    float Metres(int cell) const {
        return cell < 0 || cost[cell] == kFar ? 1e9f : cost[cell] / kUnitsPerMetre;
    }
    bool Leads(int cell) const { return goalCell >= 0 && cell >= 0 && cost[cell] != kFar; }
    /// The way down the field from a cell (unit, flat; zero at the goal or where it cannot lead).
    Vector3 Down(const FlowGrid& grid, int cell) const;

private:
    std::vector<std::vector<int>> buckets_;
    std::size_t at_ = 0, empty_ = 0;  // the search's bucket, and the empty ones passed in a row
    bool searching_ = false;
};

/// What the step reads of every agent on the mesh, followers and crowd agents alike.
struct FlowNeighbour {
    Vector3 position{0};
    Vector3 velocity{0};
    float radius = 0;
    int goal = -1;         // the field it follows, -1 for a crowd agent
    bool arrived = false;  // a follower standing at its spot
};

/// A follower's own state, read and written by the step.
struct FlowFollower {
    // In: its settings and orders.
    Vector3 spot{0};
    float speed = 0, acceleration = 0, radius = 0, stoppingDistance = 0;
    int goal = -1;
    int self = -1;         // its own index among the neighbours
    bool walking = false;  // has a destination, is not stopped and not yet there
    // In and out.
    Vector3 position{0}, velocity{0};
    float remaining = 0;
    float bestRemaining = 1e30f;
    float stalled = 0;
    bool arrived = false;
};

/// Neighbours by cell of a uniform grid, rebuilt each step from the snapshot.
class FlowNeighbourGrid {
public:
    void Build(const std::vector<FlowNeighbour>& all, const Vector3& lo, const Vector3& hi, float cell);
    template <class F>
    void ForNear(const Vector3& p, F&& f) const {
        const int cx = Clamp((p.x - ox_) / cell_, nx_), cz = Clamp((p.z - oz_) / cell_, nz_);
        for (int x = std::max(0, cx - 1); x <= std::min(nx_ - 1, cx + 1); ++x)
            for (int z = std::max(0, cz - 1); z <= std::min(nz_ - 1, cz + 1); ++z) {
                const int c = x * nz_ + z;
                for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k) f(order_[k]);
            }
    }

private:
    static int Clamp(float v, int n) { return v < 0 ? 0 : (v >= n ? n - 1 : static_cast<int>(v)); }
    float ox_ = 0, oz_ = 0, cell_ = 1;
    int nx_ = 1, nz_ = 1;
    std::vector<std::uint32_t> start_, fill_, order_;
};

/// One follower's step of `dt` seconds: reads the snapshot, writes only `f`.
void StepFollower(FlowFollower& f, const FlowGrid& grid,
                  const std::vector<std::unique_ptr<FlowField>>& fields,
                  const std::vector<FlowNeighbour>& all, const FlowNeighbourGrid& near, float dt);

}  // namespace platform
