/*
 * Keeps default settings for the whole process, copies them into each new module, and has Setup
 * record its runs. Later changes to the defaults do not reach a module that already exists.
 */
#include "platform/sdk/PublisherSdk.h"

#include "platform/core/Log.h"

#include <mutex>

namespace platform {

namespace {
std::mutex defaultsLock;
// Hands out a reference to shared data, so a caller must hold defaultsLock while using it.
PublisherSdkSettings& Defaults() {
    static PublisherSdkSettings defaults;
    return defaults;
}
}  // namespace

void PublisherSdk::SetDefaultSettings(const PublisherSdkSettings& s) {
    std::lock_guard lock(defaultsLock);
    Defaults() = s;
}

PublisherSdkSettings PublisherSdk::DefaultSettings() {
    std::lock_guard lock(defaultsLock);
    return Defaults();
}

PublisherSdk::PublisherSdk(World& world) : settings(DefaultSettings()), world_(world) {}

void PublisherSdk::Setup() {
    // Only the first run sets the frame: set-ups in frames 3 and 8 leave firstFrame_ at 3 and
    // setupCount_ at 2, with appIdUsed_ from the second.
    if (setupCount_ == 0) firstFrame_ = world_.time.frameCount;
    ++setupCount_;
    appIdUsed_ = settings.appId;
    if (settings.appId.empty()) {
        // This build carries no SDK, so running without an app id is its normal state.
        Log::Info("Publisher SDK: no app id in the settings; set up without one (no ads, no analytics)");
    } else {
        Log::Info("Publisher SDK set up for app id '{}' (offline build: nothing is sent)", settings.appId);
    }
}

}  // namespace platform
