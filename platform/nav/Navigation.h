#pragma once
// The world's navigation: its meshes and their agents. Once per frame, after every component's
// frame step, each mesh's crowd moves its agents and the agents place their objects.

#include "platform/core/World.h"

#include <functional>
#include <vector>

namespace platform {

class NavMesh;
class NavAgent;

/// Where the last navigation step's time went, in milliseconds (with a profile clock only).
struct NavFrameProfile {
    /// The crowds' own update (steering, avoidance, moving the agents).
    double crowdMs = 0;
    /// The module's work around it: settings, getting on meshes, placing objects, arrivals.
    double ownMs = 0;
    /// Followers on flow fields: refreshing the fields, separation and each follower's step.
    double fieldMs = 0;
};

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

    /// Milliseconds from some fixed point; when set (benchmarks), each step is timed.
    std::function<double()> profileClock;
    const NavFrameProfile& lastProfile() const { return profile_; }

private:
    void PrepareFields(NavMesh& mesh, float dt);
    void StepFollowers(NavMesh& mesh, float dt);

    NavFrameProfile profile_;
    World& world_;
    std::vector<NavMesh*> meshes_;
    std::vector<NavAgent*> agents_;
};

}  // namespace platform
