/*
 * Covers three small game pieces. Creating a Quenbolt sets up the world's PublisherSdk without
 * waiting for a tick; EfkTest shakes its object's scale over several frames and comes back to 1;
 * ZipUtil hands back a null listing.
 */
#include "game/Quenbolt.h"
#include "game/ZipUtil.h"
#include "platform/core/World.h"
#include "platform/sdk/PublisherSdk.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Quenbolt, StartsThePublisherSdkOnceForEachOneCreatedBeforeTheFirstFrame) {
    GameTestWorld w;
    World& world = w.world;
    {
        World::CreationBatch batch(world);
        world.CreateObject("Boot").AddComponent<Quenbolt>();
    }
    auto& sdk = world.Module<PublisherSdk>();
    // Read before any tick: the setup already ran when the batch closed, which is why its frame is
    // 0.
    EXPECT_EQ(sdk.setupCount(), 1);
    EXPECT_EQ(sdk.firstSetupFrame(), 0);
    world.Run(0.5f);
    EXPECT_EQ(sdk.setupCount(), 1);
    world.CreateObject("Again").AddComponent<Quenbolt>();
    EXPECT_EQ(sdk.setupCount(), 2);
}

TEST(EfkTest, ShopCartEfkShakesXAndZAndReturnsToTheStartScale) {
    GameTestWorld w;
    World& world = w.world;
    auto& cart = world.CreateObject("Cart");
    auto* efk = cart.AddComponent<EfkTest>();
    world.Tick(0.02f);
    efk->ShopCartEfk();
    bool movedXZ = false;
    for (int i = 0; i < 30; ++i) {
        world.Tick(1 / 60.f);
        const Vector3 s = cart.transform().localScale();
        // Latched over the 30 frames, half a second, because the shake may pass close to 1 on a
        // given frame; y has to hold on each of them.
        movedXZ = movedXZ || std::abs(s.x - 1) > 0.5f || std::abs(s.z - 1) > 0.5f;
        EXPECT_FLOAT_EQ(s.y, 1);
    }
    EXPECT_TRUE(movedXZ);
    world.Run(1.0f);
    EXPECT_NEAR(cart.transform().localScale().x, 1, 1e-5);
    EXPECT_NEAR(cart.transform().localScale().z, 1, 1e-5);
}

TEST(ZipUtil, DoesNoWorkAndListsNothing) {
    ZipUtil::Zip("a.zip", {"x"});
    ZipUtil::Unzip("a.zip", "out");
    EXPECT_EQ(ZipUtil::ZipDirectoryContents("a.zip", "dir"), nullptr);
}
