#pragma once
// Builds levels from level templates inside one running scene: instantiates the chosen one under
// the level root with its tip picture, re-initialises the logic controller and the UI, disposes
// of the finished level by its quit type when the next one comes, wrapping to the first, and
// restarts the current level behind a white transition.

#include "kit/Singleton.h"
#include "platform/core/Asset.h"
#include "platform/core/Math.h"

#include <memory>
#include <vector>

namespace platform {
class Texture;
}

namespace Tovrin::Game {

class GameLogicController;
class GameUIController;
class LevelParameter;

/// One tip picture per level, indexed like the level manager's templates ("Data/Default").
class LevelTipboard : public platform::Asset {
public:
    std::vector<std::shared_ptr<platform::Texture>> tipSpr;
};

class LevelManager : public Tovrin::Standard::Singleton<LevelManager> {
public:
    /// The level templates in level order.
    std::vector<std::shared_ptr<platform::ObjectTemplate>> levelSet;
    /// The parent of level instances.
    platform::Ref<platform::Transform> levelRoot;

    /// Instantiates level `levelIndex` and re-initialises the controller and the UI.
    void LoadLevel(int levelIndex);
    /// Loads the next level at once (wrapping to the first) and disposes of the current one 0.5 s later.
    void LoadNextLevel();
    /// Starts the controller and the UI over on the level as it is, behind a white transition.
    void ReloadCurrentLevel();
    /// The instantiation part of LoadLevel; an index outside levelSet is logged and loads nothing.
    void InitLevelData(int levelIndex);
    /// Recomputes the main camera's five rays.
    void CalculateViewportToWorld();

    void OnStart() override;

    LevelParameter* currentLevel() const;
    int currentLevelIndex() const { return curLevelIndex; }
    int keptCount() const;
    const platform::Ray& centerRay() const { return originCenter; }

private:
    platform::Ref<LevelParameter> curLevel;
    platform::Ref<GameLogicController> logicCore;
    platform::Ref<GameUIController> UIctrl;
    int curLevelIndex = 0;
    platform::Ray originCenter, originRightCenter, originleftCenter, originTopCenter, originDownCenter;
    std::shared_ptr<LevelTipboard> dataSet;
    std::vector<platform::Ref<LevelParameter>> unRelease;
};

}  // namespace Tovrin::Game
