#pragma once
// The Detour side of a NavMesh, shared by the module's own .cpp files only (Detour headers stay
// out of the public headers).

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
    /// Agents in the crowd, in no particular order.
    std::vector<NavAgent*> members;
    /// The agent at each crowd index (nullptr for free slots).
    std::vector<NavAgent*> byIndex;

    ~Impl();
    void Release();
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
