#pragma once
// Tree tasks of computer deck carriers: walk to the nearest free piece until the deck grows, and
// go after a carrier that holds less to knock it over.

#include "platform/bt/Task.h"
#include "platform/bt/Variable.h"

#include <string>
#include <vector>

namespace platform {
class NavAgent;
}

namespace Tovrin {

class BaseController;

/// Walks the owner's agent to the nearest free item tagged `collection` (re-chosen every tick, as
/// pieces are taken by others) until the deck of `me` grows: success. Fails when there is no free
/// item, or after `timeout` seconds (that piece is passed over until the deck grows).
class SeekFreeItem : public platform::Task {
public:
    platform::SharedFloat speed{4.0f};
    /// The carrier whose deck counts (the owner itself for a computer carrier).
    platform::SharedTransform me;
    std::string collection = "Wood";
    /// Receives the piece walked to.
    platform::SharedTransform found;
    /// [> 0] seconds
    float timeout = 8;

    void OnAwake() override;
    void OnStart() override;
    platform::TaskStatus OnUpdate() override;

private:
    platform::Ref<platform::NavAgent> agent;
    platform::Ref<platform::SceneObject> current;
    /// Pieces given up on since the deck last grew.
    std::vector<platform::Ref<platform::SceneObject>> passedOver;
    int startCount = 0;
    double startTime = 0;
};

/// Walks the owner's agent into the nearest carrier within `range` that holds at least one item
/// and fewer than `me`: success once it lies knocked over; failure when there is none, or after
/// `timeout` seconds.
class ChaseWeaker : public platform::Task {
public:
    platform::SharedFloat speed{5.0f};
    platform::SharedTransform me;
    /// [metres]
    float range = 6;
    /// [> 0] seconds
    float timeout = 4;

    void OnAwake() override;
    void OnStart() override;
    platform::TaskStatus OnUpdate() override;

private:
    platform::Ref<platform::NavAgent> agent;
    platform::Ref<BaseController> prey;
    double startTime = 0;
};

}  // namespace Tovrin
