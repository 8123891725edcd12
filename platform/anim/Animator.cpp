/*
 * Runs animation state machines: in a frame each layer may take one transition, moves its clock
 * and fires the clip events the clock passed. AnimatorSystem::Frame first lets PlanAdvance work
 * out, in parallel and without changing any animator, which ones need nothing but new clock
 * values. It then goes through them in joining order, where CommitPlan writes those clocks and the
 * rest run Advance in full. The counter edits_ ties the two phases together: a change to
 * parameters, weights, states or controller raises it, and a plan made under an older count is
 * refused. PlanAdvance and Advance must therefore keep to the same steps.
 */
#include "platform/anim/Animator.h"

#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// A looping clip advances at most this many passes in one frame: a long stall (or a very short
// clip) must not turn one frame into thousands of event calls. The time beyond is skipped.
constexpr double kMaxPassesPerFrame = 64;

// Where a layer's clock stands after `dt` at `rate` in state `s`, from `from`: the one rule the
// frame's plan and the full advance share, so a planned frame lands on the same bits.
double ClockAfter(const AnimatorState& s, double from, float dt, float rate) {
    double step = double(dt) * rate * s.speed;
    // For a looping clip of 0.5 seconds the step is cut to 32 seconds of clip time.
    if (s.loop) step = std::min(step, kMaxPassesPerFrame * s.length);
    // A looping clock is not wrapped back to 0; it keeps growing, and FireEvents and Holds rely on
    // that to tell one pass from the next.
    double to = from + step;
    // A clip that does not loop stays at its length, so later frames find to equal to from and do
    // not fire its events again.
    if (!s.loop) to = std::min(to, double(s.length));
    return to;
}

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

}  // namespace

PLATFORM_COMPONENT(Animator) {
    type.Field("controller", &Animator::controller);
    type.Field("applyRootMotion", &Animator::applyRootMotion);
    type.Field("speed", &Animator::speed);
}

// ---- system --------------------------------------------------------------------------------

void AnimatorSystem::Add(Animator& animator) {
    animators_.emplace_back(animator);
    // The joining number never changes afterwards; it is the key Frame sorts by when an animator
    // is turned on again.
    animator.joined_ = ++joins_;
}

void AnimatorSystem::Activate(Animator& animator) {
    // One turned on again goes back to its place by joining order before the next frame.
    if (!active_.empty() && active_.back() && active_.back()->joined_ > animator.joined_) unsorted_ = true;
    // The remembered slot lets Deactivate find the entry without a search.
    animator.activeSlot_ = active_.size();
    active_.push_back(&animator);
}

void AnimatorSystem::Deactivate(Animator& animator) {
    // The slot number may be out of date or already emptied, so the entry must still be this
    // animator before it is cleared.
    if (animator.activeSlot_ >= active_.size() || active_[animator.activeSlot_] != &animator) return;
    // Emptied rather than erased, so that the other animators' slot numbers and the index of a
    // running Frame loop stay valid.
    active_[animator.activeSlot_] = nullptr;
    ++holes_;
}

void AnimatorSystem::Frame(float dt) {
    if (unsorted_ || holes_) {
        // The list is closed up only here, before any index of this frame is in use. Slots A,
        // empty, C become A, C, so C moves from slot 2 to 1 and the renumbering below has to
        // follow.
        std::erase(active_, nullptr);
        holes_ = 0;
        if (unsorted_)
            std::stable_sort(active_.begin(), active_.end(),
                             [](const Animator* a, const Animator* b) { return a->joined_ < b->joined_; });
        unsorted_ = false;
        for (std::size_t i = 0; i < active_.size(); ++i) active_[i]->activeSlot_ = i;
    }
    // By index: a clip event may instantiate objects with animators, which join at the end and
    // first advance next frame, or turn animators off, which leave their slot empty.
    const std::size_t n = active_.size();
    plans_.resize(n);
    constexpr std::size_t kAnimatorsPerChunk = 256;
    // PlanAdvance is const and each index writes only its own plans_[i], so the chunks share
    // nothing that is written.
    world_.jobs.ParallelFor(n, kAnimatorsPerChunk,
                            [this, dt](std::size_t begin, std::size_t end, std::size_t) {
                                for (std::size_t i = begin; i < end; ++i)
                                    if (const Animator* a = active_[i]) a->PlanAdvance(dt, plans_[i]);
                            });
    // A clip event may change an animator later in the list (its parameters, its state, its
    // speed): that one's plan no longer holds and it advances in full, as it would have.
    for (std::size_t i = 0; i < n; ++i) {
        // Read again from the list, because an event of an earlier animator may have emptied this
        // slot since the plans were made.
        Animator* a = active_[i];
        if (!a || a->sceneObject().isDestroying()) continue;
        if (plans_[i].clocksOnly && a->CommitPlan(plans_[i])) continue;
        world_.Guard(a, "animator", [a, dt] { a->Advance(dt); });
    }
    // Destroyed animators leave the list of all now and then, at a cost shared over the frames.
    if (animators_.size() > compactAt_) {
        std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
        // The limit doubles with the survivors: with 100 left, the next sweep waits until the list
        // holds more than 264.
        compactAt_ = 2 * animators_.size() + 64;
    }
}

// Destroyed animators stay in the list until the next sweep in Frame, so their empty references
// are filtered out here.
std::vector<Animator*> AnimatorSystem::Animators() const {
    std::vector<Animator*> out;
    out.reserve(animators_.size());
    for (const auto& r : animators_)
        if (Animator* a = r.Get()) out.push_back(a);
    return out;
}

// ---- set-up --------------------------------------------------------------------------------

void Animator::OnCreate() {
    if (!controller.empty()) {
        auto loaded = AnimatorController::Load(controller);
        if (!loaded && world().Module<AnimatorSystem>().FirstReport(controller))
            Log::Error(
                "{}: field 'controller': \"{}\" could not be loaded; the animator stays still (and so "
                "does every other animator naming it)",
                DebugName(), controller);
        // After a failed load this passes null, and both PlanAdvance and Advance leave an animator
        // without a controller where it is.
        SetController(std::move(loaded));
    }
}

void Animator::OnEnabled() {
    AnimatorSystem& system = world().Module<AnimatorSystem>();
    // Enabling can happen many times but joining only once. Add has to run before Activate, which
    // compares joined_ to decide whether the list needs sorting.
    if (!registered_) {
        registered_ = true;
        system.Add(*this);
    }
    system.Activate(*this);
}

void Animator::OnDisabled() {
    if (AnimatorSystem* system = world().FindModule<AnimatorSystem>()) system->Deactivate(*this);
}

// Replaces all running state: values_ and layers_ are rebuilt to match the controller's parameters
// and layers index by index, so values set earlier are lost and each layer starts in its default
// state. With null both stay empty.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    ++edits_;
    controller_ = std::move(c);
    values_.clear();
    layers_.clear();
    if (!controller_) return;
    for (const auto& p : controller_->parameters) values_.push_back(p.defaultValue);
    for (const auto& l : controller_->layers) {
        LayerRun run;
        run.weight = l.weight;
        run.state = l.defaultState;
        layers_.push_back(run);
    }
}

// Each key is logged once per animator. The key leaves out the calling method, so SetBool and
// GetBool on the same missing name give one warning between them.
void Animator::Warn(const std::string& key, const std::string& text) const {
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Log::Warning("{}: {}", DebugName(), text);
}

// ---- parameters ----------------------------------------------------------------------------

int Animator::Param(const std::string& name, const char* what) const {
    if (!controller_) {
        Warn("nocontroller", fmt::format("{} \"{}\": the animator has no controller", what, name));
        return -1;
    }
    const int i = controller_->FindParameter(name);
    if (i < 0)
        Warn("param:" + name, fmt::format("{} \"{}\": no such parameter in controller \"{}\"", what, name,
                                          controller_->resourcePath));
    return i;
}

bool Animator::Check(int param, AnimatorParameterType type, const std::string& name, const char* what) const {
    // Param has already warned when it returns -1, so its result can be passed straight in and no
    // second message follows.
    if (param < 0) return false;
    const AnimatorParameterType actual = controller_->parameters[param].type;
    if (actual == type) return true;
    Warn("type:" + name, fmt::format("{} \"{}\": the parameter is a {}, not a {}", what, name,
                                     TypeName(actual), TypeName(type)));
    return false;
}

void Animator::SetBool(const std::string& name, bool value) {
    const int p = Param(name, "SetBool");
    if (!Check(p, AnimatorParameterType::Bool, name, "SetBool")) return;
    // Bools and triggers share values_ with the numbers, stored as 1 and 0.
    values_[p] = value ? 1 : 0;
    ++edits_;
}

void Animator::SetInteger(const std::string& name, int value) {
    const int p = Param(name, "SetInteger");
    if (!Check(p, AnimatorParameterType::Int, name, "SetInteger")) return;
    values_[p] = value;
    ++edits_;
}

void Animator::SetFloat(const std::string& name, float value) {
    const int p = Param(name, "SetFloat");
    if (!Check(p, AnimatorParameterType::Float, name, "SetFloat")) return;
    // A NaN would make every comparison false and freeze the transitions that read it.
    if (!std::isfinite(value)) {
        Warn("nan:" + name, fmt::format("SetFloat \"{}\": not a finite number, ignored", name));
        return;
    }
    values_[p] = value;
    ++edits_;
}

void Animator::SetTrigger(const std::string& name) {
    const int p = Param(name, "SetTrigger");
    if (!Check(p, AnimatorParameterType::Trigger, name, "SetTrigger")) return;
    values_[p] = 1;
    ++edits_;
}

void Animator::ResetTrigger(const std::string& name) {
    const int p = Param(name, "ResetTrigger");
    if (!Check(p, AnimatorParameterType::Trigger, name, "ResetTrigger")) return;
    values_[p] = 0;
    ++edits_;
}

bool Animator::GetBool(const std::string& name) const {
    const int p = Param(name, "GetBool");
    // Check must come first: it turns away the -1 of an unknown name before values_ is indexed.
    return Check(p, AnimatorParameterType::Bool, name, "GetBool") && values_[p] != 0;
}

int Animator::GetInteger(const std::string& name) const {
    const int p = Param(name, "GetInteger");
    return Check(p, AnimatorParameterType::Int, name, "GetInteger") ? static_cast<int>(values_[p]) : 0;
}

float Animator::GetFloat(const std::string& name) const {
    const int p = Param(name, "GetFloat");
    return Check(p, AnimatorParameterType::Float, name, "GetFloat") ? static_cast<float>(values_[p]) : 0.0f;
}

bool Animator::GetTrigger(const std::string& name) const {
    const int p = Param(name, "GetTrigger");
    return Check(p, AnimatorParameterType::Trigger, name, "GetTrigger") && values_[p] != 0;
}

// Asks the controller directly instead of going through Param, so looking for a missing name logs
// nothing.
bool Animator::HasParameter(std::string_view name) const {
    return controller_ && controller_->FindParameter(name) >= 0;
}

// ---- layers and states ---------------------------------------------------------------------

int Animator::GetLayerIndex(std::string_view name) const {
    return controller_ ? controller_->FindLayer(name) : -1;
}

std::string Animator::GetLayerName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return controller_->layers[layer].name;
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0;
    return layers_[layer].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || layer >= layerCount()) {
        Warn("layer:" + std::to_string(layer),
             fmt::format("SetLayerWeight: no layer {} (the animator has {})", layer, layerCount()));
        return;
    }
    // A weight of 0 silences the layer's clip events, but its clock and transitions go on running.
    layers_[layer].weight = std::isfinite(weight) ? math::Clamp01(weight) : 0.0f;
    ++edits_;
}

void Animator::Enter(int layer, int state, float normalizedTime) {
    LayerRun& run = layers_[layer];
    const AnimatorState& s = controller_->layers[layer].states[state];
    run.state = state;
    // A start of 0.5 in a clip of 2 seconds sets the clock to 1 second. Negative or non-finite
    // starts become 0, and only a looping clip may start beyond its end.
    double t = std::max(0.0f, std::isfinite(normalizedTime) ? normalizedTime : 0.0f) * double(s.length);
    if (!s.loop) t = std::min(t, double(s.length));
    run.time = t;
    // Marks that the clock has not moved since entry, so an event lying exactly on the start time
    // still fires at the next advance.
    run.fresh = true;
    // Raised even when the same state is entered again, which is how FireEvents notices a restart
    // that the state index would not show.
    ++run.serial;
    ++edits_;
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    if (!controller_) {
        Warn("nocontroller", fmt::format("Play \"{}\": the animator has no controller", stateName));
        return;
    }
    if (layer >= layerCount()) {
        Warn("play:" + stateName, fmt::format("Play \"{}\": no layer {}", stateName, layer));
        return;
    }
    // A negative layer searches them all from 0 up, and the first one that has the state plays it;
    // the others are left alone.
    const int first = layer < 0 ? 0 : layer;
    const int last = layer < 0 ? layerCount() - 1 : layer;
    for (int l = first; l <= last; ++l) {
        const int s = controller_->layers[l].FindState(stateName);
        if (s >= 0) {
            Enter(l, s, normalizedTime);
            return;
        }
    }
    Warn("play:" + stateName, fmt::format("Play \"{}\": no such state in controller \"{}\"", stateName,
                                          controller_->resourcePath));
}

AnimatorStateInfo Animator::GetCurrentState(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount()) return info;
    const LayerRun& run = layers_[layer];
    const AnimatorState& s = controller_->layers[layer].states[run.state];
    info.name = s.name;
    info.pose = s.pose.empty() ? s.name : s.pose;
    info.length = s.length;
    info.loop = s.loop;
    // Goes past 1 for a looping clip: 3 seconds into a clip of 2 seconds reads 1.5.
    info.normalizedTime = static_cast<float>(run.time / s.length);
    return info;
}

bool Animator::IsInState(std::string_view stateName, int layer) const {
    if (layer < 0 || layer >= layerCount()) return false;
    return controller_->layers[layer].states[layers_[layer].state].name == stateName;
}

// ---- running -------------------------------------------------------------------------------

bool Animator::Holds(const AnimatorTransition& t, int layer) const {
    // A negative exitTime means there is no time to wait for. Otherwise the unwrapped clock is
    // compared, so 0.75 on a clip of 2 seconds holds from 1.5 seconds on and stays true in later
    // passes. All conditions must hold as well; with none, the time alone decides.
    if (t.exitTime >= 0) {
        const LayerRun& run = layers_[layer];
        const double length = controller_->layers[layer].states[run.state].length;
        if (run.time / length < t.exitTime) return false;
    }
    for (const AnimatorCondition& c : t.conditions) {
        const double v = values_[c.parameter];
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If: ok = v != 0; break;
            case ConditionMode::IfNot: ok = v == 0; break;
            case ConditionMode::Greater: ok = v > c.threshold; break;
            case ConditionMode::Less: ok = v < c.threshold; break;
            // Compares whole numbers: the value is truncated and the threshold rounded, so a
            // threshold of 2.9999 still matches 3.
            case ConditionMode::Equals: ok = static_cast<long long>(v) == std::llround(c.threshold); break;
            case ConditionMode::NotEqual: ok = static_cast<long long>(v) != std::llround(c.threshold); break;
        }
        if (!ok) return false;
    }
    return true;
}

// Takes at most one transition per call. Those from any state are tried before the current state's
// own, and within each list the first that holds wins, so their order is their priority.
bool Animator::TryTransitions(int layer) {
    const AnimatorLayer& def = controller_->layers[layer];
    const int current = layers_[layer].state;
    const AnimatorTransition* chosen = nullptr;
    for (const AnimatorTransition& t : def.anyState) {
        // Without this, an any-state transition whose condition stays true would enter its own
        // target again every frame and keep the clip at its start.
        if (t.to == current && !t.canTransitionToSelf) continue;
        if (Holds(t, layer)) {
            chosen = &t;
            break;
        }
    }
    if (!chosen)
        for (const AnimatorTransition& t : def.states[current].transitions)
            if (Holds(t, layer)) {
                chosen = &t;
                break;
            }
    if (!chosen) return false;
    // The trigger belongs to the transition it fired: a second transition never sees it.
    for (const AnimatorCondition& c : chosen->conditions)
        if (controller_->parameters[c.parameter].type == AnimatorParameterType::Trigger)
            values_[c.parameter] = 0;
    Enter(layer, chosen->to, 0);
    return true;
}

void Animator::CallEvent(const AnimationEvent& e, int layer) {
    // A callee may add or remove components; call those that were there when the event fired.
    std::vector<Ref<Component>> targets;
    for (const auto& c : sceneObject().components())
        if (c->typeInfo().FindMethod(e.method)) targets.emplace_back(c.get());
    if (targets.empty()) {
        const AnimatorLayer& def = controller_->layers[layer];
        Warn("event:" + e.method,
             fmt::format("clip event \"{}\" of state \"{}\" (layer \"{}\"): no component on the "
                         "object has that method",
                         e.method, def.states[layers_[layer].state].name, def.name));
        return;
    }
    for (auto& ref : targets) {
        Component* c = ref.Get();
        // An earlier callee may have destroyed this component, which leaves the reference empty.
        if (!c) continue;
        world().Guard(c, "animation event", [c, &e] { c->CallMethod(e.method, e.arg); });
    }
}

void Animator::FireEvents(int layer, double from, double to, bool includeFrom) {
    const LayerRun& run = layers_[layer];
    // Kept by value because a callee may rebuild layers_, after which run no longer refers to a
    // live entry.
    const unsigned serial = run.serial;
    // This shared copy also keeps the old controller alive, and with it s and the event being
    // called, if a callee replaces it.
    const auto controllerAtStart = controller_;
    const AnimatorState& s = controller_->layers[layer].states[run.state];
    if (s.events.empty()) return;
    const double length = s.length;
    // For a looping clip of 1 second going from 0.9 to 2.1, passes 0 to 2 are walked. An event at
    // 0.5 is too early in pass 0, fires at 1.5 and lies beyond the end in pass 2.
    const long long firstPass = s.loop ? static_cast<long long>(std::floor(from / length)) : 0;
    const long long lastPass = s.loop ? static_cast<long long>(std::floor(to / length)) : 0;
    for (long long pass = firstPass; pass <= lastPass; ++pass) {
        for (const AnimationEvent& e : s.events) {
            const double at = double(pass) * length + e.time;
            // Leaving the pass here relies on the events being listed in order of time.
            if (at > to) break;
            // The start is left out and the end included, so an event exactly on a frame boundary
            // fires in the earlier frame and not again in the next. includeFrom lets in the one at
            // the start of a newly entered state.
            if (at < from || (at == from && !includeFrom)) continue;
            CallEvent(e, layer);
            // A callee that switched this layer's state, the controller or the animator itself ends
            // the old clip's events here.
            if (controller_ != controllerAtStart || layers_[layer].serial != serial || !isActiveAndEnabled())
                return;
        }
    }
}

// The test of TryTransitions without its effects: no trigger is used up and no state entered. A
// change to the rules there has to be made here too.
bool Animator::WouldTransition(int layer) const {
    const AnimatorLayer& def = controller_->layers[layer];
    const int current = layers_[layer].state;
    for (const AnimatorTransition& t : def.anyState)
        if ((t.to != current || t.canTransitionToSelf) && Holds(t, layer)) return true;
    for (const AnimatorTransition& t : def.states[current].transitions)
        if (Holds(t, layer)) return true;
    return false;
}

// The same steps as Advance, stopping at the first that would do more than move a clock.
void Animator::PlanAdvance(float dt, Plan& plan) const {
    plan.edits = edits_;
    plan.speed = speed;
    plan.applyRootMotion = applyRootMotion;
    // Stays false until the end, so every plain return below means that this animator must advance
    // in full.
    plan.clocksOnly = false;
    plan.layers = 0;
    if (!controller_ || !(dt > 0)) {
        // With no layers to write, CommitPlan only raises edits_, which is all Advance would do
        // here. The negated test also catches a dt that is not a number.
        plan.clocksOnly = true;
        return;
    }
    // The plan has room for kPlannedLayers clocks; an animator with more takes the full path.
    if (layerCount() > kPlannedLayers) return;
    // A negative or non-finite speed makes the clocks stand still.
    const float rate = std::isfinite(speed) ? std::max(0.0f, speed) : 0.0f;
    for (int l = 0; l < layerCount(); ++l) {
        if (WouldTransition(l)) return;
        const LayerRun& run = layers_[l];
        const AnimatorState& s = controller_->layers[l].states[run.state];
        const double from = run.time;
        const double to = ClockAfter(s, from, dt, rate);
        // Root motion moves the object, which is more than a clock, and as in Advance only layer 0
        // causes it.
        if (l == 0 && applyRootMotion && to > from && s.rootMotion != Vector3(0)) return;
        if (run.weight > 0 && (to > from || run.fresh) && !s.events.empty()) {
            const double length = s.length;
            const long long firstPass = s.loop ? static_cast<long long>(std::floor(from / length)) : 0;
            const long long lastPass = s.loop ? static_cast<long long>(std::floor(to / length)) : 0;
            for (long long pass = firstPass; pass <= lastPass; ++pass)
                for (const AnimationEvent& e : s.events) {
                    const double at = double(pass) * length + e.time;
                    if (at > to) break;
                    if (at < from || (at == from && !run.fresh)) continue;
                    // An event is due, and it may run any code, so it is left to FireEvents. The
                    // bounds above must match the ones used there.
                    return;
                }
        }
        plan.to[l] = to;
    }
    plan.layers = layerCount();
    plan.clocksOnly = true;
}

bool Animator::CommitPlan(const Plan& plan) {
    // A bitwise comparison: a speed that is not a number is the same speed again.
    if (plan.edits != edits_ || std::memcmp(&plan.speed, &speed, sizeof speed) != 0 ||
        plan.applyRootMotion != applyRootMotion)
        return false;
    // Advance raises the counter too, so either way of moving the clocks makes older plans
    // invalid.
    ++edits_;
    for (int l = 0; l < plan.layers; ++l) {
        layers_[l].time = plan.to[l];
        layers_[l].fresh = false;
    }
    return true;
}

void Animator::Advance(float dt) {
    ++edits_;
    if (!controller_ || !(dt > 0)) return;
    const float rate = std::isfinite(speed) ? std::max(0.0f, speed) : 0.0f;
    for (int l = 0; l < layerCount(); ++l) {
        // Comes before the clock moves, so a newly entered state already advances in this frame.
        // The state is looked up only afterwards because this call may change it.
        TryTransitions(l);
        LayerRun& run = layers_[l];
        const AnimatorState& s = controller_->layers[l].states[run.state];
        const double from = run.time;
        const double to = ClockAfter(s, from, dt, rate);
        // The clock is stored before any event fires: a callee then reads the new time, and if it
        // calls Play, the time set there is not overwritten.
        run.time = to;
        // Root motion is per second of clip time: 2 units along an axis and a clock step of 0.5
        // seconds move the object by 1.
        if (l == 0 && applyRootMotion && to > from && s.rootMotion != Vector3(0))
            transform().Translate(s.rootMotion * static_cast<float>(to - from), false);
        const bool fresh = run.fresh;
        // Cleared before the events run, so that a state entered by a callee keeps its own mark
        // for the next frame.
        run.fresh = false;
        // A fresh state fires the event on its start time even while the clock stands still, for
        // example at speed 0.
        if (run.weight > 0 && (to > from || fresh)) FireEvents(l, from, to, fresh);
        if (!controller_ || l >= layerCount()) return;  // a clip event replaced the controller
    }
}

}  // namespace platform
