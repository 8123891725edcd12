/*
 * Calls Setup on the SDK module of two worlds, with and without an app id, and checks its records
 * and log lines; the default settings are static, so they outlast a world.
 */
#include "platform/sdk/PublisherSdk.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(PublisherSdk, SetupRecordsEachCallWithTheAppIdSetting) {
    PublisherSdk::SetDefaultSettings({"test-app-7"});
    World world;
    auto& sdk = world.Module<PublisherSdk>();
    EXPECT_FALSE(sdk.hasRun());
    LogCapture log;
    sdk.Setup();
    world.Tick(1 / 60.f);
    sdk.Setup();
    EXPECT_EQ(sdk.setupCount(), 2);
    EXPECT_EQ(sdk.appIdUsed(), "test-app-7");
    // The second Setup, a frame later, must not change this.
    EXPECT_EQ(sdk.firstSetupFrame(), 0);
    EXPECT_EQ(log.Count(LogLevel::Info, "app id 'test-app-7'"), 2);

    // Without an app id it still runs, and says so.
    PublisherSdk::SetDefaultSettings({});
    World other;
    other.Module<PublisherSdk>().Setup();
    EXPECT_TRUE(other.Module<PublisherSdk>().hasRun());
    EXPECT_EQ(log.Count(LogLevel::Info, "no app id"), 1);
}
