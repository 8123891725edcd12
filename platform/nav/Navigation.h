#pragma once
// The world's navigation: its meshes and their agents. Once per frame, after every component's
// frame step, each mesh's crowd moves its agents and the agents place their objects.

#include "platform/core/World.h"

#include <vector>

namespace platform {

class NavMesh;
class NavAgent;

class Navigation : public WorldModule {
public:
    explicit Navigation(World& world) : world_(world) {}

    void Frame(float dt) override;

    /// The built mesh under `point` (its bounds hold it), else the first built one; nullptr when none.
    NavMesh* MeshAt(const Vector3& point) const;
    /// The first built mesh, nullptr when none.
    NavMesh* FirstMesh() const;

    void AddMesh(NavMesh& mesh);
    void RemoveMesh(NavMesh& mesh);
    void AddAgent(NavAgent& agent);
    void RemoveAgent(NavAgent& agent);
    const std::vector<NavAgent*>& agents() const { return agents_; }

private:
    World& world_;
    std::vector<NavMesh*> meshes_;
    std::vector<NavAgent*> agents_;
};

}  // namespace platform
