#pragma once
// A pool of re-usable items of one kind: a caller gets a free item back when one is parked and a
// fresh one from the pool's factory only when none is. Free items are handed out again first in,
// first out. PoolManager keeps one such pool of scene objects per object template.

#include "platform/core/Log.h"
#include "platform/core/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Brisel {

namespace detail {
// Pools key their handed-out items by identity: the game pools scene objects (held as Refs).
template <class U>
const void* PoolKey(const platform::Ref<U>& item) {
    return item.Get();
}
template <class U>
const void* PoolKey(U* item) {
    return item;
}
template <class U>
const void* PoolKey(const std::shared_ptr<U>& item) {
    return item.get();
}

// A parked scene object can be destroyed behind the pool's back (its level unloaded): it is
// dropped instead of handed out.
template <class U>
bool PoolAlive(const platform::Ref<U>& item) {
    return static_cast<bool>(item);
}
template <class U>
bool PoolAlive(U* item) {
    return item != nullptr;
}
template <class U>
bool PoolAlive(const std::shared_ptr<U>& item) {
    return item != nullptr;
}

template <class U>
std::string PoolPrinted(const platform::Ref<U>& item) {
    return item ? item->DebugName() : "(destroyed)";
}
template <class U>
std::string PoolPrinted(const U* item) {
    return item ? "item" : "null";
}
template <class U>
std::string PoolPrinted(const std::shared_ptr<U>& item) {
    return item ? "item" : "null";
}
}  // namespace detail

/// One pooled item and whether it is handed out.
template <class T>
class ObjectPoolContainer {
public:
    const T& Item() const { return _item; }
    void Item(T item) { _item = std::move(item); }
    bool Used() const { return used_; }
    void Used(bool used) { used_ = used; }
    void Consume() { used_ = true; }
    void Release() { used_ = false; }

private:
    T _item{};
    bool used_ = false;
};

template <class T>
class ObjectPool {
public:
    using Container = std::shared_ptr<ObjectPoolContainer<T>>;

    explicit ObjectPool(std::function<T()> returnT) : _returnT(std::move(returnT)) {}

    /// The free containers, the one freed earliest first.
    std::vector<Container> UnUseList;
    /// The handed-out containers, keyed by their item's identity.
    std::unordered_map<const void*, Container> UserDict;
    /// Kept for the editor; no operation reads it.
    int HoldObject = -1;
    /// Names the pool's holder; the manager sets it.
    std::string PoolName;

    /// A new free container with a new item from the factory.
    Container CreateContainer() {
        auto c = std::make_shared<ObjectPoolContainer<T>>();
        c->Item(_returnT());
        UnUseList.push_back(c);
        return c;
    }

    /// Fills the free list in advance with `initSize` new items. [>= 0]
    void CreateSpecifiedContainer(int initSize) {
        for (int i = 0; i < initSize; ++i) CreateContainer();
    }

    /// The item freed earliest, or a new one; an empty item (logged once, nothing recorded) when
    /// the factory returns nothing.
    T Get() {
        while (!UnUseList.empty() && !detail::PoolAlive(UnUseList.front()->Item()))
            UnUseList.erase(UnUseList.begin());
        Container c;
        if (!UnUseList.empty()) {
            c = UnUseList.front();
            UnUseList.erase(UnUseList.begin());
        } else {
            c = std::make_shared<ObjectPoolContainer<T>>();
            c->Item(_returnT());
            if (!detail::PoolAlive(c->Item())) {
                platform::Log::Error("ObjectPool {}: the factory returned nothing; nothing is handed out",
                                     PoolName);
                return T{};
            }
        }
        c->Consume();
        DropDestroyed(false);
        const void* key = detail::PoolKey(c->Item());
        if (auto it = UserDict.find(key); it != UserDict.end() && detail::PoolAlive(it->second->Item())) {
            // The factory handed back an item this pool has already handed out.
            platform::Log::Error("ObjectPool {}: the factory returned an item already handed out", PoolName);
        }
        UserDict[key] = c;
        return c->Item();
    }

    /// Forgets the handed-out items destroyed since (a level unloaded with them): their rows would
    /// keep the pool busy for ever, and a new item at the same address would look handed out twice.
    /// Unless `now`, only once the rows have doubled since the last sweep, so a Get stays cheap.
    void DropDestroyed(bool now = true) {
        if (!now && UserDict.size() < 2 * sweptSize_ + 16) return;
        std::erase_if(UserDict, [](const auto& row) { return !detail::PoolAlive(row.second->Item()); });
        sweptSize_ = UserDict.size();
    }

    /// Takes back an item this pool handed out; anything else is logged and ignored.
    void Release(const T& item) {
        auto it = UserDict.find(detail::PoolKey(item));
        if (it == UserDict.end()) {
            platform::Log::Warning("这池子中不存在包含 {}的容器！", detail::PoolPrinted(item));
            return;
        }
        Container c = it->second;
        c->Release();
        UserDict.erase(it);
        UnUseList.push_back(c);
    }

private:
    std::function<T()> _returnT;
    std::size_t sweptSize_ = 0;
};

}  // namespace Brisel
