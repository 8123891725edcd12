#pragma once
// The rival's behaviour-tree tasks: walking its navigation agent to a target (MySeek,
// UnableGotSeek) and roaming a rectangle of the walkable ground until something is seen or heard
// (SearchInArea).

#include "platform/bt/Task.h"
#include "platform/bt/Variable.h"

namespace platform {
class NavAgent;
}

/// Walks the agent to a target transform (following it) or a fixed position; fails when the
/// target transform is gone. Leaves the agent on when it ends.
class MySeek : public platform::Task {
public:
    platform::SharedFloat speed;
    platform::SharedFloat angularSpeed;
    /// Succeeds once the remaining path is shorter than this. [metres]
    platform::SharedFloat arriveDistance{0.1f};
    platform::SharedTransform targetTransform;
    platform::SharedVector3 targetPosition;

    void OnAwake() override;
    void OnStart() override;
    platform::TaskStatus OnUpdate() override;

protected:
    /// The destination: the target transform's position (zero once it is gone), or targetPosition.
    virtual platform::Vector3 Target() const;
    bool Arrived() const;
    void Begin();

    bool dynamicTarget = false;
    platform::Ref<platform::NavAgent> navMeshAgent;
};

/// Like MySeek, but never fails (a lost target keeps the last destination) and switches the
/// agent off when it ends.
class UnableGotSeek : public MySeek {
public:
    platform::TaskStatus OnUpdate() override;
    void OnEnd() override;
};

/// Roams random points of the walkable ground inside a rectangle round areaCenter until an object
/// of objectLayerMask is seen (or heard); it is stored in objectFound. Switches the agent off
/// when it ends.
class SearchInArea : public platform::Task {
public:
    platform::SharedFloat speed;
    platform::SharedFloat angularSpeed;
    platform::Ref<platform::Transform> areaCenter;
    /// Half the rectangle's size along world x and z. [metres, > 0]
    float x_len = 5;
    float z_len = 5;
    /// Full angle of the view cone. [degrees]
    platform::SharedFloat fieldOfViewAngle{90.0f};
    platform::SharedFloat viewDistance{30.0f};
    platform::SharedBool senseAudio{true};
    platform::SharedFloat hearingRadius{30.0f};
    /// Eye and ear point in the owner's own space.
    platform::SharedVector3 offset;
    platform::LayerMaskField objectLayerMask;
    platform::SharedFloat linearAudibilityThreshold{0.03f};
    platform::SharedTransform objectFound;

    /// Draws of the walkable ground tried per destination before giving up for this tick.
    static constexpr int kMaxDraws = 1000;

    void OnAwake() override;
    void OnStart() override;
    platform::TaskStatus OnUpdate() override;
    void OnEnd() override;

    /// A random point of the walkable ground inside the rectangle; false when none was drawn.
    bool AreaPoint(platform::Vector3& out);

private:
    platform::Ref<platform::NavAgent> navMeshAgent;
};
