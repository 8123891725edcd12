#pragma once
// Inside the tween module only: how tweens and sequences are kept and played.
//
// Every tween, sequence and sequence call is a node in one store. Slots are reused with a
// generation count, so a handle to a finished tween never reaches the tween that took its slot.
// Nodes live in a deque so that a callback making new tweens never moves the node being played,
// and slots are only freed after the frame's pass, so a tween made during the pass is still
// reached by it.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenRunner.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Transform;

namespace tweening {

enum class NodeKind : std::uint8_t { Tween, Sequence, Call };

/// Where a tween reads and writes its value.
enum class Channel : std::uint8_t {
    Custom,
    Position,
    LocalPosition,
    PositionAxis,
    LocalPositionAxis,
    Rotation,
    LocalRotation,
    RotationEuler,
    LocalRotationEuler,
    LocalScale,
};

enum class ValueShape : std::uint8_t { Float, Vector2, Vector3, Color, Quaternion };
enum class Motion : std::uint8_t { Straight, Jump, Shake };

/// Any tweened value, packed into four floats (a quaternion as x, y, z, w).
struct Value {
    float v[4] = {0, 0, 0, 0};
};

Value Pack(float f);
Value Pack(const Vector2& p);
Value Pack(const Vector3& p);
Value Pack(const Color& c);
Value Pack(const Quaternion& q);
inline Vector3 AsVector3(const Value& x) { return {x.v[0], x.v[1], x.v[2]}; }
inline Quaternion AsQuaternion(const Value& x) { return Quaternion(x.v[3], x.v[0], x.v[1], x.v[2]); }

constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

struct Child {
    std::uint32_t node;
    double at;  // seconds from the start of the parent's pass
};

struct Node {
    // What is played, kept first for the per-frame pass.
    double time = 0;  // seconds on the node's own timeline, delay included
    float delay = 0;
    float duration = 0;
    int loops = 1;  // -1: endless
    NodeKind kind = NodeKind::Tween;
    Channel channel = Channel::Custom;
    ValueShape valueShape = ValueShape::Float;
    Motion motion = Motion::Straight;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    std::uint8_t axis = 0;
    bool started = false;
    bool completed = false;  // end reached (in the current pass of its parent)
    bool finished = false;   // a top-level node that is done
    bool killed = false;
    bool nested = false;
    bool unscaled = false;
    bool skipFirstDelta = false;
    bool busy = false;
    bool pendingComplete = false;
    bool freed = false;  // the slot waits in the free list
    Transform* transform = nullptr;
    Value from, to;

    // Jump and shake.
    float height = 0;
    int count = 1;  // jumps, or extremes of a shake
    float randomness = 0;
    bool fadeOut = false;
    std::uint64_t seed = 0;

    // Sequences.
    std::vector<Child> children;
    double passLength = 0;
    int loopIndex = 0;

    std::uint32_t generation = 1;
    std::uint32_t root = 0;
    std::shared_ptr<const LifeToken> targetLife, ownerLife;
    const Object* target = nullptr;
    const Object* owner = nullptr;
    std::function<void(Value&)> get;
    std::function<void(const Value&)> set;
    std::function<void()> onStart, onComplete;
};

}  // namespace tweening

struct TweenRunner::Store {
    explicit Store(World& w) : world(w) {}

    World& world;
    TweenRunner* runner = nullptr;
    std::deque<tweening::Node> nodes;
    std::vector<std::uint32_t> freeSlots;  // a heap, lowest slot first
    // The highest generation of any slot cut from the end of the store (a new slot starts past it,
    // so a handle to a tween that was there never reaches the new one).
    std::uint32_t retiredGeneration = 0;
    std::vector<std::uint32_t> active;  // top-level nodes in the order they were made
    std::int64_t lastPassFrame = -1;

    /// A fresh node, playing at the top level.
    std::uint32_t Make(tweening::NodeKind kind);
    /// The node behind a handle, or nullptr when the handle has ended.
    tweening::Node* Find(std::uint32_t slot, std::uint32_t generation);
    void Advance(std::uint32_t id, double dt);
    void Complete(std::uint32_t id);
    void Kill(std::uint32_t id);
    /// Adds `child` to sequence `seq` at `at` seconds; false (logged) when it cannot be added.
    bool AddChild(std::uint32_t seq, std::uint32_t child, double at);
    /// Moves everything in `seq` but `except` later by `seconds`.
    void ShiftChildren(std::uint32_t seq, double seconds, std::uint32_t except);
    void CompactAndFree();
    void Free(std::uint32_t id);

    static double Length(const tweening::Node& n);
    void Goto(std::uint32_t id, double t, bool forward, bool toEnd);
    void GotoTween(tweening::Node& n, double t, bool forward, bool toEnd);
    void GotoSequence(std::uint32_t id, double t, bool forward, bool toEnd);
    void PlayChildren(std::uint32_t id, double at, bool forward);
    void Rewind(std::uint32_t id);
    void ClearCompletion(std::uint32_t id);
    void SetRoot(std::uint32_t id, std::uint32_t root);
    void Apply(tweening::Node& n, float progress);
    void Write(tweening::Node& n, const tweening::Value& v);
    tweening::Value Read(tweening::Node& n);
    void Fire(const tweening::Node& n, const std::function<void()>& f);
    bool Alive(const tweening::Node& n) const {
        return (!n.targetLife || n.targetLife->alive) && (!n.ownerLife || n.ownerLife->alive);
    }
    bool Stopped(const tweening::Node& n) const { return nodes[n.root].killed; }
    const Object* Blame(const tweening::Node& n) const;
};

}  // namespace platform
