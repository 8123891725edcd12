#include "platform/tween/TweenRunner.h"

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/tween/TweenStore.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace platform {

using namespace tweening;

namespace {

// Frame times add up in float steps; a tween whose length is a whole number of frames must still
// end on that frame.
constexpr double kEndSlack = 1e-6;

// `e` is not clamped, so curves that overshoot carry the value beyond `b`.
Value Lerp(const Value& a, const Value& b, float e) {
    Value r;
    for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * e;
    return r;
}

// The short way round; `e` may leave 0..1 (back and elastic curves overshoot).
Quaternion SlerpShortest(Quaternion a, Quaternion b, float e) {
    // q and -q are the same rotation; flipping one makes the dot product positive and so picks the
    // shorter arc.
    if (glm::dot(a, b) < 0) b = -b;
    // Rounding can push the dot product of unit quaternions just above 1, where acos gives NaN.
    const float cosTheta = std::min(1.0f, glm::dot(a, b));
    Quaternion r;
    // For nearly equal rotations sin(theta) is close to 0 and the division below loses its
    // precision; a straight blend, normalized at the end, is as good there.
    if (cosTheta > 0.9995f) {
        r = Quaternion(a.w + (b.w - a.w) * e, a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e,
                       a.z + (b.z - a.z) * e);
    } else {
        const float theta = std::acos(cosTheta);
        const float s = std::sin(theta);
        r = a * (std::sin((1 - e) * theta) / s) + b * (std::sin(e * theta) / s);
    }
    return glm::normalize(r);
}

// Scrambles the bits, with unsigned wrap-around. It keeps no state: the same input gives the same
// output, which lets a shake be worked out afresh at any time.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Keeps the top 24 bits, as many as a float holds exactly, so the result is in 0..1 and never
// reaches 1 (at most 16777215 / 16777216).
float Unit(std::uint64_t bits) { return static_cast<float>(bits >> 40) / static_cast<float>(1 << 24); }

// Offset of the shake's extreme `k` (1..count); the rest points 0 and count + 1 are zero.
Vector3 ShakeExtreme(const Node& n, int k) {
    if (k <= 0 || k > n.count) return Vector3(0);
    // Odd extremes go to the positive side and even ones to the negative, which makes the motion
    // swing.
    const float side = (k % 2 == 1) ? 1.0f : -1.0f;
    // With fadeOut and a count of 4 the extremes have amplitudes 1, 0.75, 0.5 and 0.25.
    const float amplitude = n.fadeOut ? 1.0f - static_cast<float>(k - 1) / static_cast<float>(n.count) : 1.0f;
    Vector3 dir(side);
    if (n.randomness > 0) {
        // Depends only on the seed and `k`, so every frame between two extremes, and both segments
        // that share one, see the same direction.
        const std::uint64_t h = Mix(n.seed + static_cast<std::uint64_t>(k) * 0x632BE59BD9B4E019ull);
        const Vector3 axis(Unit(Mix(h)) * 2 - 1, Unit(Mix(h + 1)) * 2 - 1, Unit(Mix(h + 2)) * 2 - 1);
        const float angle = (Unit(Mix(h + 3)) * 2 - 1) * n.randomness;
        // An axis of almost no length has no direction to turn about; the plain diagonal is kept
        // then.
        if (math::SqrMagnitude(axis) > 1e-6f) dir = math::AngleAxis(angle, axis) * dir;
        // Turning the diagonal can lift a component above 1; the clamp keeps each axis within its
        // strength in `to`.
        dir = glm::clamp(dir, Vector3(-1), Vector3(1));
    }
    return n.to.v[0] == 0 && n.to.v[1] == 0 && n.to.v[2] == 0 ? Vector3(0)
                                                              : AsVector3(n.to) * dir * amplitude;
}

// The path is count + 1 straight segments, from rest through the extremes and back to rest. With a
// count of 4 and e = 0.5, s is 2.5: halfway between extremes 2 and 3.
Vector3 ShakeOffset(const Node& n, float e) {
    // Written as a negation so that a NaN also gives no offset.
    if (!(e > 0) || e >= 1) return Vector3(0);
    const double s = static_cast<double>(e) * (n.count + 1);
    const int k = static_cast<int>(std::floor(s));
    const float f = static_cast<float>(s - k);
    return glm::mix(ShakeExtreme(n, k), ShakeExtreme(n, k + 1), f);
}

}  // namespace

// ---- values --------------------------------------------------------------------------------

namespace tweening {
Value Pack(float f) { return Value{{f, 0, 0, 0}}; }
Value Pack(const Vector2& p) { return Value{{p.x, p.y, 0, 0}}; }
Value Pack(const Vector3& p) { return Value{{p.x, p.y, p.z, 0}}; }
Value Pack(const Color& c) { return Value{{c.r, c.g, c.b, c.a}}; }
Value Pack(const Quaternion& q) { return Value{{q.x, q.y, q.z, q.w}}; }
}  // namespace tweening

Value TweenRunner::Store::Read(Node& n) {
    Transform* t = n.transform;
    // Every channel but Custom uses the transform without a check, so such a node must have one.
    // Goto tests Alive before a tween gets here.
    switch (n.channel) {
        case Channel::Custom: {
            Value v;
            // Without a getter the start value is all zeros.
            if (n.get) n.get(v);
            return v;
        }
        case Channel::Position: return Pack(t->position());
        case Channel::LocalPosition: return Pack(t->localPosition());
        // A single axis travels in v[0], whichever axis it is; Write puts it back in the same way.
        case Channel::PositionAxis: return Pack(t->position()[n.axis]);
        case Channel::LocalPositionAxis: return Pack(t->localPosition()[n.axis]);
        case Channel::Rotation: return Pack(t->rotation());
        case Channel::LocalRotation: return Pack(t->localRotation());
        // Euler channels carry three plain angles. Blended as numbers, they can turn the long way
        // round, which the quaternion path never does.
        case Channel::RotationEuler: return Pack(t->eulerAngles());
        case Channel::LocalRotationEuler: return Pack(t->localEulerAngles());
        case Channel::LocalScale: return Pack(t->localScale());
    }
    return {};
}

void TweenRunner::Store::Write(Node& n, const Value& v) {
    Transform* t = n.transform;
    switch (n.channel) {
        case Channel::Custom:
            if (n.set) n.set(v);
            return;
        case Channel::Position: t->SetPosition(AsVector3(v)); return;
        case Channel::LocalPosition: t->SetLocalPosition(AsVector3(v)); return;
        case Channel::PositionAxis: {
            // Read again at each write, so that whatever moves the other two axes meanwhile is
            // kept.
            Vector3 p = t->position();
            p[n.axis] = v.v[0];
            t->SetPosition(p);
            return;
        }
        case Channel::LocalPositionAxis: {
            Vector3 p = t->localPosition();
            p[n.axis] = v.v[0];
            t->SetLocalPosition(p);
            return;
        }
        case Channel::Rotation: t->SetRotation(AsQuaternion(v)); return;
        case Channel::LocalRotation: t->SetLocalRotation(AsQuaternion(v)); return;
        case Channel::RotationEuler: t->SetRotation(math::Euler(AsVector3(v))); return;
        case Channel::LocalRotationEuler: t->SetLocalRotation(math::Euler(AsVector3(v))); return;
        case Channel::LocalScale: t->SetLocalScale(AsVector3(v)); return;
    }
}

// `progress` is the time through the current pass, 0..1, already turned round for yoyo passes.
void TweenRunner::Store::Apply(Node& n, float progress) {
    const float e = EaseValue(n.ease, progress);
    Value v;
    switch (n.motion) {
        case Motion::Straight:
            if (progress >= 1) {
                v = n.to;  // exactly the end value, whatever the curve's rounding
            } else if (progress <= 0) {
                v = n.from;
            } else if (n.valueShape == ValueShape::Quaternion) {
                v = Pack(SlerpShortest(AsQuaternion(n.from), AsQuaternion(n.to), e));
            } else {
                v = Lerp(n.from, n.to, e);
            }
            break;
        case Motion::Jump: {
            // The ground path follows the eased value, while the hops below use the raw progress
            // and so all last equally long.
            v = progress >= 1 ? n.to : Lerp(n.from, n.to, e);
            if (progress > 0 && progress < 1) {
                const double hop = static_cast<double>(progress) * n.count;
                const float f = static_cast<float>(hop - std::floor(hop));
                // A parabola that is 0 at both ends of a hop and `height` in its middle. With 2
                // jumps, height 3 and progress 0.25, f is 0.5 and y gains 3 × 4 × 0.25 = 3.
                v.v[1] += n.height * 4 * f * (1 - f);
            }
            break;
        }
        case Motion::Shake: {
            const Vector3 base = AsVector3(n.from);
            // Both ends give exactly the start value, so a shake leaves nothing behind.
            v = Pack(progress >= 1 || progress <= 0 ? base : base + ShakeOffset(n, e));
            break;
        }
    }
    Write(n, v);
}

// ---- playing -------------------------------------------------------------------------------

double TweenRunner::Store::Length(const Node& n) {
    if (n.kind == NodeKind::Call) return 0;
    if (n.loops < 0) return std::numeric_limits<double>::infinity();
    const double pass = n.kind == NodeKind::Sequence ? n.passLength : n.duration;
    return n.delay + pass * n.loops;
}

// The object named in the log when a callback fails: the tween's owner or target, else its
// sequence's.
const Object* TweenRunner::Store::Blame(const Node& n) const {
    for (const Node* x : {&n, &nodes[n.root]}) {
        // The raw pointer may be returned only while its life token says alive; otherwise it would
        // dangle.
        if (x->owner && x->ownerLife && x->ownerLife->alive) return x->owner;
        if (x->target && x->targetLife && x->targetLife->alive) return x->target;
    }
    return nullptr;
}

// A living component gets its callback run through the world's guard. For another object, or none,
// standard exceptions are caught and reported here, so one failing callback does not break off the
// step.
void TweenRunner::Store::Fire(const Node& n, const std::function<void()>& f) {
    if (!f) return;
    const std::function<void()> call = f;  // the callback may replace the node's own
    const Object* who = Blame(n);
    if (const auto* c = dynamic_cast<const Component*>(who)) {
        world.Guard(c, "tween callback", call);
        return;
    }
    try {
        call();
    } catch (const std::exception& e) {
        ReportCallbackError(who, "tween callback", e);
    }
}

// Sets a node to time `t` on its own timeline. `forward` false moves values without running
// callbacks; `toEnd` finishes the node whatever `t` is. A nested node whose object is gone is
// merely skipped, and the rest of its sequence plays on.
void TweenRunner::Store::Goto(std::uint32_t id, double t, bool forward, bool toEnd) {
    Node& n = nodes[id];
    if (!Alive(n)) {
        // The object it moves (or its owner) is gone: stop without a word or a callback.
        if (!n.nested) n.killed = true;
        return;
    }
    switch (n.kind) {
        case NodeKind::Tween: GotoTween(n, t, forward, toEnd); return;
        case NodeKind::Sequence: GotoSequence(id, t, forward, toEnd); return;
        case NodeKind::Call:
            n.time = t;
            n.started = true;
            // `completed` stays set until the parent starts another pass, so a call runs at most
            // once per pass.
            if (!n.completed) {
                n.completed = true;
                if (forward) Fire(n, n.onComplete);
            }
            return;
    }
}

void TweenRunner::Store::GotoTween(Node& n, double t, bool forward, bool toEnd) {
    const double length = Length(n);
    const bool done = toEnd || t >= length - kEndSlack;
    // Lands on the exact length, which PlayChildren later compares with to see that this child has
    // not moved.
    if (done && n.loops >= 0) t = length;
    n.time = t;
    if (t < n.delay && !done) {
        if (n.started) Apply(n, 0);  // a parent running backwards past this tween's start
        return;
    }
    if (!n.started) {
        n.started = true;
        // Read once, before the start callback can change the value. `started` is not cleared on a
        // rewind, so later passes reuse it.
        n.from = Read(n);
        if (forward) Fire(n, n.onStart);
        // The start callback may have killed this tween or its sequence; then nothing more is
        // written.
        if (Stopped(n)) return;
    }
    const double local = t - n.delay;
    long pass = 0;
    double u = 1;
    // No length to divide by: go straight to the end of the last pass.
    if (n.duration <= 0) {
        pass = n.loops > 0 ? n.loops - 1 : 0;
    } else if (done && n.loops >= 0) {
        // Dividing would land one pass too far: 3 loops of 2 seconds end at 6, and 6 / 2 is pass 3
        // at progress 0 instead of pass 2 at progress 1.
        pass = n.loops - 1;
    } else {
        // With a duration of 2, a local time of 5 is pass 2 at progress 0.5. An endless tween told
        // to complete keeps this pass but takes its end.
        pass = static_cast<long>(std::floor(local / n.duration));
        u = done ? 1.0 : local / n.duration - static_cast<double>(pass);
    }
    // Passes count from 0, so the odd ones run back. A yoyo of 2 loops therefore ends on its start
    // value.
    const bool backwards = n.loopType == LoopType::Yoyo && pass % 2 == 1;
    Apply(n, static_cast<float>(backwards ? 1 - u : u));
    if (done && !n.completed) {
        n.completed = true;
        // Only a top-level node may be marked finished, since that gets its slot freed; a nested
        // one must stay for further passes and goes with its sequence.
        if (!n.nested) n.finished = true;
        if (forward) Fire(n, n.onComplete);
    }
}

void TweenRunner::Store::GotoSequence(std::uint32_t id, double t, bool forward, bool toEnd) {
    Node& n = nodes[id];
    const double length = Length(n);
    const bool done = toEnd || t >= length - kEndSlack;
    if (done && n.loops >= 0) t = length;
    n.time = t;
    if (t < n.delay && !done) {
        // A parent has moved back into this sequence's delay: children that have started return to
        // their beginning.
        if (n.started) PlayChildren(id, 0, false);
        return;
    }
    if (!n.started) {
        n.started = true;
        if (forward) Fire(n, n.onStart);
        if (Stopped(n)) return;
    }
    const double pass = n.passLength;
    const double local = t - n.delay;
    long target = 0;
    double pos = pass;
    if (pass <= 0) {
        target = n.loops > 0 ? n.loops - 1 : 0;
    } else if (done && n.loops >= 0) {
        target = n.loops - 1;
    } else {
        target = static_cast<long>(std::floor(local / pass));
        pos = done ? pass : local - static_cast<double>(target) * pass;
    }
    if (target < n.loopIndex) n.loopIndex = static_cast<int>(target);  // played backwards by a parent
    // A long step may cross several passes, and each is played out so that no child's end or call
    // is lost. With passes of 1 second, going from 0.5 to 2.3 finishes passes 0 and 1, then goes
    // to 0.3 in pass 2.
    while (n.loopIndex < target) {
        // Finish the pass under way, then start the next one from its own beginning.
        const bool backwards = n.loopType == LoopType::Yoyo && n.loopIndex % 2 == 1;
        PlayChildren(id, backwards ? 0 : pass, forward && !backwards);
        if (Stopped(n)) return;
        ++n.loopIndex;
        // Needed for yoyo too: without it, children would not run their completions on the next
        // forward pass.
        ClearCompletion(id);
        if (n.loopType == LoopType::Restart) Rewind(id);
    }
    const bool backwards = n.loopType == LoopType::Yoyo && n.loopIndex % 2 == 1;
    // A backward pass mirrors the position: 1 second into a 3 second pass stands at 2. Its
    // callbacks stay silent.
    PlayChildren(id, backwards ? pass - pos : pos, forward && !backwards);
    if (Stopped(n)) return;
    if (done && !n.completed) {
        n.completed = true;
        if (!n.nested) n.finished = true;
        if (forward) Fire(n, n.onComplete);
    }
}

// Brings every child to where the sequence's pass stands at `at` seconds. Forward, children run
// in timeline order so that a later tween reads its start values after an earlier one has ended.
void TweenRunner::Store::PlayChildren(std::uint32_t id, double at, bool forward) {
    Node& seq = nodes[id];
    const std::size_t count = seq.children.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Backwards, the earliest child comes last, so where several move the same value its value
        // is the one that remains.
        const Child c = seq.children[forward ? i : count - 1 - i];
        Node& child = nodes[c.node];
        double local = at - c.at;
        if (local < 0) {
            if (!child.started) continue;  // not reached yet: its start values wait
            local = 0;
        }
        const double length = Length(child);
        if (local > length) local = length;
        const bool reachedEnd = local >= length - kEndSlack;
        // Skipping a child that has not moved keeps an ended tween from overwriting a later one on
        // the same value. An end reached but not yet completed still goes through, as a call at
        // time 0 after a rewind does.
        if (child.started && local == child.time && !(reachedEnd && !child.completed)) continue;
        Goto(c.node, local, forward, false);
        if (Stopped(seq)) return;
    }
}

// A restarting sequence puts its children back to their start values, last first.
void TweenRunner::Store::Rewind(std::uint32_t id) {
    Node& seq = nodes[id];
    for (std::size_t i = seq.children.size(); i-- > 0;) {
        Node& child = nodes[seq.children[i].node];
        child.completed = false;
        if (!child.started) continue;
        child.time = 0;
        if (child.kind == NodeKind::Sequence) {
            child.loopIndex = 0;
            Rewind(seq.children[i].node);
        } else if (child.kind == NodeKind::Tween && Alive(child)) {
            Apply(child, 0);
        }
    }
}

void TweenRunner::Store::ClearCompletion(std::uint32_t id) {
    for (const Child& c : nodes[id].children) {
        Node& child = nodes[c.node];
        child.completed = false;
        if (child.kind == NodeKind::Sequence) ClearCompletion(c.node);
    }
}

void TweenRunner::Store::Advance(std::uint32_t id, double dt) {
    Node& n = nodes[id];
    // While busy, Complete only leaves a request, so a node's step is never entered again from its
    // own callback. If the step throws, LateFrame clears the flag.
    n.busy = true;
    Goto(id, n.time + dt, true, false);
    n.busy = false;
    if (n.pendingComplete) {
        n.pendingComplete = false;
        Complete(id);
    }
}

void TweenRunner::Store::Complete(std::uint32_t id) {
    Node& n = nodes[id];
    // A nested node is controlled by its sequence alone, and one that has ended cannot complete
    // twice.
    if (n.nested || n.finished || n.killed) return;
    if (n.busy) {
        n.pendingComplete = true;  // asked from its own callback: finish once the step returns
        return;
    }
    n.busy = true;
    try {
        // The time is passed unchanged because `toEnd` decides: finite loops jump to their full
        // length, endless ones to the end of the current pass.
        Goto(id, n.time, true, true);
    } catch (const std::exception& e) {
        ReportCallbackError(Blame(n), "tween", e);
        n.killed = true;
    }
    n.busy = false;
    // Set here as well for a node that Goto stopped early, for instance because its object is
    // gone.
    n.finished = true;
}

void TweenRunner::Store::Kill(std::uint32_t id) {
    Node& n = nodes[id];
    // Only a mark, since the node may be in the middle of its step. Stopped finds the mark through
    // the root, which halts a whole sequence.
    if (!n.nested) n.killed = true;
}

// ---- the store -----------------------------------------------------------------------------

std::uint32_t TweenRunner::Store::Make(NodeKind kind) {
    std::uint32_t id;
    if (!freeSlots.empty()) {
        // The lowest free slot, so the store's end empties and can be given back.
        std::pop_heap(freeSlots.begin(), freeSlots.end(), std::greater<>());
        id = freeSlots.back();
        freeSlots.pop_back();
    } else {
        id = static_cast<std::uint32_t>(nodes.size());
        nodes.emplace_back();
        // Past every generation its slot had before the store was cut back over it.
        nodes.back().generation = retiredGeneration + 1;
    }
    Node& n = nodes[id];
    n.freed = false;
    n.kind = kind;
    n.root = id;
    // Made before this frame's tween step: it starts there, with no time gone yet.
    n.skipFirstDelta = world.ticking() && lastPassFrame != world.time.frameCount;
    active.push_back(id);
    return id;
}

Node* TweenRunner::Store::Find(std::uint32_t slot, std::uint32_t generation) {
    if (slot >= nodes.size()) return nullptr;
    Node& n = nodes[slot];
    // Free raises the generation, so a handle from before it no longer matches.
    return n.generation == generation ? &n : nullptr;
}

void TweenRunner::Store::SetRoot(std::uint32_t id, std::uint32_t root) {
    nodes[id].root = root;
    // Goes all the way down: Stopped and Blame look straight at the outermost sequence, not at the
    // parent.
    for (const Child& c : nodes[id].children) SetRoot(c.node, root);
}

bool TweenRunner::Store::AddChild(std::uint32_t seq, std::uint32_t child, double at) {
    Node& s = nodes[seq];
    Node& c = nodes[child];
    if (s.started || s.finished || s.killed) {
        Log::Warning("tween sequence: cannot add to a sequence that has already started");
        return false;
    }
    if (seq == child || c.nested || c.started || c.finished || c.killed) {
        Log::Warning("tween sequence: a tween can join one sequence, before it starts");
        return false;
    }
    if (c.loops < 0) {
        Log::Warning("tween sequence: an endless tween plays once inside a sequence");
        // Must come before Length is taken below, or the sequence would become infinitely long.
        c.loops = 1;
    }
    c.nested = true;
    // Takes the sequence's root rather than `seq`, as the sequence may itself be nested.
    SetRoot(child, s.root);
    // Keep timeline order; a child added at the same time as others runs after them.
    auto pos = std::upper_bound(s.children.begin(), s.children.end(), at,
                                [](double a, const Child& x) { return a < x.at; });
    s.children.insert(pos, Child{child, at});
    // The pass grows only if the child ends beyond it: 1.5 seconds added at 2 turns a pass of 3
    // into 3.5.
    s.passLength = std::max(s.passLength, at + Length(c));
    return true;
}

void TweenRunner::Store::ShiftChildren(std::uint32_t seq, double seconds, std::uint32_t except) {
    Node& s = nodes[seq];
    for (Child& c : s.children)
        if (c.node != except) c.at += seconds;
    s.passLength += seconds;  // intervals at the end move along with what they follow
    // The child left in place may now belong before the others: one added at 0 after another at 0
    // comes first once that one has moved. The stable sort keeps the order of equal times.
    std::stable_sort(s.children.begin(), s.children.end(),
                     [](const Child& a, const Child& b) { return a.at < b.at; });
}

void TweenRunner::Store::Free(std::uint32_t id) {
    std::vector<Child> children = std::move(nodes[id].children);
    for (const Child& c : children) Free(c.node);
    Node& n = nodes[id];
    const std::uint32_t generation = n.generation + 1;
    n = Node{};
    n.generation = generation;
    n.freed = true;
    freeSlots.push_back(id);
    std::push_heap(freeSlots.begin(), freeSlots.end(), std::greater<>());
}

void TweenRunner::Store::CompactAndFree() {
    std::size_t keep = 0;
    for (std::size_t i = 0; i < active.size(); ++i) {
        const std::uint32_t id = active[i];
        Node& n = nodes[id];
        // Nested: its sequence plays it now. Freed: it was inside a sequence freed just before.
        if (n.nested || n.freed) continue;
        if (n.finished || n.killed) {
            Free(id);
            continue;
        }
        active[keep++] = id;
    }
    active.resize(keep);
    // A burst of tweens (a crowd's puffs when a pad doubles it) leaves its slots free at the end of
    // the store once it is over: they are given back rather than kept for the rest of the level.
    constexpr std::size_t kGiveBackAtLeast = 64;
    std::size_t tail = 0;
    while (tail < nodes.size() && nodes[nodes.size() - 1 - tail].freed) ++tail;
    if (tail < kGiveBackAtLeast) return;
    for (; tail > 0; --tail) {
        retiredGeneration = std::max(retiredGeneration, nodes.back().generation);
        nodes.pop_back();
    }
    std::erase_if(freeSlots, [&](std::uint32_t slot) { return slot >= nodes.size(); });
    std::make_heap(freeSlots.begin(), freeSlots.end(), std::greater<>());
}

// ---- the module ----------------------------------------------------------------------------

TweenRunner::TweenRunner(World& world)
    : store_(std::make_unique<Store>(world)), life_(std::make_shared<LifeToken>()) {
    store_->runner = this;
}

// Handles share this token; it is switched off before the store is destroyed.
TweenRunner::~TweenRunner() { life_->alive = false; }

std::uint32_t TweenRunner::GenerationOf(std::uint32_t slot) const { return store_->nodes[slot].generation; }

void TweenRunner::LateFrame(float dt) {
    Store& s = *store_;
    const double scaled = dt;
    const double unscaled = s.world.time.unscaledDeltaTime;
    // Tweens made by callbacks during this pass are appended and reached by it.
    for (std::size_t i = 0; i < s.active.size(); ++i) {
        // Indexed, with the size read anew each time, because callbacks may grow the list and move
        // its storage. Nodes in the deque stay where they are.
        const std::uint32_t id = s.active[i];
        Node& n = s.nodes[id];
        if (n.nested || n.finished || n.killed) continue;
        double step = n.unscaled ? unscaled : scaled;
        if (n.skipFirstDelta) {
            n.skipFirstDelta = false;
            // The frame's time passed before this tween was made, so it must not count.
            step = 0;
        }
        try {
            s.Advance(id, step);
        } catch (const std::exception& e) {
            // A setter that throws would throw every frame: report it once and drop the tween.
            n.busy = false;
            n.killed = true;
            ReportCallbackError(s.Blame(n), "tween", e);
        }
    }
    // Set only after the walk: Make compares it with the current frame, so tweens made during the
    // walk start with no time, and later ones take the next frame's full step.
    s.lastPassFrame = s.world.time.frameCount;
    s.CompactAndFree();
}

int TweenRunner::playingCount() const {
    int count = 0;
    for (std::uint32_t id : store_->active) {
        const Node& n = store_->nodes[id];
        // The list still holds ended and newly nested nodes until the next CompactAndFree.
        if (!n.nested && !n.finished && !n.killed) ++count;
    }
    return count;
}

void TweenRunner::KillAll(bool complete) {
    Store& s = *store_;
    // Tweens that completions make now are new and keep playing (a chain could never end).
    const std::size_t count = s.active.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = s.active[i];
        if (complete) s.Complete(id);
        // Only marks nodes and leaves the list as it is, so this may also be called from a
        // callback during the frame's walk.
        s.Kill(id);
    }
}

}  // namespace platform
