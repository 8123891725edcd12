#pragma once
// Making tweens. Every tween plays at once with out-quad easing in scaled game time (see Tween.h
// for the exact timing) and stops silently when the object it moves is destroyed.
//
// Other modules add their shortcuts on top of Value(), passing the object that owns the value so
// that the tween dies with it, for example a material's alpha:
//   Tweens::Value(world, [m] { return m->color.a; }, [m](float a) { m->color.a = a; }, 1.0f, 0.3f,
//                 &renderer);

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

#include <functional>
#include <type_traits>

namespace platform {

class Transform;
class World;

namespace Tweens {

enum class Axis { X, Y, Z };

enum class TurnMode {
    Shortest,  // slerp to the target rotation the short way round
    FullTurn,  // interpolate the Euler angles themselves: 0 -> 240 about z turns 240°, 0 -> 360 spins once
};

// Placement. Seconds are the length of one pass. [>= 0]
/// World position to `to`.
Tween Move(Transform& target, const Vector3& to, float seconds);
Tween MoveLocal(Transform& target, const Vector3& to, float seconds);
/// One world coordinate to `to`; the other two stay whatever they are meanwhile.
Tween MoveAxis(Transform& target, Axis axis, float to, float seconds);
Tween MoveLocalAxis(Transform& target, Axis axis, float to, float seconds);
/// World rotation to `to`, the short way round.
Tween Turn(Transform& target, const Quaternion& to, float seconds);
/// World rotation to the Euler angles `degrees`.
Tween Turn(Transform& target, const Vector3& degrees, float seconds, TurnMode mode = TurnMode::Shortest);
Tween TurnLocal(Transform& target, const Quaternion& to, float seconds);
Tween TurnLocal(Transform& target, const Vector3& degrees, float seconds, TurnMode mode = TurnMode::Shortest);
/// Local scale to `to`.
Tween Scale(Transform& target, const Vector3& to, float seconds);

/// Hops from the current world position to `end`: `jumps` arcs [>= 1], each rising `height` above
/// the straight path (world up) at its middle; lands exactly on `end`. The ease shapes the travel
/// along the path, each arc stays a parabola in time.
Tween Jump(Transform& target, const Vector3& end, float height, int jumps, float seconds);
/// The same in the parent's space (the height along the parent's up).
Tween JumpLocal(Transform& target, const Vector3& end, float height, int jumps, float seconds);

/// Shakes the local scale around its start value and returns exactly to it: `strength` is the
/// largest offset per axis (0 keeps an axis still); the scale passes through
/// round(`vibrato` × seconds) extremes [>= 1], alternating sides; `randomness` turns each extreme's
/// direction by up to that many degrees [0, 180] (drawn from the world's randomness); with
/// `fadeOut` the extremes shrink evenly toward the end. Linear easing.
Tween ShakeScale(Transform& target, float seconds, const Vector3& strength, int vibrato = 10,
                 float randomness = 90, bool fadeOut = true);
/// The same for the world position.
Tween ShakePosition(Transform& target, float seconds, const Vector3& strength, int vibrato = 10,
                    float randomness = 90, bool fadeOut = true);

namespace detail {
Tween ValueTween(World&, std::function<float()>, std::function<void(float)>, float, float, const Object*);
Tween ValueTween(World&, std::function<Vector2()>, std::function<void(Vector2)>, Vector2, float,
                 const Object*);
Tween ValueTween(World&, std::function<Vector3()>, std::function<void(Vector3)>, Vector3, float,
                 const Object*);
Tween ValueTween(World&, std::function<Color()>, std::function<void(Color)>, Color, float, const Object*);
Tween ValueTween(World&, std::function<Quaternion()>, std::function<void(Quaternion)>, Quaternion, float,
                 const Object*);
}  // namespace detail

/// Any value behind a getter and a setter, T taken from `to`: float, Vector2, Vector3, Color (per
/// channel) or Quaternion (the short way round). The getter is read once, when the tween starts.
/// With `owner` the tween stops silently once that object is destroyed.
template <class T>
Tween Value(World& world, std::type_identity_t<std::function<T()>> get,
            std::type_identity_t<std::function<void(T)>> set, const T& to, float seconds,
            const Object* owner = nullptr) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                      std::is_same_v<T, Color> || std::is_same_v<T, Quaternion>,
                  "tweened values are float, Vector2, Vector3, Color or Quaternion");
    return detail::ValueTween(world, std::move(get), std::move(set), to, seconds, owner);
}

/// An empty sequence; one left empty completes at the world's next tween step.
TweenSequence Sequence(World& world);

}  // namespace Tweens
}  // namespace platform
