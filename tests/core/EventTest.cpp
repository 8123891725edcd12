/*
 * Checks how an Event keeps its list of callbacks and runs them on Raise. The tests subscribe an
 * object with one of its methods, or a lambda with an address as its key, and let the callbacks
 * append to a vector or bump a counter, so order and number of calls can be read afterwards. Two
 * kinds of entry are told apart: subscriptions, which Clear drops, and bindings to a scene object,
 * which stay until that object is destroyed.
 */
#include "platform/core/Event.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {
// Several listeners share one vector, which shows their relative order; the vector must outlive
// them.
struct Listener {
    std::vector<std::string>* out;
    std::string name;
    void Hear() { out->push_back(name); }
    void HearValue(int v) { out->push_back(name + std::to_string(v)); }
};
struct ListenerComponent : Component {
    int heard = 0;
    void Hear() { ++heard; }
};
}  // namespace

TEST(Event, RaisesInSubscriptionOrderAndEmptyDoesNothing) {
    Event<> e;
    e.Raise();
    std::vector<std::string> out;
    Listener a{&out, "a"}, b{&out, "b"};
    e.Subscribe(&a, &Listener::Hear);
    e.Subscribe(&b, &Listener::Hear);
    // The same object and method again makes a second entry, so a is heard twice.
    e.Subscribe(&a, &Listener::Hear);
    e.Raise();
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(Event, UnsubscribeRemovesTheMostRecentMatchingEntry) {
    Event<int> e;
    std::vector<std::string> out;
    Listener a{&out, "a"}, b{&out, "b"};
    e.Subscribe(&a, &Listener::HearValue);
    e.Subscribe(&b, &Listener::HearValue);
    e.Subscribe(&a, &Listener::HearValue);
    // The list is a, b, a. Taking the last a leaves a1, b1; taking the first would give b1, a1.
    e.Unsubscribe(&a, &Listener::HearValue);
    e.Raise(1);
    EXPECT_EQ(out, (std::vector<std::string>{"a1", "b1"}));
    e.Unsubscribe(&b, &Listener::Hear);  // not subscribed with that method: nothing happens
    EXPECT_EQ(e.Count(), 2);
}

TEST(Event, ChangesDuringARaiseFollowTheSnapshotRule) {
    Event<> e;
    std::vector<std::string> out;
    int keyLate = 0, keyGone = 0;
    e.Subscribe(&keyLate, [&] {
        out.push_back("first");
        // The new entry joins the list but not the raise under way, so "added" is first heard in
        // the second raise.
        e.Subscribe(&out, [&] { out.push_back("added"); });
        // keyGone has not had its turn yet in this raise. Its removal counts at once, so "gone"
        // never appears.
        e.Unsubscribe(&keyGone);
    });
    e.Subscribe(&keyGone, [&] { out.push_back("gone"); });
    e.Raise();
    EXPECT_EQ(out, (std::vector<std::string>{"first"}));
    out.clear();
    e.Unsubscribe(&keyLate);
    e.Raise();
    EXPECT_EQ(out, (std::vector<std::string>{"added"}));
}

TEST(Event, DestroyedSubscriberIsSkippedAndAThrowingOneIsLogged) {
    World world;
    LogCapture log;
    Event<> e;
    auto& o = world.CreateObject("ear");
    auto* l = o.AddComponent<ListenerComponent>();
    int after = 0;
    // This one stands first, so the calls counted behind it prove that a raise goes on past an
    // exception.
    e.Subscribe(&after, [] { throw MissingReference("Timer"); });
    e.Subscribe(l, &ListenerComponent::Hear);
    e.Subscribe(&world, [&] { ++after; });
    e.Raise();
    EXPECT_EQ(l->heard, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Timer"), 1);
    world.DestroyNow(o);
    e.Raise();
    EXPECT_EQ(after, 2);
    // Three entries less the destroyed component's; the one that throws keeps its place.
    EXPECT_EQ(e.Count(), 2);
}

TEST(Event, DataBindingsComeAfterTheCodesSubscribersAndOutliveClearButNotTheirTarget) {
    World world;
    Event<int> e;
    std::vector<std::string> out;
    Listener a{&out, "a"}, b{&out, "b"};
    auto& first = world.CreateObject("first");
    auto& second = world.CreateObject("second");
    e.Bind(first, [&](int v) { out.push_back("bound1-" + std::to_string(v)); });
    e.Subscribe(&a, &Listener::HearValue);
    e.Bind(second, [&](int v) { out.push_back("bound2-" + std::to_string(v)); });
    e.Subscribe(&b, &Listener::HearValue);  // subscribed after the bindings, still raised before them
    e.Raise(7);
    EXPECT_EQ(out, (std::vector<std::string>{"a7", "b7", "bound1-7", "bound2-7"}));

    out.clear();
    e.Clear();  // the code lets its listeners go; the level's bindings stay
    e.Raise(1);
    EXPECT_EQ(out, (std::vector<std::string>{"bound1-1", "bound2-1"}));
    EXPECT_EQ(e.BoundCount(), 2);

    out.clear();
    world.DestroyNow(first);
    e.Raise(2);
    EXPECT_EQ(out, (std::vector<std::string>{"bound2-2"}));
    EXPECT_EQ(e.BoundCount(), 1);
    // Count takes in bindings too: a and b went with Clear, bound1 with its object, and bound2 is
    // left.
    EXPECT_EQ(e.Count(), 1);
}

// Calls that raise their own event again: a listener of the code, or a binding that branches in
// two (which would double its work at every level), end with one error and the next raise works.
TEST(Event, RaisesNestedTooDeepAreCutShortWithOneErrorAndTheNextRaiseWorks) {
    struct Case {
        const char* name;
        int branches;
        const char* shows;
    };
    const Case cases[] = {{"a listener raising its own event", 1, "event (of the code)"},
                          {"a binding raising its event twice", 2, "event OnEcho"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        LogCapture log;
        Event<> e;
        int calls = 0, after = 0;
        bool echo = true;
        auto& bell = world.CreateObject("Bell");
        const auto again = [&] {
            ++calls;
            if (echo)
                for (int i = 0; i < c.branches; ++i) e.Raise();
        };
        if (c.branches == 1) e.Subscribe(&calls, again);
        else e.Bind(bell, again, nullptr, "OnEcho");
        e.Subscribe(&after, [&] { ++after; });
        e.Raise();
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_EQ(log.Count(LogLevel::Error, c.shows), 1);
        // The limit holds for the total number of calls, not just the depth. If only the depth
        // were limited, two branches would double the calls at each level and grow as a power of
        // two.
        EXPECT_LE(calls, kMostNestedRaises * c.branches);
        echo = false;
        calls = 0;
        e.Raise();
        // With echo off the callback returns at once, so exactly one call shows that the cut-off
        // raise left no nesting count behind.
        EXPECT_EQ(calls, 1);
        EXPECT_GE(after, 1);
    }
}
