#pragma once
// SceneObject: a named thing in a scene with a transform, a tag, a layer and components.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class World;
class SceneObject;

/// An object's tag: reads and compares as a string; assigning one keeps the world's index of
/// tagged objects current, so objects are found by tag without walking the scene. Every object
/// with the same tag points at one copy of its text (a crowd of stickmen holds a few tags, not
/// one string each).
class Tag {
public:
    Tag(const Tag&) = delete;
    Tag& operator=(std::string_view value);
    Tag& operator=(const std::string& value) { return *this = std::string_view(value); }
    Tag& operator=(const char* value) { return *this = std::string_view(value); }
    Tag& operator=(const Tag& other) { return *this = std::string_view(*other.value_); }
    operator const std::string&() const { return *value_; }
    operator std::string_view() const { return *value_; }
    const std::string& str() const { return *value_; }
    friend bool operator==(const Tag& a, std::string_view b) { return *a.value_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const Tag& t) { return out << *t.value_; }

private:
    friend class SceneObject;
    explicit Tag(SceneObject& owner);
    /// The one copy of this text that every tag holding it points at (kept for the process).
    static const std::string* Intern(std::string_view value);
    const std::string* value_;
    SceneObject* owner_;
};

class SceneObject : public Object {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject() override;

    std::string name;
    /// Read by the game's contact handlers ("Player", "Collector0", "unGrabbed").
    Tag tag{*this};
    /// 0..31, named in the project settings.
    int layer = 0;

    World& world() const { return *world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    /// "Level/Car0/Volume"
    std::string DebugName() const override;
    /// Same path as DebugName.
    std::string Path() const { return DebugName(); }

    bool CompareTag(std::string_view t) const { return tag == t; }
    bool activeSelf() const { return activeSelf_; }
    /// Active itself and every parent active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Shows or hides the object and its children; hiding stops their moments and routines.
    void SetActive(bool active);

    /// Keeps the object (and its children) when another scene is loaded.
    void MarkSurvivesSceneLoads();
    bool survivesSceneLoads() const;
    /// The scene the object belongs to (its root's scene).
    int scene() const;
    /// Destruction has been asked for (it takes effect at the end of the frame).
    bool isDestroying() const { return destroying_; }

    template <class T>
    T* AddComponent();
    /// Adds a component of a registered type by name; nullptr when no such type exists.
    Component* AddComponent(const TypeInfo& type);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    /// On this object or the nearest parent that has one.
    template <class T>
    T* GetComponentInParent() const;
    /// On this object or any descendant, depth first (inactive ones only when asked).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Moves on whenever any object anywhere gets a new parent (or code calls
    /// BumpHierarchyEpoch for a change of its own, such as a canvas added or removed), so a
    /// component can keep what it learnt from its ancestors until the epoch moves.
    static std::uint64_t hierarchyEpoch();
    static void BumpHierarchyEpoch();
    /// Components on this object that hear trigger stays now (Component::hearsTriggerStays), so
    /// the physics module can pass over the many overlaps nobody hears.
    int triggerStayListeners() const { return triggerStayListeners_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class Tag;
    void OnParentChanged();
    /// Counts a component that starts (+1) or stops (-1) hearing stays; the world's modules hear
    /// when the object's first one comes or its last one goes.
    void CountStayListener(int delta);
    void RefreshActiveInHierarchy();
    Component* Attach(std::unique_ptr<Component> c, const TypeInfo& type);
    /// `c` as a T, or nullptr.
    template <class T>
    static T* As(Component* c);

    // The flags every step asks about sit beside the layer, ahead of the transform; the fields
    // are packed so that an object (some twenty per stickman) wastes no padding.
    World* world_;
    int triggerStayListeners_ = 0;
    int scene_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool survives_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::uint32_t slot_ = 0;     // index in the world's object list
    std::uint32_t tagSlot_ = 0;  // index in the world's list of objects with its tag
};

// ---- templates -----------------------------------------------------------------------------

template <class T>
T* SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "components derive from platform::Component");
    return static_cast<T*>(Attach(std::make_unique<T>(), TypeInfoOf<T>()));
}

template <class T>
T* SceneObject::As(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) {
        if (const TypeInfo* type = c->type_) {
            static const char key = 0;  // one per type cast to
            for (const auto& [k, yes] : type->castAnswers)
                if (k == &key) return yes ? static_cast<T*>(c) : nullptr;
            const bool yes = dynamic_cast<T*>(c) != nullptr;
            type->castAnswers.emplace_back(&key, yes);
            return yes ? static_cast<T*>(c) : nullptr;
        }
    }
    return dynamic_cast<T*>(c);
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = As<T>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = As<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* found = t->sceneObject().GetComponent<T>()) return found;
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* found = GetComponent<T>()) return found;
    for (const Transform* c : transform_.children())
        if (T* found = c->sceneObject().GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (const Transform* c : transform_.children())
        for (T* t : c->sceneObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_->GetComponentInParent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}

template <class T>
bool RegisterComponent(void (*declare)(TypeBuilder<T>&)) {
    TypeInfo& info = TypeInfoOf<T>();
    info.registered = true;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        info.add = [](SceneObject& o) -> Component* { return o.AddComponent<T>(); };
    }
    TypeBuilder<T> builder(info);
    declare(builder);
    reflection::AddToRegistry(info);
    return true;
}

namespace detail {
template <class T>
Object* FromSceneObject(SceneObject* object) {
    if constexpr (std::is_same_v<T, SceneObject> || std::is_same_v<T, Transform>) {
        return object;
    } else if constexpr (std::is_base_of_v<Component, T>) {
        return object->GetComponent<T>();
    } else {
        return nullptr;
    }
}
}  // namespace detail

}  // namespace platform
