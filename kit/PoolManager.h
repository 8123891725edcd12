#pragma once
// The game's object pool: one pool of scene objects per object template, on the one "PoolManager"
// object that survives scene loads. Get hands out a parked copy (re-activated, still under its
// holder) or a fresh clone; Release parks an object under the holder named after its template.
// A clean-up routine, started by the first Get, removes every RefreshTime seconds the pools that
// have nothing handed out and something parked, with their holders and parked objects.

#include "kit/ObjectPool.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace platform {
class ObjectTemplate;
class SceneObject;
class Transform;
class World;
}  // namespace platform

namespace Brisel {

class PoolManager : public platform::Component {
public:
    using Pool = ObjectPool<platform::Ref<platform::SceneObject>>;

    /// The manager of `world`: the component on its "PoolManager" object, made on first need.
    static PoolManager& Instance(platform::World& world);

    /// Seconds between two clean-up passes; 0 or less never starts the clean-up.
    float RefreshTime = 15;

    /// An active copy of `prefab`: a parked one when there is one, else a new clone.
    platform::SceneObject* Get(const std::shared_ptr<platform::ObjectTemplate>& prefab);
    /// Get(prefab), then placed at `position` with `rotation` and hung under `root` (world
    /// placement kept).
    platform::SceneObject* Get(const std::shared_ptr<platform::ObjectTemplate>& prefab,
                               const platform::Vector3& position, const platform::Quaternion& rotation,
                               platform::Transform* root);
    /// Parks an object Get handed out; anything else is logged and changes nothing.
    void Release(platform::SceneObject& obj);

    /// The clean-up routine (started and stopped by its name "ClearObjectPool").
    platform::Routine ClearObjectPool();

    void OnCreate() override;

    int poolCount() const { return static_cast<int>(_objectPools.size()); }
    bool isCleaning() const { return _isCoroutines; }
    /// The pool of `prefab`, nullptr before its first Get or after its removal.
    Pool* FindPool(const platform::ObjectTemplate& prefab) const;
    /// The holder parked objects of a pool named `name` hang under, nullptr when none.
    platform::SceneObject* Holder(const std::string& name) const;

private:
    struct Entry {
        std::shared_ptr<platform::ObjectTemplate> prefab;
        std::unique_ptr<Pool> pool;
    };

    Pool& GetPool(const std::shared_ptr<platform::ObjectTemplate>& prefab);
    platform::Ref<platform::SceneObject> InstantiatePrefab(
        const std::shared_ptr<platform::ObjectTemplate>& prefab);

    inline static platform::Ref<PoolManager> _instance;
    bool _isCoroutines = false;
    platform::Ref<platform::Transform> _poolTransform;
    struct HandedOut {
        platform::Ref<platform::SceneObject> obj;
        Pool* pool = nullptr;
    };
    /// Forgets handed-out objects destroyed since (with the level they were placed in).
    void DropDestroyed();

    std::map<std::uint64_t, HandedOut> _objectIdDict;
    std::size_t _sweptIds = 0;
    std::map<const platform::ObjectTemplate*, Entry> _objectPools;
    std::map<std::string, platform::Ref<platform::SceneObject>> _unActiveTransform;
};

}  // namespace Brisel
