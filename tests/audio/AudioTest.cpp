#include "platform/audio/Audio.h"

#include "platform/core/World.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

std::vector<std::string> Names(const std::vector<PlayedCue>& cues) {
    std::vector<std::string> out;
    for (const auto& c : cues) out.push_back(c.name);
    return out;
}

}  // namespace

TEST(Audio, TheNullBackendRecordsEachCueWithItsMomentAndDropsQuickRepeats) {
    World world;
    auto& audio = world.Module<Audio>();
    EXPECT_STREQ(audio.backendName(), "none");
    world.Tick(0.5f);
    audio.Play("grab");
    audio.Play("grab");   // the same frame: one cue
    audio.Play("score");  // another cue is not held back by the first
    world.Tick(0.03f);
    audio.Play("grab");  // 0.03 s later: still the same rattle
    world.Tick(0.05f);
    audio.Play("grab", 3);  // 0.08 s after the first, louder than full is full
    ASSERT_EQ(Names(audio.played()), (std::vector<std::string>{"grab", "score", "grab"}));
    EXPECT_NEAR(audio.played()[0].time, 0.5, 1e-6);
    EXPECT_NEAR(audio.played()[2].time, 0.58, 1e-5);
    EXPECT_FLOAT_EQ(audio.played()[2].volume, 1);
    EXPECT_EQ(audio.PlayedCount("grab"), 2);
}

TEST(Audio, MutedNothingPlaysAndNothingVibratesUntilUnmuted) {
    World world;
    auto& audio = world.Module<Audio>();
    audio.SetMuted(true);
    audio.Play("punch");
    audio.Vibrate(0.1f);
    EXPECT_TRUE(audio.played().empty());
    EXPECT_TRUE(audio.vibrations().empty());
    audio.SetMuted(false);
    audio.Play("punch");
    audio.Vibrate(0.1f, 0.5f);
    audio.Vibrate(0);  // no length, no vibration
    EXPECT_EQ(audio.PlayedCount("punch"), 1);
    ASSERT_EQ(audio.vibrations().size(), 1u);
    EXPECT_FLOAT_EQ(audio.vibrations()[0].volume, 0.5f);
}

// A real backend takes the cues: the record stays empty, and the file path is the cue's.
TEST(Audio, AnAttachedBackendHearsTheCueFile) {
    struct Ear : AudioBackend {
        std::vector<std::string>* heard;
        const char* name() const override { return "ear"; }
        void Play(const std::string& path, float) override { heard->push_back(path); }
    };
    World world;
    auto& audio = world.Module<Audio>();
    std::vector<std::string> heard;
    auto ear = std::make_unique<Ear>();
    ear->heard = &heard;
    audio.AttachBackend(std::move(ear));
    audio.Play("win");
    EXPECT_EQ(heard, (std::vector<std::string>{"sounds/win.wav"}));
    EXPECT_TRUE(audio.played().empty());
}
