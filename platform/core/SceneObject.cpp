/*
 * Keeps a scene object's tag, active state and components, and tells the world when they change.
 * SetActive and a change of parent both end in RefreshActiveInHierarchy, which carries the result
 * down the tree. New components pass through Attach, which fills in their links before the world
 * registers them. Scene membership lives on the root object, so descendants look it up there.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/World.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace platform {

// world_ is declared ahead of transform_, so it is already set when the transform's constructor
// asks the world for its first stamp.
SceneObject::SceneObject(World& world, std::string objectName)
    : name(std::move(objectName)), world_(&world), transform_(*this) {}

SceneObject::~SceneObject() = default;

std::string SceneObject::DebugName() const {
    std::string path = name;
    for (const Transform* p = transform_.parent(); p; p = p->parent())
        path = p->sceneObject().name + "/" + path;
    return path;
}

const std::string* Tag::Intern(std::string_view value) {
    // Never freed: a world torn down at the program's exit still reads its objects' tags.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    // Set elements keep their address when the table grows, so the pointers handed out stay good.
    // The transparent hash and equality let find take a string_view without building a string.
    static auto* texts = new std::unordered_set<std::string, Hash, std::equal_to<>>;
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    if (auto it = texts->find(value); it != texts->end()) return &*it;
    return &*texts->emplace(value).first;
}

Tag::Tag(SceneObject& owner) : owner_(&owner) {
    static const std::string* const untagged = Intern("Untagged");
    value_ = untagged;
}

Tag& Tag::operator=(std::string_view value) {
    if (*value_ == value) return *this;
    // Interned text is never freed, so the old tag can still be read after value_ has moved on.
    const std::string* before = value_;
    value_ = Intern(value);
    owner_->world_->Retag(*owner_, *before);
    return *this;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActiveInHierarchy();
}

void SceneObject::RefreshActiveInHierarchy() {
    const Transform* p = transform_.parent();
    const bool now = activeSelf_ && (!p || p->sceneObject().activeInHierarchy_);
    // Descendants depend on this object only through this flag, so an unchanged result ends the
    // walk: toggling a child under a hidden parent changes only its activeSelf_.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        world_->Refresh(c);
        // Hiding an object stops what its components were running over several frames.
        if (!now) world_->StopRoutines(c, nullptr);
    }
    for (std::size_t i = 0; i < transform_.children().size(); ++i)
        transform_.children()[i]->sceneObject().RefreshActiveInHierarchy();
}

namespace {
// Shared by every world (worlds may step on different threads); it only ever moves on, so a
// stale epoch never matches.
std::atomic<std::uint64_t> gHierarchyEpoch{1};
}  // namespace

std::uint64_t SceneObject::hierarchyEpoch() { return gHierarchyEpoch.load(std::memory_order_relaxed); }
void SceneObject::BumpHierarchyEpoch() { gHierarchyEpoch.fetch_add(1, std::memory_order_relaxed); }

void SceneObject::OnParentChanged() {
    BumpHierarchyEpoch();
    RefreshActiveInHierarchy();
}

void SceneObject::MarkSurvivesSceneLoads() {
    SceneObject& root = transform_.root().sceneObject();
    root.survives_ = true;
    root.scene_ = -1;
}

bool SceneObject::survivesSceneLoads() const {
    return const_cast<SceneObject*>(this)->transform_.root().sceneObject().survives_;
}

int SceneObject::scene() const {
    return const_cast<SceneObject*>(this)->transform_.root().sceneObject().scene_;
}

void SceneObject::CountStayListener(int delta) {
    // Only crossing zero is reported: 0 to 1 and 1 to 0 reach the world, 1 to 2 does not.
    const bool before = triggerStayListeners_ > 0;
    triggerStayListeners_ += delta;
    if ((triggerStayListeners_ > 0) != before) world_->StayListenersChanged(*this);
}

Component* SceneObject::Attach(std::unique_ptr<Component> c, const TypeInfo& type) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->type_ = &type;
    components_.push_back(std::move(c));
    raw->hearsStays_ = type.hasTriggerStay;
    if (raw->hearsStays_) CountStayListener(1);
    world_->Register(*raw);
    return raw;
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    // RegisterComponent leaves add unset for abstract types and those without a default
    // constructor.
    if (!type.add) return nullptr;
    return type.add(*this);
}

}  // namespace platform
