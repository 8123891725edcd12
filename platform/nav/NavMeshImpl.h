#pragma once
// The Detour side of a NavMesh, shared by the module's own .cpp files only (Detour headers stay
// out of the public headers).

#include "platform/nav/FlowField.h"
#include "platform/nav/NavMesh.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <vector>

namespace platform {

struct NavMesh::Impl {
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    /// Search box half-size for points near the ground.
    float extents[3] = {1, 2, 1};
    /// The crowd holds this many agents now; it grows (doubling) up to `maxAgents` as needed:
    /// followers walk on flow fields, so few agents stay in the crowd.
    int crowdCapacity = 0;
    /// Agents a new crowd holds before it first grows (and the least it shrinks back to): the
    /// leaders and those followers the flow fields cannot lead.
    static constexpr int kFirstCrowd = 64;
    int maxAgents = 1;
    float maxAgentRadius = 0.5f;
    /// Agents on the mesh (in the crowd or on a field), in no particular order.
    std::vector<NavAgent*> members;
    /// The agent at each crowd index (nullptr for free slots).
    std::vector<NavAgent*> byIndex;

    /// The followers' grid over the mesh, and one field per goal they follow.
    FlowGrid grid;
    std::vector<std::unique_ptr<FlowField>> fields;
    // The navigation step's scratch: every agent on the mesh, the followers' own states.
    std::vector<FlowNeighbour> snapshot;
    std::vector<FlowFollower> steps;
    std::vector<NavAgent*> stepping;
    FlowNeighbourGrid near;

    ~Impl();
    void Release();
    /// A new, empty crowd of `capacity` agents with the mesh's avoidance levels.
    bool MakeCrowd(int capacity);
    /// The field of `goal`, made when first asked for.
    int FieldOf(const Transform& goal);
    /// The nearest mesh point to `point` (anywhere on the mesh); false when the mesh is empty.
    bool Nearest(const Vector3& point, dtPolyRef& ref, Vector3& out) const;
};

/// Its path is still being searched (requested, queued, searched, or to be searched again).
inline bool PathSearching(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH || ag.targetReplan;
}

}  // namespace platform
