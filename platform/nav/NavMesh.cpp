/*
 * Turns boxes into a walkable mesh with Recast and holds the Detour mesh, query and crowd that
 * agents and path queries then use. `BuildFromScene` gathers the boxes from the static colliders
 * and hands them to `Build`, which makes triangles, voxels, polygons and finally the Detour data
 * in `Impl`. The point and path queries read that shared `Impl` and give up early while it has no
 * query. Agents have to be detached before `Release`, because it drops the crowd and the lists
 * their indices point into.
 */
#include "platform/nav/NavMesh.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshImpl.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

PLATFORM_COMPONENT(NavMesh) {
    type.Field("agentRadius", &NavMesh::agentRadius)
        .Field("agentHeight", &NavMesh::agentHeight)
        .Field("agentMaxClimb", &NavMesh::agentMaxClimb)
        .Field("agentMaxSlope", &NavMesh::agentMaxSlope)
        .Field("cellSize", &NavMesh::cellSize)
        .Field("cellHeight", &NavMesh::cellHeight)
        .Field("walkableLayers", &NavMesh::walkableLayers)
        .Field("buildOnStart", &NavMesh::buildOnStart)
        .Field("maxAgents", &NavMesh::maxAgents)
        .Field("maxAgentRadius", &NavMesh::maxAgentRadius)
        .Field("retargetDistance", &NavMesh::retargetDistance);
}

NavMesh::Impl::~Impl() { Release(); }

// Frees the crowd and the query before the mesh they were set up on, then nulls the pointers, so a
// second call (from `~Impl` after `OnDestroyed`) finds nothing to free. The agents are not told:
// one still attached would keep an index into a crowd that is gone. The bounds keep their last
// values.
void NavMesh::Impl::Release() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
    crowd = nullptr;
    query = nullptr;
    nav = nullptr;
    crowdCapacity = 0;
    members.clear();
    byIndex.clear();
    grid = {};
    fields.clear();
}

// Makes the new crowd completely before freeing the old one, so on failure the old crowd and
// `crowdCapacity` stay as they were. It needs `nav` and `maxAgentRadius` set beforehand. It moves
// no agents across: `members` and `byIndex` are left alone, and a caller replacing a crowd in use
// must add its agents again.
bool NavMesh::Impl::MakeCrowd(int capacity) {
    dtCrowd* made = dtAllocCrowd();
    if (!made || !made->init(capacity, maxAgentRadius, nav)) {
        dtFreeCrowd(made);
        return false;
    }
    // Avoidance levels Low..High, as agents choose them: more velocity samples steer better and cost more.
    static const unsigned char levels[4][3] = {
        {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};  // divs, rings, depth
    // Slot 0 holds Low, one below its enum value; None has no slot. Detour tries divs * rings + 1
    // velocities per depth pass, so Low costs (5 * 2 + 1) * 1 = 11 samples and High (7 * 3 + 1) *
    // 3 = 66.
    for (int level = 0; level < 4; ++level) {
        // Slot 0 is overwritten in the first pass and copied from again in the later ones; the
        // levels stay independent because each pass sets the same four fields anew.
        dtObstacleAvoidanceParams p = *made->getObstacleAvoidanceParams(0);
        p.velBias = 0.5f;
        p.adaptiveDivs = levels[level][0];
        p.adaptiveRings = levels[level][1];
        p.adaptiveDepth = levels[level][2];
        made->setObstacleAvoidanceParams(level, &p);
    }
    dtFreeCrowd(crowd);
    crowd = made;
    crowdCapacity = capacity;
    return true;
}

// Finds the field by the goal's address, so followers of one transform share one field, and
// appends a field when there is none. The index holds only as long as `fields` is not cleared or
// reordered; `Release` clears it.
int NavMesh::Impl::FieldOf(const Transform& goal) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->goal == &goal) return static_cast<int>(i);
    // Held by pointer, so a field stays at its address when the vector grows. Only its goal is set
    // here.
    fields.push_back(std::make_unique<FlowField>());
    fields.back()->goal = &goal;
    return static_cast<int>(fields.size() - 1);
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

// The crowd is the last Detour object `Build` makes, and its failure releases the others, so a
// crowd implies a mesh and a query too.
bool NavMesh::isBuilt() const { return impl_->crowd != nullptr; }

namespace {

// Recast's own allocations, freed however the build ends.
struct BuildScratch {
    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcContourSet* cset = rcAllocContourSet();
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    ~BuildScratch() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

/// Adds the 12 triangles of a box, wound counter-clockwise seen from outside.
void AddBox(const NavBuildBox& box, std::vector<float>& verts, std::vector<int>& tris) {
    // Index of this box's first vertex; the face table counts corners from 0, so a second box adds
    // 8 to each.
    const int base = static_cast<int>(verts.size() / 3);
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the side on each axis: for a box of size (2, 1, 4), corner 5 (x and z
        // bits) is (1, -0.5, 2) before placement.
        const Vector3 local((i & 1 ? 0.5f : -0.5f) * box.size.x, (i & 2 ? 0.5f : -0.5f) * box.size.y,
                            (i & 4 ? 0.5f : -0.5f) * box.size.z);
        const Vector4 w = box.placement * Vector4(local, 1);
        verts.insert(verts.end(), {w.x, w.y, w.z});
    }
    // Faces by corner bits (x = 1, y = 2, z = 4); each quad a, b, c, d counter-clockwise from outside.
    static const int quads[6][4] = {
        {2, 6, 7, 3},  // top (+y)
        {0, 1, 5, 4},  // bottom (-y)
        {1, 3, 7, 5},  // +x
        {0, 4, 6, 2},  // -x
        {4, 5, 7, 6},  // +z
        {0, 2, 3, 1},  // -z
    };
    // Each quad is split along a-c: the top becomes 2, 6, 7 and 2, 7, 3. The winding matters,
    // since Recast judges the slope from the triangle's normal and a top wound the other way would
    // count as facing down.
    for (const auto& q : quads) {
        tris.insert(tris.end(), {base + q[0], base + q[1], base + q[2]});
        tris.insert(tris.end(), {base + q[0], base + q[2], base + q[3]});
    }
}

// Cells of `cs` metres a grid over the ground plan from `lo` to `hi` holds (infinite, or not a
// number, for bounds that are not finite).
double CellsOver(const Vector3& lo, const Vector3& hi, float cs) {
    // Worked out in double so that a huge extent still gives a usable count: 100 x 50 m at 0.25 m
    // is 400 * 200 = 80000 cells.
    const double x = std::ceil((static_cast<double>(hi.x) - lo.x) / cs);
    const double z = std::ceil((static_cast<double>(hi.z) - lo.z) / cs);
    // A flat extent still counts as one cell. The computed value comes first in `std::max` so that
    // a NaN passes through instead of becoming 1.
    return std::max(x, 1.0) * std::max(z, 1.0);
}

}  // namespace

bool NavMesh::Build(const std::vector<NavBuildBox>& boxes) {
    // Agents on the old mesh leave its crowd; the navigation step puts them on the new one.
    for (NavAgent* a : std::vector<NavAgent*>(impl_->members)) a->Detach();
    // The old mesh goes before the new input is checked, so a build that fails leaves the
    // component without a mesh.
    impl_->Release();
    triangulation_ = {};

    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    for (const NavBuildBox& box : boxes) {
        const std::size_t first = tris.size() / 3;
        AddBox(box, verts, tris);
        // Every face starts as not walkable. It is still rasterised, so boxes that are no ground
        // act as obstacles.
        areas.resize(tris.size() / 3, RC_NULL_AREA);
        if (box.walkable) {
            // Only faces flat enough to stand on are ground; the sides of a walkable box are walls.
            rcContext none(false);
            rcMarkWalkableTriangles(&none, agentMaxSlope, verts.data(), static_cast<int>(verts.size() / 3),
                                    tris.data() + first * 3, 12, areas.data() + first);
        }
    }
    // `RC_NULL_AREA` is 0, so this looks for one face marked as ground. A walkable box with no
    // face flat enough adds none.
    const bool anyWalkable = std::any_of(areas.begin(), areas.end(), [](unsigned char a) { return a != 0; });
    if (!anyWalkable) {
        Log::Error("{}: navigation mesh not built: no walkable ground among {} boxes", DebugName(),
                   boxes.size());
        return false;
    }

    rcConfig cfg{};
    cfg.cs = std::max(cellSize, 0.01f);
    cfg.ch = std::max(cellHeight, 0.01f);
    cfg.walkableSlopeAngle = agentMaxSlope;
    // Recast takes these three in cells, rounded to the cautious side: height and radius up, climb
    // down. With 0.2 m cells a radius of 0.5 becomes 3 cells (0.6 m) and a climb of 0.5 becomes 2
    // (0.4 m).
    cfg.walkableHeight = static_cast<int>(std::ceil(agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas in cells, so their real size follows `cellSize`: at 0.25 m, isolated regions under 64
    // cells (4 m²) are dropped and those under 400 (25 m²) are merged into neighbours where
    // possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour accepts at most 6 vertices per polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    const int nverts = static_cast<int>(verts.size() / 3);
    const int ntris = static_cast<int>(tris.size() / 3);
    // The grid is checked before Recast allocates it: a level spread too wide would take the
    // machine's memory (or trip Recast's own asserts) long before failing.
    {
        Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (std::size_t i = 0; i + 2 < verts.size(); i += 3) {
            const Vector3 v(verts[i], verts[i + 1], verts[i + 2]);
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        const double cells = CellsOver(lo, hi, cfg.cs);
        const std::int64_t most = world().project.navigationMaxCells;
        // Written as a negated `<=` so that a NaN count is refused as well; `cells > most` would
        // let it through.
        if (!(cells <= static_cast<double>(most))) {
            Log::Error(
                "{}: navigation mesh not built: the level spans {} x {} m, {} cells of {} m, more than the "
                "project's navigationMaxCells ({})",
                DebugName(), hi.x - lo.x, hi.z - lo.z, cells, cfg.cs, most);
            return false;
        }
    }
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    BuildScratch s;
    // Logs the step and returns false, so a failing step is a single return. The scratch objects
    // free themselves; the Detour objects in `Impl` do not, and are released before this is
    // called.
    const auto fail = [&](const char* step) {
        Log::Error("{}: navigation mesh not built: Recast failed at {}", DebugName(), step);
        return false;
    };
    if (!rcCreateHeightfield(&ctx, *s.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("the height field (level too large for the cell size?)");
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *s.hf,
                              cfg.walkableClimb))
        return fail("rasterising");
    // The order counts. This pass makes low obstacles walkable when they rise no more than the
    // climb above walkable ground, such as kerbs; the next two take away ledges and spots with too
    // little headroom. Run last, it could bring back what they removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *s.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *s.hf);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.hf, *s.chf))
        return fail("the compact height field");
    // Pulls the ground back from walls and edges by the agent's radius, so that later an agent can
    // be treated as a point. It has to come before the distance field and regions, which are made
    // from the ground that is left.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *s.chf)) return fail("eroding by the agent radius");
    if (!rcBuildDistanceField(&ctx, *s.chf)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *s.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");
    if (!rcBuildContours(&ctx, *s.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *s.cset))
        return fail("contours");
    if (!rcBuildPolyMesh(&ctx, *s.cset, cfg.maxVertsPerPoly, *s.pmesh)) return fail("polygons");
    if (!rcBuildPolyMeshDetail(&ctx, *s.pmesh, *s.chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *s.dmesh))
        return fail("the detail mesh");
    // Recast can succeed with no polygons at all; caught here, the log can name the likely cause.
    if (s.pmesh->npolys == 0) {
        Log::Error(
            "{}: navigation mesh not built: the ground is too small or too cluttered for agents of "
            "radius {} and height {}",
            DebugName(), agentRadius, agentHeight);
        return false;
    }
    // The default query filter takes polygons with any flag set; without one every polygon is refused.
    for (int i = 0; i < s.pmesh->npolys; ++i)
        s.pmesh->flags[i] = s.pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    dtNavMeshCreateParams params{};
    params.verts = s.pmesh->verts;
    params.vertCount = s.pmesh->nverts;
    params.polys = s.pmesh->polys;
    params.polyAreas = s.pmesh->areas;
    params.polyFlags = s.pmesh->flags;
    params.polyCount = s.pmesh->npolys;
    params.nvp = s.pmesh->nvp;
    params.detailMeshes = s.dmesh->meshes;
    params.detailVerts = s.dmesh->verts;
    params.detailVertsCount = s.dmesh->nverts;
    params.detailTris = s.dmesh->tris;
    params.detailTriCount = s.dmesh->ntris;
    // Detour takes these in metres, not in the cells used in `cfg`.
    params.walkableHeight = agentHeight;
    params.walkableRadius = agentRadius;
    params.walkableClimb = agentMaxClimb;
    rcVcopy(params.bmin, s.pmesh->bmin);
    rcVcopy(params.bmax, s.pmesh->bmax);
    // Recast rounds a flat floor's span up by one cell, and lifts the detail mesh one more; lower
    // both so that agents stand on the ground rather than a hand's width above it.
    params.bmin[1] -= cfg.ch;
    params.bmax[1] -= cfg.ch;
    // Polygon vertices are stored as cells from `bmin`, so moving `bmin` lowered them all; detail
    // vertices hold world heights and are moved one by one. With a `ch` of 0.2, one at 1.4 goes to
    // 1.0. This must precede `dtCreateNavMeshData`, and `triangulation_` below copies the lowered
    // heights.
    for (int i = 0; i < s.dmesh->nverts; ++i) s.dmesh->verts[i * 3 + 1] -= 2 * cfg.ch;
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return fail("the Detour mesh data (too many vertices?)");

    Impl& m = *impl_;
    m.nav = dtAllocNavMesh();
    // `DT_TILE_FREE_DATA` hands `data` to the mesh only on success, so the failure branch frees it
    // itself.
    if (dtStatusFailed(m.nav->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        m.Release();
        return fail("the Detour mesh");
    }
    m.query = dtAllocNavMeshQuery();
    // Both limits are set before `MakeCrowd`, which reads `maxAgentRadius`.
    m.maxAgents = std::max(1, maxAgents);
    m.maxAgentRadius = std::max(maxAgentRadius, 0.01f);
    if (dtStatusFailed(m.query->init(m.nav, 4096)) ||
        !m.MakeCrowd(std::min(m.maxAgents, Impl::kFirstCrowd))) {
        m.Release();
        return fail("the crowd");
    }
    rcVcopy(m.bmin, params.bmin);
    rcVcopy(m.bmax, params.bmax);
    // Half sizes of the box `Nearest` searches first: a radius of 0.8 gives 1.6 m sideways, a
    // small agent at least 1 m.
    m.extents[0] = std::max(agentRadius * 2, 1.0f);
    m.extents[1] = std::max(agentHeight, 2.0f);
    m.extents[2] = m.extents[0];
    // Needs the query, the filter and the bounds, so it comes after all of them.
    m.grid.Build(*m.query, m.filter, m.bmin, m.bmax);

    for (int i = 0; i < s.dmesh->nverts; ++i)
        triangulation_.vertices.emplace_back(s.dmesh->verts[i * 3], s.dmesh->verts[i * 3 + 1],
                                             s.dmesh->verts[i * 3 + 2]);
    for (int i = 0; i < s.dmesh->nmeshes; ++i) {
        // Each sub-mesh is first vertex, vertex count, first triangle, triangle count, and its
        // triangles number vertices from its own first one. With sub = {10, 5, 6, 3}, triangles 6
        // to 8 are read and a corner 2 becomes index 12.
        const unsigned int* sub = &s.dmesh->meshes[i * 4];
        for (unsigned int t = 0; t < sub[3]; ++t) {
            // Four bytes per triangle: three corners, then edge flags that are not copied.
            const unsigned char* tri = &s.dmesh->tris[(sub[2] + t) * 4];
            for (int k = 0; k < 3; ++k) triangulation_.indices.push_back(static_cast<int>(sub[0] + tri[k]));
        }
    }
    return true;
}

bool NavMesh::BuildFromScene() {
    auto* physics = world().FindModule<PhysicsWorld>();
    if (!physics) {
        Log::Error("{}: navigation mesh not built: the scene has no colliders", DebugName());
        return false;
    }
    std::uint32_t walkable = 0;
    for (const std::string& name : walkableLayers) {
        const int layer = world().project.NameToLayer(name);
        if (layer < 0)
            Log::Warning("{}: walkableLayers: \"{}\" is not a layer of the project", DebugName(), name);
        else walkable |= 1u << layer;
    }
    physics->Flush();
    std::vector<NavBuildBox> boxes;
    const std::int64_t most = world().project.navigationMaxCells;
    // The same lower limit as in `Build`, so both count the same cells. Colliders that each pass
    // here can still span too much together, and then `Build` refuses the whole level.
    const float cs = std::max(cellSize, 0.01f);
    for (Collider* c : physics->StaticColliders(kAllLayers)) {
        // Triggers are no solid obstacle, so they neither carry nor block agents.
        if (c->isTrigger) continue;
        const ColliderShape shape = c->worldShape();
        // One collider too big for any build is left out, named, so the rest of the level still
        // gets its mesh.
        if (const double cells = CellsOver(shape.boundsMin, shape.boundsMax, cs);
            !(cells <= static_cast<double>(most))) {
            Log::Error(
                "{}: size: {} x {} m is {} navigation cells of {} m, more than the project's "
                "navigationMaxCells "
                "({}); left out of the navigation mesh",
                c->DebugName(), shape.boundsMax.x - shape.boundsMin.x, shape.boundsMax.z - shape.boundsMin.z,
                cells, cs, most);
            continue;
        }
        NavBuildBox box;
        // The mask keeps the shift within 0 to 31, as shifting a 32-bit value further is
        // undefined. Colliders on other layers still go in, as obstacles.
        box.walkable = (walkable >> (c->sceneObject().layer & 31)) & 1u;
        if (shape.kind == ColliderShape::Kind::Box) {
            box.placement = glm::translate(Matrix4(1), shape.center) * glm::mat4_cast(shape.rotation);
            box.size = shape.halfExtents * 2.0f;
        } else {
            // Other shapes are replaced by their world bounds, which are already axis-aligned and
            // so take no rotation: a sphere of radius 1 becomes a 2 m cube.
            box.placement = glm::translate(Matrix4(1), (shape.boundsMin + shape.boundsMax) * 0.5f);
            box.size = shape.boundsMax - shape.boundsMin;
        }
        boxes.push_back(box);
    }
    return Build(boxes);
}

// A mesh built before the start, by a direct call to `Build`, is kept.
void NavMesh::OnStart() {
    if (buildOnStart && !isBuilt()) BuildFromScene();
}

// Searches a box reaching `maxDistance` along each axis; `hit` is written only on success.
bool NavMesh::SamplePosition(const Vector3& point, float maxDistance, Vector3& hit) const {
    if (!impl_->query) return false;
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    impl_->query->findNearestPoly(&point.x, ext, &impl_->filter, &ref, nearest);
    if (!ref) return false;
    hit = {nearest[0], nearest[1], nearest[2]};
    return true;
}

// Gives back `point` itself when there is no mesh or nothing was found, so the result alone does
// not tell a caller which it was.
Vector3 NavMesh::NearestPoint(const Vector3& point) const {
    if (!impl_->query) return point;
    dtPolyRef ref = 0;
    Vector3 out = point;
    impl_->Nearest(point, ref, out);
    return out;
}

bool NavMesh::Impl::Nearest(const Vector3& point, dtPolyRef& ref, Vector3& out) const {
    // Look close first, then over the whole mesh, so points off the ground still find it.
    float nearest[3];
    ref = 0;
    query->findNearestPoly(&point.x, extents, &filter, &ref, nearest);
    if (!ref) {
        float ext[3];
        // Reaches past the far side of the mesh on each axis: for x = 30 and a mesh from 0 to 10,
        // max(30, 20) + 1 = 31. This looks at far more polygons, hence only after the close search
        // found nothing.
        for (int i = 0; i < 3; ++i)
            ext[i] = std::max(std::abs(point[i] - bmin[i]), std::abs(point[i] - bmax[i])) + 1;
        query->findNearestPoly(&point.x, ext, &filter, &ref, nearest);
    }
    if (!ref) return false;
    out = {nearest[0], nearest[1], nearest[2]};
    return true;
}

// Snaps both ends to the mesh, finds the polygons between them, then pulls a straight line through
// them into `corners`. The first corner is therefore the snapped start, not `from`. On failure
// `corners` is empty.
bool NavMesh::CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners) const {
    corners.clear();
    if (!impl_->query) return false;
    dtPolyRef startRef, endRef;
    Vector3 start, end;
    if (!impl_->Nearest(from, startRef, start) || !impl_->Nearest(to, endRef, end)) return false;
    constexpr int kMaxPolys = 512;
    dtPolyRef path[kMaxPolys];
    int npath = 0;
    impl_->query->findPath(startRef, endRef, &start.x, &end.x, &impl_->filter, path, &npath, kMaxPolys);
    if (npath == 0) return false;
    Vector3 last = end;
    // When the goal cannot be reached, or lies beyond 512 polygons, `findPath` ends at another
    // polygon. The path then stops at that polygon's point closest to the goal, and the call still
    // returns true.
    if (path[npath - 1] != endRef)
        impl_->query->closestPointOnPoly(path[npath - 1], &end.x, &last.x, nullptr);
    float straight[kMaxPolys * 3];
    int nstraight = 0;
    impl_->query->findStraightPath(&start.x, &last.x, path, npath, straight, nullptr, nullptr, &nstraight,
                                   kMaxPolys);
    for (int i = 0; i < nstraight; ++i)
        corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return nstraight > 0;
}

int NavMesh::agentCount() const { return static_cast<int>(impl_->members.size()); }
int NavMesh::crowdAgentCount() const {
    // Indexed by crowd slot, with null for a free one, so the vector's size would count too many.
    return static_cast<int>(std::count_if(impl_->byIndex.begin(), impl_->byIndex.end(),
                                          [](const NavAgent* a) { return a != nullptr; }));
}
Vector3 NavMesh::boundsMin() const { return {impl_->bmin[0], impl_->bmin[1], impl_->bmin[2]}; }
Vector3 NavMesh::boundsMax() const { return {impl_->bmax[0], impl_->bmax[1], impl_->bmax[2]}; }

void NavMesh::OnEnabled() { world().Module<Navigation>().AddMesh(*this); }

// Only takes the agents off and leaves the module; the built mesh stays in `Impl`.
void NavMesh::OnDisabled() {
    // Walks a copy, so `Detach` may change `members` during the loop.
    for (NavAgent* a : std::vector<NavAgent*>(impl_->members)) a->Detach();
    world().Module<Navigation>().RemoveMesh(*this);
}

void NavMesh::OnDestroyed() {
    for (NavAgent* a : std::vector<NavAgent*>(impl_->members)) a->Detach();
    // Looked up with a null check, since the module may not exist when the component is destroyed.
    if (auto* nav = world().FindModule<Navigation>()) nav->RemoveMesh(*this);
    impl_->Release();
}

}  // namespace platform
