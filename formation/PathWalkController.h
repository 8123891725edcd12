#pragma once
// Carries the formation along the level: every frame the walker moves forward at a constant speed
// from one path point to the next, following each point's step kind, and raises events at each
// point, on step ends and at the end. A horizontal drag moves the handler (the formation's first
// row) sideways, a drag across the screen's usable width crossing the whole path, clamped so that
// the first row stays inside the path.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

#include <vector>

namespace platform {
class BoxCollider;
}
namespace Tovrin::Group {
class GroupManager;
}

namespace Tovrin::Path {

class SneakWalker;

enum class MoveType { Forward = 0, Right = 1, Left = 2, Backward = 3, StepEnd = 4, End = 5 };
enum class WalkerStatu { Ready = 0, Idle = 1, Walking = 2, End = 3 };

using PathWalkMsgHandler = platform::Event<>;
using PathWalkPointHandler = platform::Event<int>;
using PathWalkVectore3Handler = platform::Event<platform::Vector3>;

class PathWalkController : public platform::Component {
public:
    /// The path points in order. [>= 2]
    std::vector<platform::Ref<platform::Transform>> pointList;
    /// How to leave each point; the last point's entry is End.
    std::vector<MoveType> pathList;
    /// What is carried along the path.
    platform::Ref<platform::Transform> walker;
    /// Metres per second.
    float speed = 6;
    /// Metres across the path. [> 0]
    float pathWidth = 6;
    /// What a drag moves sideways (the formation's first row).
    platform::Ref<platform::Transform> handler;
    /// Pixels of drag per metre; worked out from the screen at start.
    float perUnitPixel = 100;
    /// Metres kept between the handler and the path's edge.
    float boundPadding = 0.1f;
    /// Clamp sideways moves to the path.
    bool isCheckWidth = true;
    /// Hand every sideways move to a sneak walker as well.
    bool isSneakWalker = true;

    PathWalkMsgHandler OnGetEnd;
    PathWalkMsgHandler OnGetStepEnd;
    PathWalkPointHandler OnGetPoint;
    PathWalkVectore3Handler OnHandlerMove;

    WalkerStatu Statu() const { return statu; }
    /// Writing Ready puts the walker back on the first point.
    void Statu(WalkerStatu value);
    float GetPathTotalLength() const { return -1; }
    float GetPathCurrentLength() const { return currentLength; }
    void WalkerPause() { statu = WalkerStatu::Idle; }
    void WalkerPlay() { statu = WalkerStatu::Walking; }
    /// The drag handler: `direct` a unit direction, `distance` screen pixels.
    void HandlerSlide(platform::Vector3 direct, float distance);
    /// Bounds from the handler's whole box width.
    void UpdateBounds();
    /// Bounds from the first row's half-width.
    void UpdateBounds(float width);

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override { WalkByPath(); }

    int currentIndex() const { return curIndex; }
    float left() const { return leftBounds; }
    float right() const { return rightBounds; }

private:
    void WalkByPath();
    void WalkForward();
    void WalkCorner() {}
    void GetNextPoint();
    bool IsLastPoint() const;
    bool PathUsable() const;
    /// Sets both bounds from the margin left for the handler, never crossing over.
    void SetBounds(float halfRoom);

    WalkerStatu statu = WalkerStatu::Ready;
    platform::Ref<platform::Transform> current, currentTarget;
    int curIndex = 0;
    float currentLength = 0;
    platform::Ref<platform::BoxCollider> childBox;
    float leftBounds = 0, rightBounds = 0;
    platform::Tween curTweenZ;
    platform::Ref<SneakWalker> sneak;
    platform::Ref<Tovrin::Group::GroupManager> groupMgr;
    bool warnedPath = false;
};

}  // namespace Tovrin::Path
