/*
 * Registers Text's fields and alignment names with the component system.
 */
#include "platform/ui/Text.h"

#include "platform/core/SceneObject.h"

// The numbers encode a grid that drawing decodes: 5 gives column 5 % 3 = 2, row 5 / 3 = 1.
PLATFORM_ENUM(platform::TextAlignment, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2},
              {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6},
              {"LowerCenter", 7}, {"LowerRight", 8});

namespace platform {

PLATFORM_COMPONENT(Text) {
    type.Base<Graphic>();
    type.Field("text", &Text::text);
    type.Field("font", &Text::font);
    type.Field("fontSize", &Text::fontSize);
    type.Field("alignment", &Text::alignment);
}

}  // namespace platform
