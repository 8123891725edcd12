#pragma once
// EmojiBase: the face over a character's head (a deck carrier's anger when robbed, a smile when it
// delivers). Faces are picked by name, grow and fade in when shown, shrink and fade out when hidden.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <map>
#include <string>
#include <vector>

namespace platform {
class Image;
}

class EmojiBase : public platform::Component {
public:
    /// Pictures of the faces (resource paths), in the order of the name table: "evilSmile",
    /// "bigSmile", "sad", "smile", "angry", "cry".
    std::vector<std::string> emojiList;
    /// Hold the shown face at world Euler angles (45, 0, 0), whatever the character turns.
    bool isLockRotate = true;

    /// Shows the face of that name; an unknown name or a missing picture shows nothing (logged).
    void ShowEmoji(const std::string& name);
    /// Shrinks and fades the face out over 0.5 s, then switches it off.
    void HideEmoji();

    /// The face image (on the first child's subtree), nullptr when the template has none.
    platform::Image* image() const;

    void OnCreate() override;
    void OnFrame() override;

private:
    platform::Ref<platform::Image> emoji;
    std::map<std::string, int> emojiDict;
};
