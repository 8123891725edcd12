#pragma once
// The project settings file (assets/project.json): tags, named layers, layer pairs that never
// collide, and the scene build order.

#include "platform/core/ProjectSettings.h"

#include <string>
#include <string_view>

namespace platform {

/// Reads the project settings from `file` into `out`; false (one logged error naming the file,
/// the JSON path and what was expected) when refused, and `out` is left as it was.
bool LoadProjectSettings(const std::string& file, ProjectSettings& out);
/// The same from text; `file` names it in messages.
bool ReadProjectSettings(std::string_view text, const std::string& file, ProjectSettings& out);
/// Loads <assets root>/project.json and makes it the settings new worlds start with.
bool LoadGlobalProjectSettings();

}  // namespace platform
