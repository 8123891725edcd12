#pragma once
// The runner's item. Free lipsticks stand along the path; a lipstick of the formation that touches
// one adds it at the back. In the formation it leans forward and back as its row moves along the
// path, draws a trail of its colour and is knocked off by obstacles (tag "Special").

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

#include <memory>

class ColoredMaterial;
namespace platform {
class TrailRenderer;
}
namespace Tovrin::Group {
class GroupManager;
}

class Lipstick : public platform::Component {
public:
    /// The formation that holds it.
    platform::Ref<Tovrin::Group::GroupManager> groupMgr;
    platform::Color stickColor = platform::Color::White();
    /// Index of stickColor in the colour list (and of the lips' texture).
    int colorIndex = 0;
    /// Draw a colour at creation (never the first or the last of the list).
    bool isRandColor = true;
    /// The first trail among its descendants.
    platform::Ref<platform::TrailRenderer> trail;
    std::shared_ptr<ColoredMaterial> colorSet;
    /// Its first child: the part that leans. That one's first child shows the colour.
    platform::Ref<platform::Transform> wiveModel;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerBegin(platform::Collider& other) override;

    /// Colours the model and the trail with stickColor.
    void ApplyColor();

private:
    platform::Tween wive;
    int leanDir = 0;
    double leanStarted = -1;
    platform::Vector3 parentPrePos{0};
    platform::Vector3 parentCurPos{0};
};
