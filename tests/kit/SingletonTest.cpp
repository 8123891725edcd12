/*
 * Checks that one Director at a time holds the slot read through Instance(): the first added keeps
 * it, a later copy goes with its whole object, and destroying the holder frees it.
 */
#include "kit/Singleton.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
struct Director : Tovrin::Standard::Singleton<Director> {
    int starts = 0;
    void OnStart() override { ++starts; }
};
}  // namespace

TEST(Singleton, SecondCopyRemovesItsOwnObjectAndTheFirstStaysInCharge) {
    GameTestWorld w;
    World& world = w.world;
    EXPECT_FALSE(Director::Instance());
    auto& first = world.CreateObject("First");
    auto* a = first.AddComponent<Director>();
    // No tick has run yet, so the slot must be claimed within AddComponent itself.
    EXPECT_EQ(Director::Instance().Get(), a);
    EXPECT_TRUE(first.survivesSceneLoads());

    auto& second = world.CreateObject("Second");
    world.CreateObject("SecondChild", &second.transform());
    // The object is gone after the tick, so its removal is tested through a Ref, not the plain
    // reference.
    Ref<SceneObject> secondRef(second);
    auto* b = second.AddComponent<Director>();
    world.Tick(0.02f);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(world.Find("SecondChild"), nullptr);
    EXPECT_EQ(Director::Instance().Get(), a);
    EXPECT_EQ(a->starts, 1);
    (void)b;
}

TEST(Singleton, DestroyedInstanceLeavesTheSlotEmptyForTheNextOne) {
    GameTestWorld w;
    World& world = w.world;
    auto& first = world.CreateObject("First");
    first.AddComponent<Director>();
    world.Destroy(first);
    world.Tick(0.02f);
    EXPECT_FALSE(Director::Instance());
    auto* next = world.CreateObject("Next").AddComponent<Director>();
    EXPECT_EQ(Director::Instance().Get(), next);
}

TEST(Singleton, ComponentsOfASceneAllClaimTheirSlotBeforeAnyStarts) {
    GameTestWorld w;
    World& world = w.world;
    {
        // The inner braces end the batch before the tick, with both Directors already added.
        World::CreationBatch batch(world);
        world.CreateObject("A").AddComponent<Director>();
        world.CreateObject("B").AddComponent<Director>();
    }
    world.Tick(0.02f);
    EXPECT_EQ(world.Find("B"), nullptr);
    // B is gone, so this reads A's count: one start.
    EXPECT_EQ(Director::Instance()->starts, 1);
}
