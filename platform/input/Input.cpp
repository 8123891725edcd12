/*
 * Turns window events and timed scripted events into one pointer and axis state per frame. The
 * feeding methods only store events; BeginFrame applies the window events first, then the scripted
 * ones that are due, and smooths the axes last. Apply may refuse an event, which then stays at the
 * head of its queue with everything behind it until the next frame.
 */
#include "platform/input/Input.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Scripted times are compared with the world's accumulated frame times, which carry float error.
constexpr double kTimeSlack = 1e-6;
}  // namespace

Input::Input(World& world) : world_(world) {}

void Input::Queue(Event e) { pending_.push_back(e); }

void Input::WindowPointer(PointerPhase phase, float x, float y, std::int64_t id) {
    Event e;
    e.kind = Kind::Pointer;
    e.phase = phase;
    e.position = {x, y};
    // The y flip waits until the event is applied, so a resize queued before it already counts.
    e.windowSpace = true;
    e.id = id;
    Queue(e);
}

void Input::WindowKey(Key key, bool down) {
    Event e;
    e.kind = Kind::Key;
    e.key = key;
    e.keyDown = down;
    Queue(e);
}

void Input::WindowResized(int width, int height) {
    Event e;
    e.kind = Kind::Resize;
    e.width = width;
    e.height = height;
    Queue(e);
}

void Input::ScriptPointer(PointerPhase phase, Vector2 screen, double time, std::int64_t id) {
    Event e;
    e.kind = Kind::Pointer;
    e.phase = phase;
    e.position = screen;
    e.id = id;
    e.time = time;
    // Stable by time: events scripted for the same moment apply in the order they were given.
    auto at = std::upper_bound(script_.begin(), script_.end(), time,
                               [](double t, const Event& ev) { return t < ev.time; });
    script_.insert(at, e);
}

void Input::ScriptDrag(Vector2 from, Vector2 to, double startTime, float seconds, float step) {
    // Negated comparisons also catch NaN: such a duration becomes 0, and such a step 1/60.
    if (!(seconds >= 0)) seconds = 0;
    if (!(step > 0)) step = 1.0f / 60.0f;
    ScriptPointer(PointerPhase::Down, from, startTime);
    // Counts intervals, not moves: 1 s with a step of 0.25 s gives 4, so moves fall at 0.25, 0.5
    // and 0.75 s and the up at 1 s closes the last. A duration of 0 still gives one interval,
    // hence a down and an up at the same time, kept in that order by the stable insertion.
    const int moves = std::max(1, static_cast<int>(std::ceil(seconds / step - 1e-6)));
    for (int i = 1; i < moves; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(moves);
        ScriptPointer(PointerPhase::Move, from + (to - from) * t, startTime + seconds * t);
    }
    ScriptPointer(PointerPhase::Up, to, startTime + seconds);
}

void Input::ScriptAxis(std::string_view axis, float value, double time) {
    const int index = AxisIndex(axis);
    if (index < 0) {
        Log::Warning("Input: no axis named '{}' to script (use \"Horizontal\" or \"Vertical\")", axis);
        return;
    }
    Event e;
    e.kind = Kind::Axis;
    e.axis = index;
    e.value = value;
    e.time = time;
    auto at = std::upper_bound(script_.begin(), script_.end(), time,
                               [](double t, const Event& ev) { return t < ev.time; });
    script_.insert(at, e);
}

void Input::BeginFrame() {
    down_ = up_ = false;
    changedThisFrame_ = false;

    // A refused window event also holds back the script, so scripted events cannot overtake it.
    // With a down and an up both waiting, the first frame takes the down and stops at the up,
    // which the next frame applies before anything else.
    bool deferred = false;
    while (!pending_.empty()) {
        if (!Apply(pending_.front())) {
            deferred = true;
            break;
        }
        pending_.pop_front();
    }
    const double now = world_.time.unscaledTime + kTimeSlack;
    while (!deferred && !script_.empty() && script_.front().time <= now) {
        if (!Apply(script_.front())) break;
        script_.pop_front();
    }
    held_ = hasPrimary_;

    // Smoothing runs on real time, so menus shown at a time scale of 0 still read the keys.
    const float dt = world_.time.unscaledDeltaTime;
    for (int i = 0; i < 2; ++i) {
        const float raw = RawAxis(i);
        float& s = smoothed_[i];
        if (raw != 0) {
            if (s * raw < 0) s = 0;  // reversing starts from the centre, not from the far side
            // At the default sensitivity of 3, a held key brings the axis from 0 to 1 in about a
            // third of a second. Negative settings count as 0.
            s = math::MoveTowards(s, raw, std::max(0.0f, axisSensitivity) * dt);
        } else {
            s = math::MoveTowards(s, 0.0f, std::max(0.0f, axisGravity) * dt);
        }
    }
}

// True means the event is finished with, even if it was ignored; false must leave the state
// untouched, because the same event is applied again next frame.
bool Input::Apply(const Event& e) {
    switch (e.kind) {
        case Kind::Key:
            if (e.key < Key::Count) keys_[static_cast<int>(e.key)] = e.keyDown;
            return true;
        case Kind::Resize:
            if (e.width <= 0 || e.height <= 0) {
                Log::Warning("Input: window size {}x{} ignored, keeping {}x{}", e.width, e.height,
                             world_.screen.width, world_.screen.height);
                return true;
            }
            world_.screen.width = e.width;
            world_.screen.height = e.height;
            return true;
        case Kind::Axis:
            // The value holds until another scripted event for this axis replaces it; ClearScript
            // empties the queue but does not reset it.
            scriptedAxis_[e.axis] = std::isfinite(e.value) ? math::Clamp(e.value, -1.0f, 1.0f) : 0.0f;
            return true;
        case Kind::Pointer: break;
    }

    if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
        if (!warnedBadEvent_)
            Log::Warning("Input: pointer event with a position that is not a number ignored");
        warnedBadEvent_ = true;
        return true;
    }
    // With a window 720 pixels high, a window y of 100 becomes 620.
    const Vector2 p = e.windowSpace
                          ? Vector2(e.position.x, static_cast<float>(world_.screen.height) - e.position.y)
                          : e.position;
    // `primary_` keeps its last id after the pointer goes up, so the id alone does not prove a
    // primary exists.
    const bool isPrimary = hasPrimary_ && e.id == primary_;
    const bool known = contacts_.count(e.id) != 0;

    switch (e.phase) {
        case PointerPhase::Down:
            if (known) {  // a repeated down is a move
                contacts_[e.id] = p;
                if (isPrimary) position_ = p;
                return true;
            }
            // The first contact to go down while there is no primary becomes the primary. Others
            // are only recorded, and none is promoted when the primary lifts: that takes a new
            // down.
            if (!hasPrimary_) {
                // Refused before the contact is recorded; otherwise the retry would find it known
                // and treat the down as a move.
                if (changedThisFrame_) return false;
                hasPrimary_ = true;
                primary_ = e.id;
                down_ = true;
                changedThisFrame_ = true;
                position_ = downPosition_ = p;
            }
            contacts_[e.id] = p;
            return true;
        case PointerPhase::Move:
            if (known) contacts_[e.id] = p;
            // The mouse moves the pointer without a button too; a free finger does not.
            if (isPrimary || (!hasPrimary_ && e.id == kMouse)) position_ = p;
            return true;
        case PointerPhase::Up:
            if (!known) return true;
            if (isPrimary) {
                // The contact must also stay recorded here, or the retried up would be dropped as
                // unknown.
                if (changedThisFrame_) return false;
                hasPrimary_ = false;
                up_ = true;
                changedThisFrame_ = true;
                position_ = p;
            }
            contacts_.erase(e.id);
            return true;
    }
    return true;
}

int Input::AxisIndex(std::string_view name) {
    if (name == "Horizontal") return 0;
    if (name == "Vertical") return 1;
    return -1;
}

// Two keys for the same direction count once and opposite directions cancel: Right with D gives 1,
// Right with A gives 0. The scripted value is added before the clamp, so Right plus a scripted
// -0.25 reads 0.75.
float Input::RawAxis(int axis) const {
    auto key = [this](Key k) { return keys_[static_cast<int>(k)] ? 1.0f : 0.0f; };
    float keys = 0;
    if (axis == 0) {
        keys = std::min(1.0f, key(Key::Right) + key(Key::D)) - std::min(1.0f, key(Key::Left) + key(Key::A));
    } else {
        keys = std::min(1.0f, key(Key::Up) + key(Key::W)) - std::min(1.0f, key(Key::Down) + key(Key::S));
    }
    return math::Clamp(keys + scriptedAxis_[axis], -1.0f, 1.0f);
}

int Input::CheckedAxis(std::string_view name) const {
    const int index = AxisIndex(name);
    if (index < 0 && std::find(warnedAxes_.begin(), warnedAxes_.end(), name) == warnedAxes_.end()) {
        // Remembering the name keeps a getter called every frame from filling the log.
        warnedAxes_.emplace_back(name);
        Log::Warning("Input: no axis named '{}' (there are \"Horizontal\" and \"Vertical\"), reading 0",
                     name);
    }
    return index;
}

float Input::GetAxis(std::string_view name) const {
    const int index = CheckedAxis(name);
    return index < 0 ? 0.0f : smoothed_[index];
}

float Input::GetAxisRaw(std::string_view name) const {
    const int index = CheckedAxis(name);
    return index < 0 ? 0.0f : RawAxis(index);
}

}  // namespace platform
