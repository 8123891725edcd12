/*
 * Lends out scene objects built from templates and parks them for reuse, with one pool per
 * template. Get finds or creates the pool, takes an object from it and records the object's id
 * with its pool; Release uses that record to find the way back, switches the object off and parks
 * it under a holder named after the pool. A routine started by Get removes idle pools every
 * RefreshTime seconds and ends when none are left. The id table and each pool's own table must
 * agree on what is handed out, so both are updated and swept together.
 */
#include "kit/PoolManager.h"

#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <vector>

using namespace platform;
using Brisel::PoolManager;

PLATFORM_COMPONENT(PoolManager) {
    type.Field("RefreshTime", &PoolManager::RefreshTime);
    type.Method("ClearObjectPool", &PoolManager::ClearObjectPool);
}

// Finds the manager by object name and creates one when the object or its component is missing.
// Only an object created here is marked to outlive scene loads.
PoolManager& PoolManager::Instance(World& world) {
    SceneObject* found = world.Find("PoolManager");
    PoolManager* manager = found ? found->GetComponent<PoolManager>() : nullptr;
    if (!manager) {
        SceneObject& o = world.CreateObject("PoolManager");
        o.MarkSurvivesSceneLoads();
        manager = o.AddComponent<PoolManager>();
    }
    _instance.Reset(manager);
    return *manager;
}

void PoolManager::OnCreate() {
    _objectIdDict.clear();
    _objectPools.clear();
    _unActiveTransform.clear();
    _poolTransform.Reset(&transform());
}

// Pools are keyed by the template's address, so two templates with equal content still have
// separate pools.
PoolManager::Pool* PoolManager::FindPool(const ObjectTemplate& prefab) const {
    auto it = _objectPools.find(&prefab);
    return it == _objectPools.end() ? nullptr : it->second.pool.get();
}

// Gives nullptr both before the pool's first release and after its holder has been destroyed.
SceneObject* PoolManager::Holder(const std::string& name) const {
    auto it = _unActiveTransform.find(name);
    return it == _unActiveTransform.end() ? nullptr : it->second.Get();
}

PoolManager::Pool& PoolManager::GetPool(const std::shared_ptr<ObjectTemplate>& prefab) {
    auto it = _objectPools.find(prefab.get());
    if (it != _objectPools.end()) return *it->second.pool;
    Ref<PoolManager> self(this);
    // The factory holds a Ref to the manager rather than a bare pointer; if the manager is gone it
    // returns an empty item, which the pool reports as a failed build.
    auto pool = std::make_unique<Pool>([self, prefab]() -> Ref<SceneObject> {
        return self ? self->InstantiatePrefab(prefab) : Ref<SceneObject>();
    });
    // Holders are found by pool name; two templates that share a name get names of their own, so
    // removing one pool never destroys what is parked for the other.
    std::string name = prefab->RootName();
    // For a third template named Coin, with Coin and Coin #2 in use, the loop tries both and
    // settles on Coin #3.
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const auto& [key, entry] : _objectPools) taken = taken || entry.pool->PoolName == name;
        if (!taken) break;
        name = prefab->RootName() + " #" + std::to_string(n);
    }
    pool->PoolName = name;
    Pool& out = *pool;
    // The entry keeps the template alive, so its address can't be reused by another one while it
    // is a key. The pool sits behind a unique_ptr, so references to it stay valid when the map
    // grows.
    _objectPools[prefab.get()] = Entry{prefab, std::move(pool)};
    return out;
}

Ref<SceneObject> PoolManager::InstantiatePrefab(const std::shared_ptr<ObjectTemplate>& prefab) {
    return Ref<SceneObject>(world().Instantiate(*prefab));
}

SceneObject* PoolManager::Get(const std::shared_ptr<ObjectTemplate>& prefab) {
    if (!prefab) {
        Log::Error("{}: Get without a template", DebugName());
        return nullptr;
    }
    Pool& pool = GetPool(prefab);
    Ref<SceneObject> obj = pool.Get();
    if (!obj) {
        Log::Error("{}: the template '{}' could not be built", DebugName(), prefab->RootName());
        return nullptr;
    }
    // Sweeping only after the table has grown keeps Get cheap: if the last sweep left 10 rows, the
    // next comes at 36.
    if (_objectIdDict.size() >= 2 * _sweptIds + 16) DropDestroyed();
    _objectIdDict[obj->InstanceId()] = HandedOut{obj, &pool};
    obj->SetActive(true);
    // The flag allows one cleaning routine at a time. With RefreshTime at 0 or below none is
    // started, and idle pools stay.
    if (RefreshTime > 0 && !_isCoroutines) {
        _isCoroutines = true;
        StartRoutine(ClearObjectPool(), "ClearObjectPool");
        Log::Info("ObjectPool:开始刷新，定时清除不活跃对象");
    }
    return obj.Get();
}

SceneObject* PoolManager::Get(const std::shared_ptr<ObjectTemplate>& prefab, const Vector3& position,
                              const Quaternion& rotation, Transform* root) {
    SceneObject* obj = Get(prefab);
    if (!obj) return nullptr;
    obj->transform().SetPosition(position);
    obj->transform().SetRotation(rotation);
    // A reused object is still under its pool's holder at this point; this moves it to root, or to
    // no parent when root is null.
    obj->transform().SetParent(root, true);
    return obj;
}

void PoolManager::Release(SceneObject& obj) {
    auto it = _objectIdDict.find(obj.InstanceId());
    if (it == _objectIdDict.end()) {
        // A stray or second release is a caller's slip: logged, and nothing changes.
        Log::Error("不存在{}相关对象池", obj.DebugName());
        return;
    }
    Pool& pool = *it->second.pool;
    Ref<SceneObject>& holder = _unActiveTransform[pool.PoolName];
    // Covers both the first release into this pool and a holder destroyed since; the new one is
    // placed under the manager.
    if (!holder) {
        SceneObject& h = world().CreateObject(pool.PoolName, _poolTransform.Get());
        holder.Reset(&h);
    }
    obj.SetActive(false);
    obj.transform().SetParent(&holder->transform(), true);
    pool.Release(Ref<SceneObject>(obj));
    // With the row gone, a second release of the same object ends in the error branch above
    // instead of parking it twice.
    _objectIdDict.erase(it);
}

// An object destroyed without being released leaves rows in both tables, and its pool would look
// busy for good.
void PoolManager::DropDestroyed() {
    std::erase_if(_objectIdDict, [](const auto& row) { return !row.second.obj; });
    _sweptIds = _objectIdDict.size();
    for (auto& [key, entry] : _objectPools) entry.pool->DropDestroyed();
}

Routine PoolManager::ClearObjectPool() {
    for (;;) {
        bool stop = false;
        if (!_objectPools.empty()) {
            // Objects destroyed with their level are no longer handed out: their pools may go.
            DropDestroyed();
            // The loop erases pools, so it walks a copy of the keys rather than the map itself.
            std::vector<std::pair<const ObjectTemplate*, Pool*>> pairs;
            for (auto& [key, entry] : _objectPools) pairs.emplace_back(key, entry.pool.get());
            for (auto& [key, pool] : pairs) {
                // A pool goes only when nothing is handed out, so the pool pointers kept in the id
                // table stay valid.
                if (pool->UserDict.empty() && !pool->UnUseList.empty()) {
                    Log::Info("ObjectPool:{}不活跃删除该池子", key->RootName());
                    auto h = _unActiveTransform.find(pool->PoolName);
                    if (h != _unActiveTransform.end()) {
                        if (h->second) world().Destroy(*h->second);
                        _unActiveTransform.erase(h);
                    }
                    // This may drop the last owner of the template, so key must not be used after
                    // it.
                    _objectPools.erase(key);
                }
                if (_objectPools.empty() && !stop) {
                    // Clearing the flag lets the next Get start the routine again.
                    _isCoroutines = false;
                    stop = true;
                    Log::Info("ObjectPool:清空池子，停止刷新");
                }
            }
        }
        if (stop) co_return;
        // RefreshTime is read on each pass, so a changed value applies from the next wait.
        co_await WaitSeconds(RefreshTime);
    }
}
