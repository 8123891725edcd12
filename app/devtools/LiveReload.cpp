/*
 * Finds changed level files by setting one scan of the assets folder against the scan before it,
 * then takes them into the running world. Poll returns the paths whose stamps are new or
 * different, and Apply goes by a path's first folder to choose what is done. Trees and controllers
 * are exchanged in the live components on the spot, while scenes and templates only ask for a
 * restart, which is done once, after the loop. The results keep their places so that the restart
 * can fill in its outcome afterwards.
 */
#include "app/devtools/LiveReload.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/bt/TreeAsset.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/GameMode.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

namespace fs = std::filesystem;
using namespace platform;

namespace crowdrace::devtools {

namespace {
// Apply has a branch for each of these names. A folder added here alone would be polled, but its
// files would fall through Apply without a result.
constexpr const char* kWatched[] = {"scenes", "templates", "trees", "anim"};

// The first path segment: "scenes/race1.json" gives "scenes". Without a slash, find returns npos
// and the whole string comes back.
std::string Folder(const std::string& file) { return file.substr(0, file.find('/')); }

// "scenes/race1.json" -> "race1"
std::string Stem(const std::string& file) { return fs::path(file).stem().string(); }
}  // namespace

LiveReload::LiveReload(std::string root) : root_(std::move(root)) { seen_ = Scan(); }

bool LiveReload::LeavesTheRoot(const fs::path& link) const {
    std::error_code ec;
    const fs::path realRoot = fs::weakly_canonical(root_, ec);
    const fs::path target = fs::weakly_canonical(link, ec);
    // Both paths are resolved first, so real places are compared. With the root at /game/assets, a
    // link to /data/x.json gives "../../data/x.json", whose first part ".." means outside.
    const fs::path rel = target.lexically_relative(realRoot);
    if (!ec && !rel.empty() && *rel.begin() != "..") return false;
    // The game would refuse what it leads to, so it is not watched; said once per link.
    const std::string shown = link.lexically_relative(root_).generic_string();
    // insert reports true only for a path not yet in the set, which keeps the warning from
    // returning at each poll. The set is mutable because Scan is const.
    if (warnedLinks_.insert(shown).second)
        Log::Warning("live reload: {} links out of the assets folder (to {}); it is not watched", shown,
                     fs::read_symlink(link, ec).string());
    return true;
}

std::map<std::string, LiveReload::Stamp> LiveReload::Scan() const {
    std::map<std::string, Stamp> out;
    for (const char* folder : kWatched) {
        std::error_code ec;
        const fs::path dir = fs::path(root_) / folder;
        if (!fs::is_directory(dir, ec)) continue;
        // The iterator does not descend into linked folders by default, so a link matters here
        // only when it leads to a file. Errors go to ec rather than being thrown, since files may
        // vanish during the walk.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_symlink(ec) && LeavesTheRoot(it->path())) continue;
            if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
            Stamp s;
            s.time = it->last_write_time(ec);
            s.size = it->file_size(ec);
            if (ec) continue;  // gone while looking: the next poll sees it again
            // relative resolves links, so a linked file inside the root is recorded under its
            // target's path.
            out[fs::relative(it->path(), root_, ec).generic_string()] = s;
        }
    }
    return out;
}

std::vector<std::string> LiveReload::Poll() {
    auto now = Scan();
    std::vector<std::string> changed;
    for (const auto& [file, stamp] : now) {
        // Only files in the new scan are looked up, so a deletion is not reported. A file that
        // comes back later counts as new.
        const auto it = seen_.find(file);
        if (it == seen_.end() || !(it->second == stamp)) changed.push_back(file);
    }
    // The baseline moves on before Apply has judged anything: a refused file is not offered again
    // until its time or size changes.
    seen_ = std::move(now);
    return changed;
}

std::vector<LiveReload::Result> LiveReload::Apply(World& world, const std::vector<std::string>& changed,
                                                  const std::string& scene) {
    std::vector<Result> results;
    bool restart = false;
    std::vector<std::size_t> restartedBy;
    for (const std::string& file : changed) {
        Result r;
        r.file = file;
        const std::string folder = Folder(file);
        const std::string shown = Resources::Shown(root_ + "/" + file);
        if (folder == "scenes") {
            r.kind = Kind::Scene;
            if (!scene.empty() && Stem(file) == scene) {
                restart = true;
                // The index this result will have once it is pushed below. It counts results, not
                // changed files, because skipped files add none.
                restartedBy.push_back(results.size());
            } else {
                Log::Info("live reload: {} changed; it is not the running scene", shown);
                r.reloaded = true;
            }
        } else if (folder == "templates") {
            r.kind = Kind::Template;
            // The new template is read before the old is let go: a refused one leaves the cache
            // (and so the next copies) as they were.
            const auto old = Resources::Evict(file);
            if (Resources::Load(file)) {
                r.reloaded = true;
                if (!scene.empty()) {
                    restart = true;
                    restartedBy.push_back(results.size());
                }
            } else {
                Resources::Restore(file, old);
                Log::Warning("live reload: {} was refused; the running copies keep the old template", shown);
            }
        } else if (folder == "trees" || folder == "anim") {
            const bool tree = folder == "trees";
            r.kind = tree ? Kind::Tree : Kind::Controller;
            const auto old = Resources::Evict(file);
            std::string why;
            const std::string key = Resources::Normalize(file, why);
            std::shared_ptr<const Asset> fresh =
                tree ? std::static_pointer_cast<const Asset>(TreeAsset::Load(key))
                     : std::static_pointer_cast<const Asset>(AnimatorController::Load(key));
            if (!fresh) {
                Resources::Restore(file, old);
                Log::Warning("live reload: {} was refused; what runs it keeps the old one", shown);
            } else {
                r.reloaded = true;
                if (tree) {
                    const auto asset = std::static_pointer_cast<const TreeAsset>(fresh);
                    for (BehaviourTree* bt : world.FindObjectsOfType<BehaviourTree>(true))
                        if (bt->asset() && bt->asset()->resourcePath == key) {
                            bt->SetTree(asset);
                            ++r.swapped;
                        }
                } else {
                    const auto asset = std::static_pointer_cast<const AnimatorController>(fresh);
                    for (Animator* a : world.FindObjectsOfType<Animator>(true))
                        if (a->runtimeController() && a->runtimeController()->resourcePath == key) {
                            a->SetController(asset);
                            ++r.swapped;
                        }
                }
                Log::Info("live reload: {} swapped into {} {}", shown, r.swapped,
                          tree ? "trees" : "animators");
            }
        } else {
            continue;
        }
        results.push_back(r);
    }
    // One restart serves however many files asked for it, and it comes after the loop so that the
    // scene loads with the new templates already in the cache.
    if (restart) {
        const bool ok = world.Module<SceneLoader>().LoadScene(scene);
        for (std::size_t i : restartedBy) {
            Result& r = results[i];
            r.sceneRestarted = ok;
            // A scene file counts as taken in only if the load succeeded. A template stays
            // reloaded either way, since its new version is already cached.
            if (r.kind == Kind::Scene) r.reloaded = ok;
        }
        if (ok && afterRestart) afterRestart(world);
        if (ok) Log::Info("live reload: scene '{}' restarted", scene);
        else Log::Warning("live reload: scene '{}' was refused; the running scene goes on", scene);
    }
    return results;
}

void TakeUpRestartedMode(World& world) {
    if (auto mode = MakeGameMode(world.Module<SceneLoader>().activeSceneMode())) mode->Restarted(world);
}

}  // namespace crowdrace::devtools
