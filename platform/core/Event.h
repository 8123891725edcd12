#pragma once
// Event<Args...>: a list of callbacks announced by a component.
//
// Rules:
//  - Subscribe appends; Unsubscribe removes the most recently added entry with the same key
//    (the same object and method, or the same explicit key); raising calls the entries in the
//    order they were subscribed; raising an empty list does nothing.
//  - During a raise the list is the one that stood when the raise began: an entry subscribed by a
//    callback is first called at the next raise, and an entry unsubscribed by a callback before it
//    was reached is not called.
//  - An entry whose object has been destroyed is skipped and dropped.
//  - A callback that throws (a missing reference, for instance) is logged; the others still run.
//  - Bindings made by level data (Bind) are raised after every subscriber of the code, in the
//    order they were bound, whenever the code subscribes; Unsubscribe and Clear leave them alone,
//    since the level's author set them, not the code that clears its own listeners.
//  - Raises nest (a callback raising another event) at most kMostNestedRaises deep: a raise
//    deeper than that calls nothing and logs one error naming the chain of calls, and every raise
//    of that chain returns without calling its remaining entries; the frame then goes on. Bindings
//    that call back into their own event (a button clicking itself) end this way instead of
//    exhausting the stack.

#include "platform/core/Object.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace platform {

struct EventBinding;

/// Logs a failed event callback naming its target (defined in World.cpp).
void ReportCallbackError(const Object* target, const char* where, const std::exception& error);

/// Raises nested deeper than this are refused.
inline constexpr int kMostNestedRaises = 256;

namespace detail {
/// One nested raise: the event (named when level data bound it) and the entry it was calling.
struct RaiseLevel {
    const char* event = nullptr;
    const Object* target = nullptr;
    const LifeToken* life = nullptr;
    const EventBinding* call = nullptr;
};
/// The raises under way on this thread, outermost first.
struct RaiseChain {
    int depth = 0;
    /// The limit was reached: the raises of this chain return as they come back.
    bool tripped = false;
    RaiseLevel levels[kMostNestedRaises];
};
inline thread_local RaiseChain raiseChain;
/// Logs the one error of a chain that went too deep (defined in World.cpp).
void ReportRaiseTooDeep(const RaiseChain& chain);

/// Counts a raise in for as long as it lasts.
struct NestedRaise {
    NestedRaise() { ++raiseChain.depth; }
    ~NestedRaise() {
        if (--raiseChain.depth == 0) raiseChain.tripped = false;
    }
    NestedRaise(const NestedRaise&) = delete;
    NestedRaise& operator=(const NestedRaise&) = delete;
};
}  // namespace detail

/// What identifies a subscription for Unsubscribe: a target and up to 16 bytes of method identity.
struct EventKey {
    const void* target = nullptr;
    unsigned char method[16] = {};
    bool operator==(const EventKey& o) const {
        return target == o.target && std::memcmp(method, o.method, sizeof method) == 0;
    }
    template <class M>
    static EventKey Of(const void* target, M method) {
        static_assert(sizeof(M) <= 16, "method pointer too large");
        EventKey k;
        k.target = target;
        std::memcpy(k.method, &method, sizeof(M));
        return k;
    }
};

template <class... Args>
class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Calls `method` on `target` at each raise; the entry dies with the target.
    template <class T, class R, class... P>
    void Subscribe(T* target, R (T::*method)(P...)) {
        Add(EventKey::Of(target, method), LifeOf(target), OwnerOf(target),
            [target, method](Args... a) { (target->*method)(a...); });
    }
    template <class T, class R, class... P>
    void Unsubscribe(T* target, R (T::*method)(P...)) {
        Remove(EventKey::Of(target, method));
    }
    /// Calls `fn` at each raise; `key` identifies it for Unsubscribe(key).
    void Subscribe(const void* key, std::function<void(Args...)> fn) {
        Add(EventKey::Of(key, 0), nullptr, nullptr, std::move(fn));
    }
    void Unsubscribe(const void* key) { Remove(EventKey::Of(key, 0)); }
    /// Plain function.
    void Subscribe(void (*fn)(Args...)) { Add(EventKey::Of(nullptr, fn), nullptr, nullptr, fn); }
    void Unsubscribe(void (*fn)(Args...)) { Remove(EventKey::Of(nullptr, fn)); }
    /// A binding from level data: `fn` runs at each raise after the code's subscribers, while
    /// `target` lives; once it is destroyed the binding is dropped without a word. `call` says
    /// what it calls, so a copy of the owner can bind the same.
    /// `event` names the event in reports (a name that lives as long as the program).
    void Bind(const Object& target, std::function<void(Args...)> fn,
              std::shared_ptr<const EventBinding> call = nullptr, const char* event = nullptr) {
        Add(EventKey::Of(&target, 0), target.lifeToken(), &target, std::move(fn), true);
        entries_.back()->call = std::move(call);
        entries_.back()->event = event;
    }
    /// Bindings from level data still alive.
    int BoundCount() const {
        int n = 0;
        for (const auto& e : entries_)
            if (e->bound && !e->removed && (!e->life || e->life->alive)) ++n;
        return n;
    }
    /// What the live bindings call, in order (those made without a description are left out).
    std::vector<std::shared_ptr<const EventBinding>> BoundCalls() const {
        std::vector<std::shared_ptr<const EventBinding>> out;
        for (const auto& e : entries_)
            if (e->bound && e->call && !e->removed && (!e->life || e->life->alive)) out.push_back(e->call);
        return out;
    }

    void Raise(Args... args) {
        if (entries_.empty()) return;
        detail::RaiseChain& chain = detail::raiseChain;
        if (chain.tripped) return;
        if (chain.depth >= kMostNestedRaises) {
            chain.tripped = true;
            detail::ReportRaiseTooDeep(chain);
            return;
        }
        const detail::NestedRaise nested;
        detail::RaiseLevel& level = chain.levels[chain.depth - 1];
        const auto snapshot = entries_;
        for (const auto& e : snapshot) {
            if (e->removed) continue;
            if (e->life && !e->life->alive) {
                e->removed = true;
                continue;
            }
            level = {e->event, e->owner, e->life.get(), e->call.get()};
            try {
                e->fn(args...);
            } catch (const std::exception& error) {
                ReportCallbackError(e->owner, "event callback", error);
            }
            if (chain.tripped) break;
        }
        std::erase_if(entries_, [](const auto& e) { return e->removed; });
    }

    int Count() const {
        int n = 0;
        for (const auto& e : entries_)
            if (!e->removed && (!e->life || e->life->alive)) ++n;
        return n;
    }
    bool Empty() const { return Count() == 0; }
    /// Drops the code's subscribers; bindings from level data stay.
    void Clear() {
        for (auto& e : entries_)
            if (!e->bound) e->removed = true;
        std::erase_if(entries_, [](const auto& e) { return e->removed; });
    }

private:
    struct Entry {
        EventKey key;
        std::shared_ptr<const LifeToken> life;
        const Object* owner = nullptr;
        std::function<void(Args...)> fn;
        bool removed = false;
        bool bound = false;
        std::shared_ptr<const EventBinding> call;
        const char* event = nullptr;
    };

    template <class T>
    static std::shared_ptr<const LifeToken> LifeOf(T* target) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return target->lifeToken();
        } else {
            return nullptr;
        }
    }

    template <class T>
    static const Object* OwnerOf(T* target) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return target;
        } else {
            return nullptr;
        }
    }

    void Add(EventKey key, std::shared_ptr<const LifeToken> life, const Object* owner,
             std::function<void(Args...)> fn, bool bound = false) {
        auto e = std::make_shared<Entry>();
        e->owner = owner;
        e->key = key;
        e->life = std::move(life);
        e->fn = std::move(fn);
        e->bound = bound;
        // The code's subscribers go before the bindings, which keep their own order at the end.
        auto at = entries_.end();
        if (!bound)
            while (at != entries_.begin() && (*std::prev(at))->bound) --at;
        entries_.insert(at, std::move(e));
    }

    void Remove(const EventKey& key) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (!(*it)->removed && !(*it)->bound && (*it)->key == key) {
                (*it)->removed = true;
                entries_.erase(std::next(it).base());
                return;
            }
        }
    }

    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace platform
