/*
 * Reads scene files into object trees and swaps them into the world in place of the loaded scenes.
 * Reading and checking happen when the load is asked for, so a refused file changes nothing in the
 * world. An accepted tree is built at once if the world is idle; otherwise, or for an asynchronous
 * load, it waits in `pending_` until LateFrame takes it out. Both routes end in Replace, which
 * alone unloads, builds and updates the active mode and the scene count.
 */
#include "platform/data/SceneLoader.h"

#include "platform/data/Resources.h"
#include "platform/data/detail/ObjectTree.h"

#include <algorithm>

namespace platform {

SceneLoader::SceneLoader(World& world) : world_(world) {}
SceneLoader::~SceneLoader() = default;

int SceneLoader::sceneCount() const { return static_cast<int>(world_.project.buildScenes.size()); }

int SceneLoader::activeSceneBuildIndex() const { return world_.SceneBuildIndex(world_.activeScene()); }

bool SceneLoader::NameOf(int buildIndex, std::string& name) const {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        Log::Error("scene build index {} is outside the build order ({} scenes)", buildIndex, sceneCount());
        return false;
    }
    name = world_.project.buildScenes[buildIndex];
    return true;
}

// Builds nothing in the world: the result is a checked tree, or null after one logged message.
// `mode` is written only when the file names one, so callers pass in an empty string to mean
// "none".
std::shared_ptr<data::ObjectTree> SceneLoader::ReadScene(std::string_view text, const std::string& file,
                                                         std::string& mode) {
    data::Reader reader(file);
    data::Json json;
    auto tree = std::make_shared<data::ObjectTree>();
    if (data::ParseJson(text, json, reader)) {
        if (!json.is_object()) {
            reader.Fail("", "expected an object, got " + data::Describe(json));
        } else {
            for (auto it = json.begin(); it != json.end(); ++it)
                if (it.key() != "objects" && it.key() != "mode" && it.key() != "type" && it.key() != "$type")
                    reader.Fail(data::Child("", it.key()),
                                "expected only \"objects\" and \"mode\", got \"" + it.key() + "\"");
            if (auto m = json.find("mode"); m != json.end()) {
                if (m->is_string() && !m->get<std::string>().empty()) {
                    mode = m->get<std::string>();
                } else {
                    reader.Fail("/mode", "expected the name of a game mode, got " + data::Describe(*m));
                }
            }
            const std::string typeKey = json.contains("$type") ? "$type" : "type";
            auto type = json.find(typeKey);
            // The type is optional, but if given it must be the text "Scene"; a number or other
            // value compares unequal and is refused too.
            if (type != json.end() && *type != "Scene")
                reader.Fail(data::Child("", typeKey), "expected \"Scene\", got " + data::Describe(*type));
            auto objects = json.find("objects");
            // The objects are read only if the top level passed.
            if (!reader.failed()) {
                if (objects == json.end()) {
                    reader.Fail("", "expected an \"objects\" list");
                } else {
                    data::ObjectTree::Read(*objects, "/objects", world_.project, reader, *tree);
                }
            }
        }
    }
    if (reader.failed()) {
        Log::Error("{}", reader.Message());
        return nullptr;
    }
    return tree;
}

bool SceneLoader::LoadScene(const std::string& name) {
    std::string why;
    const std::string file = Resources::FileOf("scenes/" + name, ".json", why);
    if (file.empty()) {
        Log::Error("{}: {}", Resources::Shown(Resources::Root() + "/scenes/" + name + ".json"), why);
        return false;
    }
    std::string text;
    if (!ReadTextFile(file, text)) {
        Log::Error("{}: /: expected a readable file", Resources::Shown(file));
        return false;
    }
    const auto& order = world_.project.buildScenes;
    const auto it = std::find(order.begin(), order.end(), name);
    // A scene outside the build order still loads, with index -1. With the order "menu", "race1",
    // the name "race1" gives 1.
    const int buildIndex = it == order.end() ? -1 : static_cast<int>(it - order.begin());
    std::string mode;
    auto tree = ReadScene(text, Resources::Shown(file), mode);
    return Start(std::move(tree), name, std::move(mode), buildIndex);
}

bool SceneLoader::LoadScene(int buildIndex) {
    std::string name;
    return NameOf(buildIndex, name) && LoadScene(name);
}

bool SceneLoader::LoadSceneText(std::string_view text, const std::string& file, const std::string& sceneName,
                                int buildIndex) {
    std::string mode;
    auto tree = ReadScene(text, file, mode);
    return Start(std::move(tree), sceneName.empty() ? file : sceneName, std::move(mode), buildIndex);
}

// Takes a null tree as a refusal already logged by ReadScene. True means accepted: while the world
// is ticking the scene is only queued, with no frames to wait, and the old scenes stay until
// LateFrame.
bool SceneLoader::Start(std::shared_ptr<data::ObjectTree> tree, std::string name, std::string mode,
                        int buildIndex) {
    if (!tree) return false;
    if (world_.ticking()) {
        pending_.push_back({std::move(tree), std::move(name), std::move(mode), buildIndex, 0, nullptr});
    } else {
        Replace(*tree, name, mode, buildIndex);
    }
    return true;
}

// The file is read and checked inside this call; only the swap is spread over frames. The result
// is never null, so a caller can poll it without a check and ask `succeeded` afterwards.
std::shared_ptr<const SceneLoad> SceneLoader::LoadSceneAsync(int buildIndex) {
    auto handle = std::make_shared<SceneLoad>();
    handle->buildIndex_ = buildIndex;
    std::string name, why, text, mode;
    std::shared_ptr<data::ObjectTree> tree;
    if (NameOf(buildIndex, name)) {
        const std::string file = Resources::FileOf("scenes/" + name, ".json", why);
        if (file.empty()) {
            Log::Error("{}: {}", Resources::Shown(Resources::Root() + "/scenes/" + name + ".json"), why);
        } else if (!ReadTextFile(file, text)) {
            Log::Error("{}: /: expected a readable file", Resources::Shown(file));
        } else {
            tree = ReadScene(text, Resources::Shown(file), mode);
        }
    }
    if (!tree) {
        // A refused load still ends, so a routine waiting for it goes on.
        handle->done_ = true;
        return handle;
    }
    // The queue and the caller share the handle, so the load goes on even if the caller drops it.
    pending_.push_back(
        {std::move(tree), std::move(name), std::move(mode), buildIndex, std::max(1, asyncFrames), handle});
    return handle;
}

void SceneLoader::LateFrame(float) {
    // Loads run in the order asked; an asynchronous one holds back those asked after it.
    while (!pending_.empty()) {
        Pending& p = pending_.front();
        // Only the front entry counts down. Two asynchronous loads of 2 frames asked together: the
        // first call takes A from 2 to 1, the second builds A and takes B from 2 to 1, the third
        // builds B. Entries with 0 frames left go straight through.
        if (p.framesLeft > 0 && --p.framesLeft > 0) break;
        // Taken off the queue before the swap, so a load queued during Replace is appended behind
        // the others and this loop reaches it in turn.
        Pending load = std::move(p);
        pending_.pop_front();
        Replace(*load.tree, load.name, load.mode, load.buildIndex);
        // Only asynchronous loads have a handle. It is marked after Replace returns, so a done
        // handle means the objects are built.
        if (load.handle) {
            load.handle->succeeded_ = true;
            load.handle->done_ = true;
        }
    }
}

void SceneLoader::Replace(const data::ObjectTree& tree, const std::string& name, const std::string& mode,
                          int buildIndex) {
    for (int scene : world_.LoadedScenes()) world_.UnloadScene(scene);
    // What survived belongs to the mode of the scenes before: a scene of another mode starts
    // without it, freed before the new scene's objects are made (so its own single-instance
    // controllers take over).
    if (scenesLoaded_ > 0 && mode != activeMode_) {
        // Gathered first and destroyed after, because destroying a root changes the list being
        // walked.
        std::vector<SceneObject*> survivors;
        for (Transform* root : world_.roots())
            if (root->sceneObject().survivesSceneLoads()) survivors.push_back(&root->sceneObject());
        for (SceneObject* o : survivors) world_.DestroyNow(*o);
    }
    // Mode and count are updated before the build, so code that asks for them while the objects
    // are being made gets the new scene's values.
    activeMode_ = mode;
    ++scenesLoaded_;
    const int scene = world_.CreateScene(name, buildIndex);
    // The scene has to exist and be active before Build, which is handed the world but no scene
    // number.
    world_.SetActiveScene(scene);
    tree.Build(world_, nullptr);
}

}  // namespace platform
