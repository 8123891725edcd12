/*
 * Keeps one table from mode names to factories and makes modes from it. PlayedMode compares the
 * scene loader's load count with the one it last saw and, when they differ, swaps in a new mode
 * for the active scene and enters it.
 */
#include "platform/data/GameMode.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"

#include <algorithm>
#include <map>

namespace platform {

namespace {
// Built on the first call, so registrations running during static initialisation of other source
// files find a constructed map.
std::map<std::string, GameModeFactory>& Registry() {
    static std::map<std::string, GameModeFactory> modes;
    return modes;
}
}  // namespace

// decided() is tested too because decidedAt() is -1 before a result: the time test alone would
// hold from 0.5 s on.
bool GameMode::Ended(const World& world) const {
    return decided() && world.time.unscaledTime > decidedAt() + 1.5;
}

bool RegisterGameMode(const std::string& name, GameModeFactory make) {
    if (name.empty() || !make || !Registry().emplace(name, make).second) {
        Log::Error("game mode '{}': registered twice (or without a name)", name);
        return false;
    }
    return true;
}

std::unique_ptr<GameMode> MakeGameMode(const std::string& name) {
    if (name.empty()) return nullptr;
    const auto it = Registry().find(name);
    if (it == Registry().end()) {
        std::string known;
        for (const auto& [n, make] : Registry()) known += (known.empty() ? "" : ", ") + n;
        Log::Error("game mode '{}': no such mode (the modes are: {})", name, known);
        return nullptr;
    }
    std::unique_ptr<GameMode> mode = it->second();
    if (mode) mode->name_ = name;
    return mode;
}

std::vector<std::string> GameModeNames() {
    std::vector<std::string> names;
    for (const auto& [n, make] : Registry()) names.push_back(n);
    return names;
}

PlayedMode::PlayedMode(World& world) : world_(world) {}

bool PlayedMode::Follow() {
    auto& scenes = world_.Module<SceneLoader>();
    if (scenes.scenesLoaded() == loads_) return false;
    loads_ = scenes.scenesLoaded();
    // A scene with an empty or unregistered mode name leaves mode_ empty, and Follow still returns
    // true.
    mode_ = MakeGameMode(scenes.activeSceneMode());
    if (mode_) mode_->Enter(world_);
    return true;
}

}  // namespace platform
