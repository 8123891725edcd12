#pragma once
// An animator controller: the parameters, layers, states, clip events and transitions that an
// Animator runs. Authored as JSON under assets/anim/ and shared by every animator that names it.
//
//   {
//     "parameters": [ {"name": "Forward", "type": "float"}, {"name": "FallDown", "type": "trigger"} ],
//     "layers": [ {
//       "name": "Base", "weight": 1, "defaultState": "Idle",
//       "states": [
//         {"name": "Idle", "length": 1, "loop": true},
//         {"name": "Attack", "length": 0.6, "pose": "attack",
//          "events": [ {"time": 0.2, "method": "EnablePunch"}, {"time": 0.4, "method": "DisablePunch"} ],
//          "transitions": [ {"to": "Idle", "exitTime": 1} ] } ],
//       "anyState": [ {"to": "Fall", "conditions": [ {"parameter": "FallDown"} ]} ]
//     } ]
//   }

#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"
#include "platform/data/Resources.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AnimatorParameterType { Bool, Int, Float, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    /// Starting value (bools and triggers: 0 or 1; ints: whole numbers).
    float defaultValue = 0;
};

/// A moment of a clip that calls a named method on the components of the animator's object.
struct AnimationEvent {
    /// Seconds into the clip. [0, length]
    float time = 0;
    std::string method;
    /// None, or one bool, int, float or text.
    MethodArg arg;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    /// Index into AnimatorController::parameters.
    int parameter = 0;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    /// Index of the destination state in its layer.
    int to = 0;
    /// All must hold.
    std::vector<AnimatorCondition> conditions;
    /// Normalised time of the source state from which the transition may fire (< 0: any time).
    float exitTime = -1;
    /// Any-state transitions only: may re-enter the state that is playing.
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    /// Seconds of one pass of the clip. [> 0]
    float length = 1;
    bool loop = false;
    /// Playback rate of this state. [>= 0]
    float speed = 1;
    /// The stick-figure pose the renderer draws ("idle", "run", "attack", "dance", "fall", "hold").
    std::string pose;
    /// Metres per second in the object's own axes, applied while root motion is on (base layer).
    Vector3 rootMotion{0};
    /// Sorted by time.
    std::vector<AnimationEvent> events;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    /// Starting weight. [0, 1]
    float weight = 1;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    /// Tried before the playing state's own transitions.
    std::vector<AnimatorTransition> anyState;

    /// Index of the state named `stateName`, or -1.
    int FindState(std::string_view stateName) const;
};

class AnimatorController : public Asset {
public:
    std::vector<AnimatorParameter> parameters;
    /// At least one; each has at least one state.
    std::vector<AnimatorLayer> layers;

    /// Index of the parameter, or -1.
    int FindParameter(std::string_view name) const;
    /// Index of the layer, or -1.
    int FindLayer(std::string_view name) const;

    /// Builds a controller from JSON text; nullptr (and one logged error naming `sourceName`, the
    /// JSON pointer and what was expected) when the text is not a valid controller.
    static std::shared_ptr<const AnimatorController> Parse(std::string_view text,
                                                           const std::string& sourceName);
    /// The controller at a resource path ("anim/Stickman" is assets/anim/Stickman.json) through
    /// Resources, loaded once and shared; nullptr when missing, invalid or outside the assets
    /// folder (logged once, however many animators name it).
    static std::shared_ptr<const AnimatorController> Load(const std::string& resourcePath);
    /// The reading step Resources::Load<AnimatorController> uses; nullptr after failing the reader.
    static std::shared_ptr<Asset> ReadJson(const data::Json& json, data::Reader& reader);
};

}  // namespace platform
