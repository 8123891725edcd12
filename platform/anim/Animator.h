#pragma once
// Animator: runs an animator controller on a scene object. Game code drives it through
// parameters (the stickman's "Forward", "ActionIndex", "FallDown"...), layer weights and Play;
// clip events call named methods on the object's components; the renderer poses the stick figure
// from each layer's current state and normalised time.
//
// Animators advance in the world's frame step, after every component's frame moment (so a
// parameter set in a frame moment is seen in the same frame): per layer, first at most one
// transition fires, then the playing state advances and its clip events fire. Most frames of most
// animators only move the layers' clocks: that part is worked out on the world's threads, and
// committed (or, for an animator that changes state, fires events or moves its object, or was
// touched since, advanced in full) one animator after another on the game's thread, in order.

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// What a layer is playing.
struct AnimatorStateInfo {
    /// Empty when the animator has no controller.
    std::string name;
    /// The state's stick-figure pose (its name when the controller names none).
    std::string pose;
    /// Passes completed plus the fraction of the current one; a non-looping state stops at 1.
    float normalizedTime = 0;
    /// Seconds of one pass.
    float length = 0;
    bool loop = false;
};

class Animator : public Component {
public:
    /// Resource path of the controller ("anim/Stickman"); loaded when the animator is created.
    std::string controller;
    /// Base-layer states with a root motion move the object while this is on.
    bool applyRootMotion = false;
    /// Playback rate of every layer. [>= 0]
    float speed = 1;

    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;

    /// Replaces the controller (parameters and states start over); nullptr leaves none.
    void SetController(std::shared_ptr<const AnimatorController> c);
    const AnimatorController* runtimeController() const { return controller_.get(); }

    // Parameters. Unknown names and wrong types change nothing and are logged once per name.
    void SetBool(const std::string& name, bool value);
    void SetInteger(const std::string& name, int value);
    void SetFloat(const std::string& name, float value);
    /// Stays set until a transition that tests it fires (which consumes it) or ResetTrigger.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetBool(const std::string& name) const;
    int GetInteger(const std::string& name) const;
    float GetFloat(const std::string& name) const;
    /// The trigger is set and not yet consumed.
    bool GetTrigger(const std::string& name) const;
    bool HasParameter(std::string_view name) const;

    // Layers.
    int layerCount() const { return static_cast<int>(layers_.size()); }
    /// Index of the layer, or -1.
    int GetLayerIndex(std::string_view name) const;
    std::string GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    /// Layers at weight 0 still run their states but fire no clip events. [0, 1]
    void SetLayerWeight(int layer, float weight);

    /// Plays `stateName` on `layer` (-1: the first layer that has it) from `normalizedTime`
    /// (0: from its start); clip events before that time do not fire.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
    AnimatorStateInfo GetCurrentState(int layer = 0) const;
    bool IsInState(std::string_view stateName, int layer = 0) const;

    /// Advances every layer by `dt` scaled seconds (the world's frame step calls it).
    void Advance(float dt);

private:
    friend class AnimatorSystem;
    // Layers a frame's plan holds; an animator with more advances in full.
    static constexpr int kPlannedLayers = 4;
    // What this frame's advance does when it only moves the layers' clocks (no transition, no
    // clip event, no root motion), worked out from the animator as it stood.
    struct Plan {
        std::uint64_t edits = 0;
        float speed = 0;
        bool applyRootMotion = false;
        bool clocksOnly = false;
        int layers = 0;
        double to[kPlannedLayers] = {};
    };
    /// Fills `plan` from the animator as it stands; reads only (safe on a worker thread).
    void PlanAdvance(float dt, Plan& plan) const;
    /// Applies a clocks-only plan made since the last change to the animator; false when it must
    /// advance in full.
    bool CommitPlan(const Plan& plan);
    bool WouldTransition(int layer) const;

    struct LayerRun {
        float weight = 1;
        int state = 0;
        double time = 0;      // seconds into the state, passes unwrapped
        bool fresh = true;    // nothing played since entering: events at the entry time still fire
        unsigned serial = 0;  // bumped on every state change, so events stop when a callback switches
    };

    int Param(const std::string& name, const char* what) const;
    bool Check(int param, AnimatorParameterType type, const std::string& name, const char* what) const;
    void Enter(int layer, int state, float normalizedTime);
    bool TryTransitions(int layer);
    bool Holds(const AnimatorTransition& t, int layer) const;
    void FireEvents(int layer, double from, double to, bool includeFrom);
    void CallEvent(const AnimationEvent& e, int layer);
    void Warn(const std::string& key, const std::string& text) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<float> values_;
    std::vector<LayerRun> layers_;
    // Bumped by every change a plan depends on (parameters, weights, states, the controller).
    std::uint64_t edits_ = 0;
    bool registered_ = false;
    std::uint64_t joined_ = 0;    // when it first joined the world's animators
    std::size_t activeSlot_ = 0;  // its place in the system's active list while on
    mutable std::vector<std::string> warned_;
};

}  // namespace platform
