#pragma once
// StickFigure: a stickman drawn as a few capsules and a ball — torso, head, arms, legs — posed
// from where its body parts are. The figure drawer takes a pose from anywhere (a puppet's bodies,
// or the walking cycle below for figures without a body).

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <string_view>

namespace platform {

class DrawList;

/// Where the parts of a stick figure are, in world space.
struct StickPose {
    Vector3 hips{0, 0.6f, 0};
    Vector3 neck{0, 1.1f, 0};
    Vector3 head{0, 1.3f, 0};
    Vector3 handLeft{-0.25f, 0.7f, 0};
    Vector3 handRight{0.25f, 0.7f, 0};
    Vector3 footLeft{-0.12f, 0, 0};
    Vector3 footRight{0.12f, 0, 0};
};

/// What the figure is doing, as the animator names its states.
enum class StickMotion { Idle, Run, Attack, Dance, Fall, Hold };

/// The motion an animator state's pose names ("idle", "run", "attack", "dance", "fall", "hold");
/// false for other names.
bool StickMotionOfPose(std::string_view pose, StickMotion& motion);

/// A pose for a figure standing on `placement`'s origin, facing its forward, `height` metres tall,
/// `phase` seconds into `motion`.
StickPose PoseStickFigure(const Matrix4& placement, float height, StickMotion motion, float phase);

/// Adds the figure's capsules and head (two batches for any number of figures).
void AddStickFigure(DrawList& list, const StickPose& pose, const Color& color, float limbRadius,
                    float headRadius);

/// A stick figure drawn at its object, moving through one of the motions. With an animator on the
/// same object, the animator's current state picks the motion and how far into it the figure is;
/// with a puppet, the figure follows the puppet's torso and hands.
class StickFigure : public Component {
public:
    Color color{0.2f, 0.45f, 0.95f, 1};
    /// Metres from feet to the top of the head. [> 0]
    float height = 1.2f;
    StickMotion motion = StickMotion::Idle;
    /// Cycles per second of the motion. [>= 0]
    float speed = 1;
    /// Seconds into the motion at which this figure starts, so a crowd does not move in step.
    float phaseOffset = 0;
    bool castShadows = true;

    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace platform

PLATFORM_ENUM(platform::StickMotion, {"Idle", 0}, {"Run", 1}, {"Attack", 2}, {"Dance", 3}, {"Fall", 4},
              {"Hold", 5});
