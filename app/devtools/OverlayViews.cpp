// The overlay's debug views by name, the same with or without Dear ImGui.
#include "app/devtools/Overlay.h"

#include "platform/core/Debug.h"
#include "platform/core/World.h"

#include <sstream>

using namespace platform;

namespace crowdrace::devtools {

bool Overlay::EnableViews(const std::string& list, std::string& bad) {
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        if (name == "colliders") views.colliders = true;
        else if (name == "navigation") views.navigation = true;
        else if (name == "grid") views.triggerGrid = true;
        else if (name == "lines") Debug::SetDrawing(world_, true);
        else if (!name.empty()) {
            bad = name;
            return false;
        }
    }
    return true;
}

}  // namespace crowdrace::devtools
