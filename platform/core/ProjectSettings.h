#pragma once
// Project settings: tags, the 32 named layers, which layers collide, the scene build order and the
// main menu's ways into the other modes.
// The data layer fills them from assets/project.json.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// A way into another mode from the main menu: its button's label and colour, and its scene.
struct MenuMode {
    std::string label;
    std::string scene;
    /// "#rrggbb".
    std::string color;
};

struct ProjectSettings {
    ProjectSettings();

    std::vector<std::string> tags;
    std::array<std::string, 32> layers;
    /// Bit j of collisionMask[i]: layers i and j collide (kept symmetric).
    std::array<std::uint32_t, 32> collisionMask;
    /// Scene names in build order ("assets/scenes/<name>.json").
    std::vector<std::string> buildScenes;
    /// The main menu's buttons into the other modes, in order (scripts/make-levels lays them out);
    /// each scene is one of buildScenes.
    std::vector<MenuMode> menuModes;
    /// How deep behaviour-tree files may nest task nodes; deeper files are refused. [1, 1000]
    int maxTreeDepth = 64;
    /// Most cells (columns of cellSize x cellSize) a navigation mesh build may lay over a level;
    /// a collider or a level that needs more is refused before the build. [>= 1]
    std::int64_t navigationMaxCells = 4 * 1024 * 1024;
    /// Threads a world shares its frame's passes among, the game's own among them (World::jobs);
    /// 0 or 1 runs them on the game's thread alone, as every build without threads does. [0, 64]
    int workerThreads = 1;

    /// The layer's index, or -1 for an unknown name.
    int NameToLayer(const std::string& name) const;
    /// The layer's name, empty when unnamed.
    const std::string& LayerToName(int layer) const;
    /// Mask of the named layers; unknown names add nothing.
    std::uint32_t GetMask(const std::vector<std::string>& names) const;
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);
    bool HasTag(const std::string& tag) const;

    /// The settings new worlds start with (the app and test fixtures set them once).
    static const ProjectSettings& Global();
    static void SetGlobal(const ProjectSettings& settings);
};

}  // namespace platform
