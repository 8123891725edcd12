/*
 * Shows one of a set of faces on a single image, swapping its picture by name. OnCreate must run
 * first: it finds the image under the first child, switches it off and fills the table that
 * ShowEmoji looks names up in. ShowEmoji and HideEmoji then animate scale and colour in opposite
 * directions, and OnFrame holds the tilt while the face is active.
 */
#include "crowd/EmojiBase.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiTweens.h"

using namespace platform;

PLATFORM_COMPONENT(EmojiBase) {
    type.Field("emojiList", &EmojiBase::emojiList);
    type.Field("isLockRotate", &EmojiBase::isLockRotate);
    type.Method("ShowEmoji", &EmojiBase::ShowEmoji);
    type.Method("HideEmoji", &EmojiBase::HideEmoji);
}

namespace {
// Tilted toward the game's high camera, so a face reads the same whichever way its carrier runs.
const Vector3 kLockedEuler(45, 0, 0);
}  // namespace

Image* EmojiBase::image() const { return emoji ? emoji.Get() : nullptr; }

void EmojiBase::OnCreate() {
    if (Transform* first = transform().GetChild(0)) {
        emoji.Reset(first->sceneObject().GetComponentInChildren<Image>(true));
    }
    if (emoji) {
        emoji->sceneObject().SetActive(false);
    } else {
        Log::Warning("{}: no face image under the first child; faces will not show", DebugName());
    }
    // The position in this array is the index into emojiList, so the order must match: "sad" is 2
    // and needs at least three pictures.
    const char* names[] = {"evilSmile", "bigSmile", "sad", "smile", "angry", "cry"};
    for (int i = 0; i < 6; ++i) emojiDict[names[i]] = i;
}

void EmojiBase::OnFrame() {
    if (isLockRotate && emoji && emoji->sceneObject().activeSelf()) {
        // Set again every frame because the face hangs under the character and would otherwise
        // turn with it.
        emoji->transform().SetEulerAngles(kLockedEuler);
    }
}

void EmojiBase::ShowEmoji(const std::string& name) {
    const auto it = emojiDict.find(name);
    if (it == emojiDict.end()) {
        Log::Warning("{}: ShowEmoji: no face named '{}'", DebugName(), name);
        return;
    }
    if (it->second >= static_cast<int>(emojiList.size())) {
        Log::Warning("{}: ShowEmoji: emojiList holds {} pictures, '{}' needs entry {}", DebugName(),
                     emojiList.size(), name, it->second);
        return;
    }
    if (!emoji) return;
    emoji->sprite = emojiList[it->second];
    emoji->sceneObject().SetActive(true);
    // Both tweens start from the current state: after a completed HideEmoji that is zero scale and
    // clear, so the face grows and fades in.
    Tweens::Scale(emoji->transform(), math::One(), 0.3f);
    UiTweens::ColorTo(*emoji, Color::White(), 0.3f);
}

void EmojiBase::HideEmoji() {
    if (!emoji) return;
    Ref<Image> face = emoji;
    auto sequence = Tweens::Sequence(world());
    sequence.Append(Tweens::Scale(face->transform(), math::Zero(), 0.5f));
    // Inserted at 0 so the fade runs with the shrink. The image is switched off only when the fade
    // ends, as doing it earlier would cut the animation short.
    sequence.Insert(0, UiTweens::ColorTo(*face, Color::Clear(), 0.5f).OnComplete([face] {
        if (face) face->sceneObject().SetActive(false);
    }));
}
