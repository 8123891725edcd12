/*
 * Creates tween nodes in the TweenRunner's store and returns handles to them. Transform tweens
 * share one path: Make fills in a node and yields the runner with the node's id, jump, shake and
 * axis tweens then adjust that node, and Finish wraps the id in a handle. Value tweens go through
 * MakeValue instead, which hides a typed getter and setter behind callbacks on the packed Value.
 * No motion is computed here and no start value is read; these functions only describe the tween.
 */
#include "platform/tween/Tweens.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/TweenRunner.h"
#include "platform/tween/TweenStore.h"

#include <cmath>

namespace platform {
namespace Tweens {

using namespace tweening;

namespace {

// A node on `target`'s transform, tied to the life of its scene object.
std::pair<TweenRunner*, std::uint32_t> Make(Transform& target, Channel channel, ValueShape kind,
                                            const tweening::Value& to, float seconds) {
    // The runner comes from the target's own world, which is why transform tweens need no world
    // argument.
    TweenRunner& runner = target.sceneObject().world().Module<TweenRunner>();
    auto& store = runner.store();
    const std::uint32_t id = store.Make(NodeKind::Tween);
    Node& n = store.nodes[id];
    n.channel = channel;
    n.valueShape = kind;
    n.to = to;
    // Negative seconds and not-a-number both fail the comparison and become 0, so later code can
    // rely on a duration that is not negative.
    n.duration = seconds > 0 ? seconds : 0;
    n.transform = &target;
    // These are plain pointers and do not keep the target alive; the life token stored beside them
    // is what lets its destruction be noticed.
    n.target = &target.sceneObject();
    n.targetLife = target.lifeToken();
    return {&runner, id};
}

// Comes last in each transform tween, once the extra fields are set, because the handle is all the
// caller gets.
Tween Finish(std::pair<TweenRunner*, std::uint32_t> made) { return made.first->Handle<Tween>(made.second); }

// An axis channel carries a single float and does not say which coordinate it drives, so the
// caller must also set the node's axis.
Channel AxisChannel(bool local) { return local ? Channel::LocalPositionAxis : Channel::PositionAxis; }

Tween MakeJump(Transform& target, bool local, const Vector3& end, float height, int jumps, float seconds) {
    auto made = Make(target, local ? Channel::LocalPosition : Channel::Position, ValueShape::Vector3,
                     Pack(end), seconds);
    Node& n = made.first->store().nodes[made.second];
    n.motion = Motion::Jump;
    n.height = height;
    // Zero or negative jumps count as one arc: -3 gives 1, while 3 stays 3.
    n.count = jumps > 1 ? jumps : 1;
    return Finish(made);
}

// For a shake the node's `to` holds the strength per axis, not a destination. The channel decides
// whether position or scale is shaken.
Tween MakeShake(Transform& target, Channel channel, float seconds, const Vector3& strength, int vibrato,
                float randomness, bool fadeOut) {
    auto made = Make(target, channel, ValueShape::Vector3, Pack(strength), seconds);
    Node& n = made.first->store().nodes[made.second];
    n.motion = Motion::Shake;
    // Replaces the out-quad default that other tweens start with.
    n.ease = Ease::Linear;
    // Uses the node's duration, already cleared of negatives, rather than the raw seconds. Vibrato
    // 10 over 0.5 s gives 5 extremes; over 0.25 s the product 2.5 rounds away from zero to 3; over
    // 0.04 s it rounds to 0 and is raised to 1.
    n.count = std::max(1, static_cast<int>(std::lround(static_cast<double>(vibrato) * n.duration)));
    // At exactly 0 the seed below is not drawn, so a shake without randomness takes no number from
    // the world.
    n.randomness = std::clamp(randomness, 0.0f, 180.0f);
    n.fadeOut = fadeOut;
    // Drawn now from the world's randomness so that a seeded race shakes the same way again.
    if (n.randomness > 0) n.seed = target.sceneObject().world().random.Next();
    return Finish(made);
}

}  // namespace

Tween Move(Transform& target, const Vector3& to, float seconds) {
    return Finish(Make(target, Channel::Position, ValueShape::Vector3, Pack(to), seconds));
}

Tween MoveLocal(Transform& target, const Vector3& to, float seconds) {
    return Finish(Make(target, Channel::LocalPosition, ValueShape::Vector3, Pack(to), seconds));
}

Tween MoveAxis(Transform& target, Axis axis, float to, float seconds) {
    auto made = Make(target, AxisChannel(false), ValueShape::Float, Pack(to), seconds);
    // Stored as 0, 1 or 2 for X, Y or Z, following the order of the Axis enum.
    made.first->store().nodes[made.second].axis = static_cast<std::uint8_t>(axis);
    return Finish(made);
}

Tween MoveLocalAxis(Transform& target, Axis axis, float to, float seconds) {
    auto made = Make(target, AxisChannel(true), ValueShape::Float, Pack(to), seconds);
    made.first->store().nodes[made.second].axis = static_cast<std::uint8_t>(axis);
    return Finish(made);
}

Tween Turn(Transform& target, const Quaternion& to, float seconds) {
    // Interpolating rotations expects unit quaternions, so a caller's unnormalised one is brought
    // to length 1 first.
    return Finish(Make(target, Channel::Rotation, ValueShape::Quaternion, Pack(glm::normalize(to)), seconds));
}

// The mode picks the representation. FullTurn keeps three separate angles, so going from 0 to 270
// about z sweeps all 270 degrees. Shortest converts to a quaternion, where the same target is
// reached by turning 90 degrees the other way.
Tween Turn(Transform& target, const Vector3& degrees, float seconds, TurnMode mode) {
    if (mode == TurnMode::FullTurn)
        return Finish(Make(target, Channel::RotationEuler, ValueShape::Vector3, Pack(degrees), seconds));
    // Euler yields a quaternion, so this selects the overload above and does not call itself.
    return Turn(target, math::Euler(degrees), seconds);
}

Tween TurnLocal(Transform& target, const Quaternion& to, float seconds) {
    return Finish(
        Make(target, Channel::LocalRotation, ValueShape::Quaternion, Pack(glm::normalize(to)), seconds));
}

// Same choice as in Turn, on the channels relative to the parent.
Tween TurnLocal(Transform& target, const Vector3& degrees, float seconds, TurnMode mode) {
    if (mode == TurnMode::FullTurn)
        return Finish(Make(target, Channel::LocalRotationEuler, ValueShape::Vector3, Pack(degrees), seconds));
    return TurnLocal(target, math::Euler(degrees), seconds);
}

Tween Scale(Transform& target, const Vector3& to, float seconds) {
    return Finish(Make(target, Channel::LocalScale, ValueShape::Vector3, Pack(to), seconds));
}

Tween Jump(Transform& target, const Vector3& end, float height, int jumps, float seconds) {
    return MakeJump(target, false, end, height, jumps, seconds);
}

Tween JumpLocal(Transform& target, const Vector3& end, float height, int jumps, float seconds) {
    return MakeJump(target, true, end, height, jumps, seconds);
}

Tween ShakeScale(Transform& target, float seconds, const Vector3& strength, int vibrato, float randomness,
                 bool fadeOut) {
    return MakeShake(target, Channel::LocalScale, seconds, strength, vibrato, randomness, fadeOut);
}

Tween ShakePosition(Transform& target, float seconds, const Vector3& strength, int vibrato, float randomness,
                    bool fadeOut) {
    return MakeShake(target, Channel::Position, seconds, strength, vibrato, randomness, fadeOut);
}

namespace {
// Reverses Pack for the five value types. The last branch takes whatever is not named before it,
// so a new type needs its own branch here and in ShapeOf.
template <class T>
T Unpack(const tweening::Value& v) {
    if constexpr (std::is_same_v<T, float>) return v.v[0];
    else if constexpr (std::is_same_v<T, Vector2>) return Vector2(v.v[0], v.v[1]);
    else if constexpr (std::is_same_v<T, Vector3>) return AsVector3(v);
    else if constexpr (std::is_same_v<T, Color>) return Color(v.v[0], v.v[1], v.v[2], v.v[3]);
    else return AsQuaternion(v);
}
template <class T>
constexpr ValueShape ShapeOf() {
    if constexpr (std::is_same_v<T, float>) return ValueShape::Float;
    else if constexpr (std::is_same_v<T, Vector2>) return ValueShape::Vector2;
    else if constexpr (std::is_same_v<T, Vector3>) return ValueShape::Vector3;
    else if constexpr (std::is_same_v<T, Color>) return ValueShape::Color;
    else return ValueShape::Quaternion;
}
}  // namespace

namespace {
// Sets no transform or channel: the node reaches its value only through the two callbacks, and
// `valueShape` records how the packed numbers are to be read.
template <class T>
Tween MakeValue(World& world, std::function<T()> get, std::function<void(T)> set, const T& to, float seconds,
                const Object* owner) {
    TweenRunner& runner = world.Module<TweenRunner>();
    auto& store = runner.store();
    const std::uint32_t id = store.Make(NodeKind::Tween);
    Node& n = store.nodes[id];
    n.valueShape = ShapeOf<T>();
    n.to = Pack(to);
    n.duration = seconds > 0 ? seconds : 0;
    // An empty function is left unwrapped, so the node's own callback stays empty too. Wrapping it
    // would hide that and throw when called.
    if (get) n.get = [get = std::move(get)](tweening::Value& out) { out = Pack(get()); };
    if (set) n.set = [set = std::move(set)](const tweening::Value& v) { set(Unpack<T>(v)); };
    // Without an owner nothing here ties the tween to an object's life, so whatever the callbacks
    // capture must outlive the tween.
    if (owner) {
        n.owner = owner;
        n.ownerLife = owner->lifeToken();
    }
    return runner.Handle<Tween>(id);
}
}  // namespace

namespace detail {
// These plain overloads let the header's Value template stay thin while MakeValue remains private
// to this file; the types of the getter, setter and end value select the overload.
Tween ValueTween(World& w, std::function<float()> g, std::function<void(float)> s, float to, float seconds,
                 const Object* owner) {
    return MakeValue<float>(w, std::move(g), std::move(s), to, seconds, owner);
}
Tween ValueTween(World& w, std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 to,
                 float seconds, const Object* owner) {
    return MakeValue<Vector2>(w, std::move(g), std::move(s), to, seconds, owner);
}
Tween ValueTween(World& w, std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 to,
                 float seconds, const Object* owner) {
    return MakeValue<Vector3>(w, std::move(g), std::move(s), to, seconds, owner);
}
Tween ValueTween(World& w, std::function<Color()> g, std::function<void(Color)> s, Color to, float seconds,
                 const Object* owner) {
    return MakeValue<Color>(w, std::move(g), std::move(s), to, seconds, owner);
}
Tween ValueTween(World& w, std::function<Quaternion()> g, std::function<void(Quaternion)> s, Quaternion to,
                 float seconds, const Object* owner) {
    return MakeValue<Quaternion>(w, std::move(g), std::move(s), to, seconds, owner);
}
}  // namespace detail

// Sequences live in the same store as tweens and differ by node kind.
TweenSequence Sequence(World& world) {
    TweenRunner& runner = world.Module<TweenRunner>();
    const std::uint32_t id = runner.store().Make(NodeKind::Sequence);
    return runner.Handle<TweenSequence>(id);
}

}  // namespace Tweens
}  // namespace platform
