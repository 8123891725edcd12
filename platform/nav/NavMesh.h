#pragma once
// NavMesh: the walkable ground of a level, built with Recast from the level's static boxes when
// the scene has loaded, with one crowd of navigation agents on it. Tasks and drivers query it
// (nearest point, paths) and the rival's search draws random points from its triangulation.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NavAgent;

/// One box of level geometry for the mesh build: a unit box scaled to `size` and placed by
/// `placement` (a world matrix). Walkable boxes are ground and ramps; the others cut holes.
struct NavBuildBox {
    Matrix4 placement{1};
    /// Full size along the box's own axes, in metres. [> 0]
    Vector3 size{1};
    bool walkable = true;
};

/// The mesh's triangles: three indices per triangle into `vertices`.
struct NavTriangulation {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
};

class NavMesh : public Component {
public:
    // Build settings (metres, degrees).
    /// Clearance kept from walls and holes. [> 0]
    float agentRadius = 0.3f;
    /// Headroom an agent needs. [> 0]
    float agentHeight = 1.8f;
    /// Highest step an agent walks up. [>= 0]
    float agentMaxClimb = 0.4f;
    /// Steepest walkable slope. [0, 90)
    float agentMaxSlope = 45.0f;
    /// Horizontal voxel size: smaller is finer and slower to build. [> 0]
    float cellSize = 0.3f;
    /// Vertical voxel size. [> 0]
    float cellHeight = 0.2f;
    /// Layers whose static colliders are ground and ramps; other static colliders are obstacles.
    std::vector<std::string> walkableLayers{"Ground"};
    /// Build from the scene's static colliders when the component starts (the scene is complete).
    bool buildOnStart = true;

    // Crowd settings.
    /// Agents the crowd holds at most at once (it starts small, grows as it fills and shrinks
    /// back when mostly empty: followers on flow fields take no room in it). [>= 1]
    int maxAgents = 4096;
    /// Largest agent radius the crowd expects. Its neighbour grid has cells of three times this,
    /// and a neighbour search takes only 32 agents cell by cell: keep it near the real radius, or
    /// agents in a dense crowd lose sight of those they stand on. [> 0]
    float maxAgentRadius = 0.5f;
    /// A destination that moved less than this is not planned again (saves path searches when
    /// a crowd re-targets a leader every frame). [>= 0]
    float retargetDistance = 0.1f;

    NavMesh();
    ~NavMesh() override;

    /// Builds the mesh and its crowd from `boxes`; false (logged) when no walkable ground results.
    /// Agents already placed are put back on the new mesh where they stand.
    bool Build(const std::vector<NavBuildBox>& boxes);
    /// Builds from the scene's static solid colliders: those on `walkableLayers` are ground, the
    /// others cut holes (spheres and capsules as their bounding boxes); trigger volumes are left out.
    bool BuildFromScene();
    bool isBuilt() const;

    /// The triangles of the whole mesh (as many as Recast's detail mesh has).
    const NavTriangulation& triangulation() const { return triangulation_; }
    /// The mesh point nearest to `point` within `maxDistance` along each axis; false when none.
    bool SamplePosition(const Vector3& point, float maxDistance, Vector3& hit) const;
    /// The mesh point nearest to `point` anywhere on the mesh; `point` itself when there is no mesh.
    Vector3 NearestPoint(const Vector3& point) const;
    /// Corners of the shortest path from `from` to `to` (both taken to the nearest mesh point),
    /// ending at the reachable point nearest `to`; false when no path exists.
    bool CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners) const;
    /// Agents on the mesh now, in its crowd or on its flow fields.
    int agentCount() const;
    /// Agents in the crowd now (those on flow fields are not).
    int crowdAgentCount() const;
    /// Lowest and highest corners of the mesh's bounds.
    Vector3 boundsMin() const;
    Vector3 boundsMax() const;

    void OnEnabled() override;
    void OnStart() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    struct Impl;
    /// The Detour objects (for the navigation module and NavAgent only).
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    NavTriangulation triangulation_;
};

}  // namespace platform
