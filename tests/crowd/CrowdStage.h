#pragma once
// A small race level on the test world: a ground with its navigation mesh, where leaders, cars,
// stickmen and goods are placed where a test wants them.

#include "tests/common/GameTestWorld.h"

inline const platform::ProjectSettings& GameProject() { return GameTestWorld::Project(); }
inline std::shared_ptr<platform::ObjectTemplate> Template(const std::string& path) {
    return GameTestWorld::Template(path);
}

struct CrowdStage : GameTestWorld {
    explicit CrowdStage(bool withMesh = true) { Floor(withMesh); }
};
