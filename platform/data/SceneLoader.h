#pragma once
// Scenes of the build order: loading one replaces the loaded scenes, at once or over a few frames
// with a handle a routine can poll. Objects marked to survive scene loads stay while the scenes
// that follow each other are of the same mode (the scene's "mode"); a scene of another mode
// starts without them.
//
//   auto load = world.Module<SceneLoader>().LoadSceneAsync(2);
//   while (!load->isDone()) co_await NextFrame();
//
// A load asked for while the world is ticking (from a button, a tween callback, a routine) waits
// for the end of that frame, so nothing is freed under the caller's feet.

#include "platform/core/World.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

namespace data {
class ObjectTree;
}

/// An asynchronous scene load in progress.
class SceneLoad {
public:
    /// The new scene is in (or the load was refused): set at the end of the frame that swaps it
    /// in, so a routine polling once per frame sees it on the next frame, after the new scene's
    /// starts.
    bool isDone() const { return done_; }
    /// The scene was built (false while loading and when the file was refused).
    bool succeeded() const { return succeeded_; }
    /// 0 while waiting, 1 once done.
    float progress() const { return done_ ? 1.0f : 0.0f; }
    int buildIndex() const { return buildIndex_; }

private:
    friend class SceneLoader;
    bool done_ = false;
    bool succeeded_ = false;
    int buildIndex_ = -1;
};

class SceneLoader : public WorldModule {
public:
    explicit SceneLoader(World& world);
    ~SceneLoader() override;

    /// After tweens and every other module, so queued loads happen at a safe step.
    int Order() const override { return 1000; }
    void LateFrame(float dt) override;

    /// Loads the scene at `buildIndex` of the build order, replacing the loaded scenes; false
    /// (logged) when the index or the file is bad, and the loaded scenes stay as they were.
    bool LoadScene(int buildIndex);
    /// The same by scene name ("race1" is assets/scenes/race1.json), in the build order or not.
    bool LoadScene(const std::string& name);
    /// Starts loading over a few frames; the handle is done once the new scene is in.
    std::shared_ptr<const SceneLoad> LoadSceneAsync(int buildIndex);
    /// Replaces the loaded scenes with a scene read from `text`; `file` names it in messages.
    bool LoadSceneText(std::string_view text, const std::string& file, const std::string& sceneName = "",
                       int buildIndex = -1);

    /// Build index of the active scene; -1 for a scene not in the build order.
    int activeSceneBuildIndex() const;
    /// Number of scenes in the build order.
    int sceneCount() const;
    /// The active scene's mode ("race", "runner"...; "" for a scene that names none).
    const std::string& activeSceneMode() const { return activeMode_; }
    /// Scenes built so far: a new value means a new scene is in.
    std::uint64_t scenesLoaded() const { return scenesLoaded_; }
    /// Frames from LoadSceneAsync until the new scene is in. [>= 1]
    int asyncFrames = 2;

private:
    struct Pending {
        std::shared_ptr<data::ObjectTree> tree;
        std::string name;
        std::string mode;
        int buildIndex = -1;
        int framesLeft = 0;
        std::shared_ptr<SceneLoad> handle;
    };
    std::shared_ptr<data::ObjectTree> ReadScene(std::string_view text, const std::string& file,
                                                std::string& mode);
    bool Start(std::shared_ptr<data::ObjectTree> tree, std::string name, std::string mode, int buildIndex);
    void Replace(const data::ObjectTree& tree, const std::string& name, const std::string& mode,
                 int buildIndex);
    bool NameOf(int buildIndex, std::string& name) const;

    World& world_;
    std::deque<Pending> pending_;
    std::string activeMode_;
    std::uint64_t scenesLoaded_ = 0;
};

}  // namespace platform
