/*
 * Starts with default tags, five named layers and every layer pair colliding, then answers lookups
 * between names, indices and bit masks. Unknown names and indices out of range give -1, an empty
 * name, no bits or false instead of an error. One process-wide instance is built on first use, and
 * SetGlobal overwrites it in place, so references from Global see the new values.
 */
#include "platform/core/ProjectSettings.h"

#include <algorithm>

namespace platform {

ProjectSettings::ProjectSettings() {
    tags = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
    layers[0] = "Default";
    layers[1] = "TransparentFX";
    layers[2] = "Ignore Raycast";
    layers[4] = "Water";
    layers[5] = "UI";
    collisionMask.fill(0xFFFFFFFFu);
}

int ProjectSettings::NameToLayer(const std::string& name) const {
    // Unnamed layers hold empty strings, so without this an empty name would match the first of
    // them, layer 3 by default.
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (layers[i] == name) return i;
    return -1;
}

const std::string& ProjectSettings::LayerToName(int layer) const {
    static const std::string none;
    return layer >= 0 && layer < 32 ? layers[layer] : none;
}

std::uint32_t ProjectSettings::GetMask(const std::vector<std::string>& names) const {
    std::uint32_t mask = 0;
    for (const auto& n : names) {
        const int l = NameToLayer(n);
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

bool ProjectSettings::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (collisionMask[a] >> b) & 1u;
}

void ProjectSettings::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (collide) {
        // Both rows are written so that LayersCollide answers the same whichever layer is given
        // first.
        collisionMask[a] |= 1u << b;
        collisionMask[b] |= 1u << a;
    } else {
        collisionMask[a] &= ~(1u << b);
        collisionMask[b] &= ~(1u << a);
    }
}

bool ProjectSettings::HasTag(const std::string& tag) const {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

namespace {
ProjectSettings& GlobalSettings() {
    static ProjectSettings settings;
    return settings;
}
}  // namespace

const ProjectSettings& ProjectSettings::Global() { return GlobalSettings(); }
void ProjectSettings::SetGlobal(const ProjectSettings& settings) { GlobalSettings() = settings; }

}  // namespace platform
