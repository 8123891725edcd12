/*
 * Lets callers steer tweens through handles that own nothing: a handle holds an index and a
 * generation, and each call looks the node up again in the runner's store. When the runner or the
 * node is gone, a call does nothing or gives a neutral answer. Sequences use the same handles and
 * place other tweens as children at times within one pass. Delays, intervals and prepended tweens
 * have to be set up before the node starts.
 */
#include "platform/tween/Tween.h"

#include "platform/core/Log.h"
#include "platform/tween/TweenRunner.h"
#include "platform/tween/TweenStore.h"

namespace platform {

using namespace tweening;

namespace {

// The node behind a handle while both it and its runner live.
Node* Lookup(TweenRunner* runner, std::uint32_t index, std::uint32_t generation) {
    // A null runner gives a null node, so callers may test the node alone before they use the
    // runner.
    return runner ? runner->store().Find(index, generation) : nullptr;
}

}  // namespace

TweenHandle::TweenHandle(TweenRunner& runner, std::uint32_t index, std::uint32_t generation)
    : runner_(&runner), runnerLife_(runner.lifeToken()), index_(index), generation_(generation) {}

// runner_ may dangle once the runner is destroyed; the shared life token is tested first, so the
// pointer is handed out only while `alive` is set.
TweenRunner* TweenHandle::runner() const { return runnerLife_ && runnerLife_->alive ? runner_ : nullptr; }

bool TweenHandle::IsPlaying() const {
    TweenRunner* r = runner();
    const Node* n = Lookup(r, index_, generation_);
    if (!n) return false;
    // Whether a tween runs is decided by its root, since a child ends with its sequence. A child
    // that has completed counts as not playing even while the root goes on.
    const Node& root = r->store().nodes[n->root];
    return !root.finished && !root.killed && !(n->nested && n->completed) && r->store().Alive(*n);
}

void TweenHandle::Kill(bool complete) const {
    TweenRunner* r = runner();
    Node* n = Lookup(r, index_, generation_);
    if (!n || n->nested) return;  // a sequence controls the tweens inside it
    // Completing comes before killing, so the store can finish the node while it is not yet
    // killed.
    if (complete) r->store().Complete(index_);
    r->store().Kill(index_);
}

void TweenHandle::Complete() const {
    TweenRunner* r = runner();
    // Nesting is not tested here, unlike in Kill.
    if (Lookup(r, index_, generation_)) r->store().Complete(index_);
}

float TweenHandle::Duration() const {
    const Node* n = Lookup(runner(), index_, generation_);
    if (!n) return 0;
    // For a sequence this is the length of one pass; its loop count is not multiplied in.
    return static_cast<float>(n->kind == NodeKind::Sequence ? n->passLength : n->duration);
}

void TweenHandle::SetEaseOf(Ease ease) const {
    // Sequences and calls are passed over, so the ease of a sequence's children stays as it was.
    if (Node* n = Lookup(runner(), index_, generation_); n && n->kind == NodeKind::Tween) n->ease = ease;
}

void TweenHandle::SetLoopsOf(int count, LoopType type) const {
    Node* n = Lookup(runner(), index_, generation_);
    if (!n || n->nested) return;  // its place in the sequence is already laid out
    // Any negative count becomes -1 and 0 becomes 1: -3 gives -1, 0 gives 1, 4 stays 4.
    n->loops = count < 0 ? -1 : std::max(1, count);
    n->loopType = type;
}

void TweenHandle::SetDelayOf(float seconds) const {
    Node* n = Lookup(runner(), index_, generation_);
    // A tween that has started keeps its delay, and one in a sequence is placed by its start time
    // instead.
    if (!n || n->nested || n->started) return;
    n->delay = seconds > 0 ? seconds : 0;
}

void TweenHandle::SetUnscaledOf(bool on) const {
    if (Node* n = Lookup(runner(), index_, generation_)) n->unscaled = on;
}

void TweenHandle::LinkOf(const Object& owner) const {
    if (Node* n = Lookup(runner(), index_, generation_)) {
        // The raw pointer is stored together with the owner's life token, the same pairing a
        // handle uses for its runner.
        n->owner = &owner;
        n->ownerLife = owner.lifeToken();
    }
}

void TweenHandle::OnStartOf(std::function<void()> f) const {
    // Replaces an earlier callback; only one is kept, and OnCompleteOf works the same way.
    if (Node* n = Lookup(runner(), index_, generation_)) n->onStart = std::move(f);
}

void TweenHandle::OnCompleteOf(std::function<void()> f) const {
    if (Node* n = Lookup(runner(), index_, generation_)) n->onComplete = std::move(f);
}

// ---- sequences -----------------------------------------------------------------------------

namespace {

// The sequence and the child behind two handles, both of one runner; nullptr when not.
TweenRunner* SequenceRunner(TweenRunner* r, std::uint32_t index, std::uint32_t generation) {
    const Node* n = Lookup(r, index, generation);
    return n && n->kind == NodeKind::Sequence ? r : nullptr;
}

}  // namespace

TweenSequence& TweenSequence::Insert(float seconds, const TweenHandle& tween) {
    TweenRunner* r = SequenceRunner(runner(), index_, generation_);
    if (!r) return *this;
    // An index has meaning only inside its own runner's store, so both handles must share one
    // runner. A failed check leaves the sequence unchanged, and chained calls can go on.
    if (tween.runner() != r || !Lookup(r, tween.index_, tween.generation_)) {
        Log::Warning("tween sequence: the tween to add has ended or belongs to another world");
        return *this;
    }
    r->store().AddChild(index_, tween.index_, seconds > 0 ? seconds : 0);
    return *this;
}

// The end of the pass is the insertion time: on a sequence 1.5 seconds long the new tween starts
// at 1.5.
TweenSequence& TweenSequence::Append(const TweenHandle& tween) { return Insert(Duration(), tween); }

TweenSequence& TweenSequence::Prepend(const TweenHandle& tween) {
    TweenRunner* r = SequenceRunner(runner(), index_, generation_);
    if (!r) return *this;
    if (tween.runner() != r || !Lookup(r, tween.index_, tween.generation_)) {
        Log::Warning("tween sequence: the tween to add has ended or belongs to another world");
        return *this;
    }
    TweenRunner::Store& s = r->store();
    // Taken before AddChild, so the final length does not depend on what adding and shifting do to
    // passLength. Prepending 0.5 seconds to a 2-second sequence moves the older children 0.5 later
    // and gives 2.5.
    const double before = s.nodes[index_].passLength;
    if (!s.AddChild(index_, tween.index_, 0)) return *this;
    const double length = TweenRunner::Store::Length(s.nodes[tween.index_]);
    // The new child is named as the exception, so that it stays at 0 while the others move.
    s.ShiftChildren(index_, length, tween.index_);
    s.nodes[index_].passLength = before + length;
    return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds) {
    if (TweenRunner* r = SequenceRunner(runner(), index_, generation_); r && seconds > 0) {
        Node& seq = r->store().nodes[index_];
        // The gap is only added length, with no node behind it: 2 seconds plus 0.5 makes the next
        // Append start at 2.5.
        if (!seq.started) seq.passLength += seconds;
    }
    return *this;
}

TweenSequence& TweenSequence::PrependInterval(float seconds) {
    if (TweenRunner* r = SequenceRunner(runner(), index_, generation_); r && seconds > 0) {
        // With kNoNode no child is left out of the shift, whereas Prepend spares the one it has
        // just added.
        if (!r->store().nodes[index_].started) r->store().ShiftChildren(index_, seconds, kNoNode);
    }
    return *this;
}

TweenSequence& TweenSequence::InsertCall(float seconds, std::function<void()> f) {
    TweenRunner* r = SequenceRunner(runner(), index_, generation_);
    if (!r) return *this;
    TweenRunner::Store& s = r->store();
    const std::uint32_t call = s.Make(NodeKind::Call);
    // A call node carries its function as onComplete.
    s.nodes[call].onComplete = std::move(f);
    // No handle to this node is given out, so when the sequence does not take it, it is marked
    // killed here.
    if (!s.AddChild(index_, call, seconds > 0 ? seconds : 0)) s.nodes[call].killed = true;
    return *this;
}

TweenSequence& TweenSequence::AppendCall(std::function<void()> f) {
    return InsertCall(Duration(), std::move(f));
}

}  // namespace platform
