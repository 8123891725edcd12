#pragma once
// Handles to tweens and tween sequences. A handle is a small value that stays safe after its
// tween has ended: Kill and Complete then do nothing and IsPlaying reads false.
//
// Timing, as tests and game code may rely on it:
// - Tweens advance once per frame at the world's tween step (after frame moments, routines and
//   delayed calls), by the frame's scaled time (or real time with SetUnscaled).
// - A tween made during a frame, up to and including the tween step, is first advanced in that
//   same step with no time: it reads its start values, runs its start callback, and a tween of no
//   length or a sequence holding nothing completes there, never inside the call that made it.
//   A tween made between frames, or after the tween step, first advances in the next frame by
//   that frame's time. So a tween's elapsed time is the game time since it was made.
// - A tween reaches its end value in the frame where its elapsed time >= delay + duration × loops
//   and runs its completion in that same frame, after writing the end value.
// - Start values are read when a tween starts: after its delay, or when its sequence reaches it.

#include "platform/tween/Ease.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class Object;
class TweenRunner;
struct LifeToken;

enum class LoopType {
    Restart,  // every pass runs from the start values to the end values
    Yoyo,     // every second pass runs backwards, from the end values to the start values
};

class TweenHandle {
public:
    TweenHandle() = default;

    /// Playing, or waiting out its delay; false once completed or killed, and for an empty handle.
    bool IsPlaying() const;
    /// Stops where it is, without its completion; with `complete`, Complete() first.
    void Kill(bool complete = false) const;
    /// Jumps to the end (the end of the current pass, for endless loops) and runs the completions.
    void Complete() const;
    /// Seconds of one pass (a sequence: its timeline), without delay or loops; 0 once ended.
    float Duration() const;
    /// Same tween (two empty handles are equal).
    bool operator==(const TweenHandle& other) const {
        return runner_ == other.runner_ && index_ == other.index_ && generation_ == other.generation_;
    }

protected:
    friend class TweenRunner;
    friend class TweenSequence;
    TweenHandle(TweenRunner& runner, std::uint32_t index, std::uint32_t generation);
    void SetEaseOf(Ease ease) const;
    void SetLoopsOf(int count, LoopType type) const;
    void SetDelayOf(float seconds) const;
    void SetUnscaledOf(bool on) const;
    void LinkOf(const Object& owner) const;
    void OnStartOf(std::function<void()> f) const;
    void OnCompleteOf(std::function<void()> f) const;
    /// The runner while it lives, else nullptr.
    TweenRunner* runner() const;

    TweenRunner* runner_ = nullptr;
    std::shared_ptr<const LifeToken> runnerLife_;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

/// Settings shared by tweens and sequences; each returns the handle for chaining.
/// Timing settings (loops, delay) belong before a tween is added to a sequence.
template <class Self>
class TweenSettings : public TweenHandle {
public:
    /// Easing curve of each pass. [default OutQuad; Linear for shakes; sequences run linearly]
    Self& SetEase(Ease ease) { return SetEaseOf(ease), Me(); }
    /// Number of passes [>= 1, or -1 for endless; inside a sequence endless counts as 1].
    Self& SetLoops(int count, LoopType type = LoopType::Restart) { return SetLoopsOf(count, type), Me(); }
    /// Seconds to wait before the first pass. [>= 0; no effect once started]
    Self& SetDelay(float seconds) { return SetDelayOf(seconds), Me(); }
    /// Advances by real frame time, ignoring the time scale (pauses, slow motion).
    Self& SetUnscaled(bool on = true) { return SetUnscaledOf(on), Me(); }
    /// Also stops silently when `owner` is destroyed (a component whose callbacks these are).
    Self& LinkTo(const Object& owner) { return LinkOf(owner), Me(); }
    /// Runs once, when the tween starts (after its delay).
    Self& OnStart(std::function<void()> f) { return OnStartOf(std::move(f)), Me(); }
    /// Runs when the tween reaches its end (again on every forward pass of a looping sequence).
    Self& OnComplete(std::function<void()> f) { return OnCompleteOf(std::move(f)), Me(); }

protected:
    TweenSettings() = default;
    explicit TweenSettings(const TweenHandle& handle) : TweenHandle(handle) {}

private:
    Self& Me() { return static_cast<Self&>(*this); }
};

/// A running tween of one value.
class Tween : public TweenSettings<Tween> {
public:
    Tween() = default;
    /// A sequence seen as a plain tween handle (for fields that hold either).
    Tween(const TweenHandle& handle) : TweenSettings<Tween>(handle) {}
};

/// A timeline of tweens, intervals and calls, played as one; it owns the tweens added to it
/// (their handles no longer control them). Build it in the call that makes it.
class TweenSequence : public TweenSettings<TweenSequence> {
public:
    TweenSequence() = default;
    /// Adds `tween` at the end of the timeline.
    TweenSequence& Append(const TweenHandle& tween);
    /// Adds `tween` at the start, moving everything already there later by its length.
    TweenSequence& Prepend(const TweenHandle& tween);
    /// Adds `tween` at `seconds` from the start, alongside what is there. [>= 0]
    TweenSequence& Insert(float seconds, const TweenHandle& tween);
    /// Adds `seconds` of nothing at the end. [>= 0]
    TweenSequence& AppendInterval(float seconds);
    /// Adds `seconds` of nothing at the start. [>= 0]
    TweenSequence& PrependInterval(float seconds);
    /// Calls `f` when the timeline reaches its current end.
    TweenSequence& AppendCall(std::function<void()> f);
    /// Calls `f` when the timeline reaches `seconds`. [>= 0]
    TweenSequence& InsertCall(float seconds, std::function<void()> f);
};

}  // namespace platform
