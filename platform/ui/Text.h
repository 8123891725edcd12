#pragma once
// Text: a line of UI text (scores, the countdown, floating "+5" labels).

#include "platform/ui/Graphic.h"

#include <string>

namespace platform {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    std::string text;
    /// Resource path of the font; empty uses the game's default font.
    std::string font;
    /// Height of a line in canvas units. [> 0]
    int fontSize = 36;
    TextAlignment alignment = TextAlignment::MiddleCenter;
};

}  // namespace platform
