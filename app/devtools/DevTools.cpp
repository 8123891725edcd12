/*
 * Ties the profiler, the overlay and live reload to the frame loop. The constructor builds them
 * from the options, and Check reports afterwards whether the debug views were understood.
 * BeforeFrame does the recurring work: it settles the pending inspect request, attaches or
 * detaches the profiler, then polls for changed files. EndOfRun reports an inspect request that is
 * still open.
 */
#include "app/devtools/DevTools.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/render/RenderBackend.h"

using namespace platform;

namespace crowdrace::devtools {

namespace {
constexpr double kPollMs = 500;
constexpr double kInspectSeconds = 3;
}  // namespace

// The profiler takes now_, since nowMs has been moved from by then; now_ must therefore stay
// declared before profiler_.
DevTools::DevTools(World& world, DevToolsOptions options, std::function<double()> nowMs)
    : world_(world), options_(std::move(options)), now_(std::move(nowMs)), profiler_(now_) {
    overlay_ = std::make_unique<Overlay>(world_, &profiler_);
    overlay_->SetVisible(options_.overlay);
    viewsOk_ = overlay_->EnableViews(options_.views, badView_);
    pendingInspect_ = options_.inspect;
    if (options_.watch) {
        reload_.emplace(Resources::Root());
        reload_->afterRestart = TakeUpRestartedMode;
        nextPoll_ = now_() + kPollMs;
    }
}

DevTools::~DevTools() {
    // The world may outlive this object, so it must not keep a pointer to the profiler; one
    // attached by someone else is left alone.
    if (world_.profiler == &profiler_) world_.profiler = nullptr;
}

bool DevTools::Check(std::string& why) const {
    if (viewsOk_) return true;
    why = "--debug-views: expected colliders, navigation, grid or lines, got '" + badView_ + "'";
    return false;
}

std::shared_ptr<RenderBackend> DevTools::Wrap(std::shared_ptr<RenderBackend> inner, bool fromWindow) {
    return overlay_->Wrap(std::move(inner), fromWindow);
}

void DevTools::EndOfRun() {
    if (pendingInspect_.empty()) return;
    Log::Warning("devtools: --inspect: no object named '{}' in the scene", pendingInspect_);
    pendingInspect_.clear();
}

bool DevTools::BeforeFrame() {
    // Crowds are made as the race starts: the object to inspect is looked for over its first seconds.
    if (!pendingInspect_.empty()) {
        if (SceneObject* o = world_.Find(pendingInspect_)) {
            overlay_->Select(o);
            pendingInspect_.clear();
        } else if (world_.time.time >= kInspectSeconds) {
            // Clearing the request makes this warning appear once, and leaves EndOfRun nothing to
            // report.
            Log::Warning("devtools: --inspect: no object named '{}' in the scene", pendingInspect_);
            pendingInspect_.clear();
        }
    }
    // The profiler times the frame only while someone looks at its figures.
    world_.profiler = options_.profile || overlay_->visible() ? &profiler_ : nullptr;
    // Physics is hooked up the first time the profiler is attached, not again on later frames.
    if (world_.profiler && !profiler_.watchesPhysics()) profiler_.WatchPhysics(world_);
    if (!reload_ || now_() < nextPoll_) return false;
    nextPoll_ = now_() + kPollMs;
    const auto changed = reload_->Poll();
    if (changed.empty()) return false;
    bool restarted = false;
    // The scene running now: the level may have moved on from the one the game started with.
    std::string scene;
    // The name stays empty when the running scene has no file under scenes/, as with one built in
    // code, so Apply is given no scene to restart.
    if (!options_.scene.empty()) {
        std::string why;
        const std::string& active = world_.SceneName(world_.activeScene());
        if (!Resources::FileOf("scenes/" + active, ".json", why).empty()) scene = active;
    }
    // One restart among the results is enough to report one.
    for (const auto& r : reload_->Apply(world_, changed, scene)) restarted |= r.sceneRestarted;
    return restarted;
}

bool DevTools::WantsPointer() const { return overlay_->WantsPointer(); }
bool DevTools::WantsKeys() const { return overlay_->WantsKeys(); }

void DevTools::AddToSummary(nlohmann::json& summary) const {
    if (options_.profile) summary["profile"] = profiler_.Summary();
}

}  // namespace crowdrace::devtools
