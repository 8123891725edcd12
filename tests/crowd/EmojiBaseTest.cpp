/*
 * Checks how EmojiBase picks, shows, hides and tilts the face picture over a character. FaceStage
 * builds the object tree the component works on, and the tests call ShowEmoji and HideEmoji, then
 * run the world for set times to look at the picture during and after its animation. Sprite and
 * visibility change within the call, while scale, colour and tilt need frames to pass.
 */
#include "tests/common/GameTestWorld.h"

#include "crowd/EmojiBase.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A character with a world canvas as its first child and the face image below it.
struct FaceStage : GameTestWorld {
    SceneObject* character = nullptr;
    EmojiBase* faces = nullptr;
    Image* image = nullptr;

    FaceStage() {
        World::CreationBatch batch(world);
        character = &world.CreateObject("Carrier");
        SceneObject& canvas = world.CreateObject("FaceCanvas", &character->transform());
        canvas.AddComponent<Canvas>()->renderMode = CanvasMode::WorldSpace;
        image = world.CreateObject("Face", &canvas.transform()).AddComponent<Image>();
        image->transform().SetLocalScale(Vector3(0.5f));
        faces = character->AddComponent<EmojiBase>();
        // The order matters: a name stands for a fixed index, from evilSmile at 0 and bigSmile at
        // 1 to angry at 4 and cry at 5.
        faces->emojiList = {"evil.png", "big.png", "sad.png", "smile.png", "angry.png", "cry.png"};
    }
    bool shown() const { return image->sceneObject().activeSelf(); }
};

}  // namespace

TEST(EmojiBase, FacesByNameAndUnknownNamesShowNothing) {
    const std::pair<const char*, const char*> table[] = {{"evilSmile", "evil.png"}, {"bigSmile", "big.png"},
                                                         {"sad", "sad.png"},        {"smile", "smile.png"},
                                                         {"angry", "angry.png"},    {"cry", "cry.png"}};
    FaceStage s;
    EXPECT_FALSE(s.shown()) << "hidden from creation";
    for (auto [name, picture] : table) {
        s.faces->ShowEmoji(name);
        EXPECT_EQ(s.image->sprite, picture) << name;
        EXPECT_TRUE(s.shown()) << name;
    }
    FaceStage unknown;
    // The capital A makes the name unknown, since the lookup is case-sensitive. A fresh stage is
    // used because the first one still shows its last face.
    unknown.faces->ShowEmoji("Angry");
    EXPECT_FALSE(unknown.shown());
    EXPECT_EQ(unknown.log.Count(LogLevel::Warning, "no face named 'Angry'"), 1);
    // A template with too few pictures: the face is not shown either.
    unknown.faces->emojiList.resize(3);
    // angry needs index 4, but three pictures leave 2 as the last valid index.
    unknown.faces->ShowEmoji("angry");
    EXPECT_FALSE(unknown.shown());
    EXPECT_EQ(unknown.log.Count(LogLevel::Warning, "emojiList holds 3"), 1);
}

TEST(EmojiBase, ShowGrowsInHideShrinksOutAndAShowDuringAHideStillEndsHidden) {
    FaceStage s;
    // Starts nearly transparent, and at the stage's scale of 0.5, so reaching 1 in both must be
    // the show's work.
    s.image->color = Color(1, 1, 1, 0.2f);
    s.faces->ShowEmoji("smile");
    s.Run(0.35f);
    EXPECT_NEAR(s.image->transform().localScale().x, 1, 1e-4f);
    EXPECT_NEAR(s.image->color.a, 1, 1e-4f);

    s.faces->HideEmoji();
    s.Run(0.3f);
    EXPECT_TRUE(s.shown()) << "still fading";
    // The hide is now 0.55 s old: it was still active at 0.3 s and must have ended by here.
    s.Run(0.25f);
    EXPECT_FALSE(s.shown());
    EXPECT_NEAR(s.image->transform().localScale().x, 0, 1e-4f);
    EXPECT_EQ(s.image->color, Color::Clear());

    // Shown again from nothing, then a show in the middle of a hide: the hide's end wins.
    s.faces->ShowEmoji("sad");
    s.Run(0.4f);
    s.faces->HideEmoji();
    s.Run(0.2f);
    // This show starts 0.2 s into the hide. By the check 0.35 s later it has had time to finish,
    // yet the older hide has ended too and switched the image off.
    s.faces->ShowEmoji("cry");
    s.Run(0.35f);
    EXPECT_FALSE(s.shown());
}

TEST(EmojiBase, AShownFaceHoldsItsTiltWhateverTheCarrierTurns) {
    for (bool lock : {true, false}) {
        FaceStage s;
        s.faces->isLockRotate = lock;
        // Turning the parent makes the two modes differ: a locked face keeps a world tilt of 45
        // degrees about x, a free one takes on the 90 degree turn.
        s.character->transform().SetEulerAngles({0, 90, 0});
        s.faces->ShowEmoji("bigSmile");
        // The tilt is the frame's work, not the show's.
        EXPECT_LT(math::Angle(s.image->transform().rotation(), math::Euler(0, 90, 0)), 0.1f);
        s.Run(0.1f);
        const Quaternion expected = lock ? math::Euler(45, 0, 0) : math::Euler(0, 90, 0);
        EXPECT_LT(math::Angle(s.image->transform().rotation(), expected), 0.1f) << (lock ? "locked" : "free");
    }
}
