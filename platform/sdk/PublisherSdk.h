#pragma once
// PublisherSdk: the seam where the publisher's advertising and analytics SDK is started when the
// game comes up. This build carries no SDK: set-up records that it ran and with which app id,
// and sends nothing anywhere. The app id is a setting, never written into the code.

#include "platform/core/World.h"

#include <cstdint>
#include <string>

namespace platform {

struct PublisherSdkSettings {
    /// The publisher's id for this game; empty runs the SDK without one (logged).
    std::string appId;
};

class PublisherSdk : public WorldModule {
public:
    explicit PublisherSdk(World& world);

    /// What every new world's SDK starts with; the app sets it once from its own settings.
    static void SetDefaultSettings(const PublisherSdkSettings& settings);
    static PublisherSdkSettings DefaultSettings();

    /// This world's settings (a copy of the defaults when the module was made).
    PublisherSdkSettings settings;

    /// Starts the SDK; each call is recorded. No network traffic.
    void Setup();
    bool hasRun() const { return setupCount_ > 0; }
    int setupCount() const { return setupCount_; }
    /// The app id the last set-up ran with.
    const std::string& appIdUsed() const { return appIdUsed_; }
    /// The world frame during which the first set-up ran (0: before the first frame).
    std::int64_t firstSetupFrame() const { return firstFrame_; }

private:
    World& world_;
    int setupCount_ = 0;
    std::string appIdUsed_;
    std::int64_t firstFrame_ = -1;
};

}  // namespace platform
