#pragma once
// The base of everything the world owns (scene objects and components), and Ref<T>, the one way
// to hold another object across calls: it reads as empty once its target is destroyed.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace platform {

/// Thrown when an empty Ref is dereferenced; the world's callback guard logs it and goes on.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

/// Shared between an object and every Ref to it; `alive` turns false when the object is freed.
struct LifeToken {
    bool alive = true;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// Unique per object for the life of the process.
    std::uint64_t InstanceId() const { return id_; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
    /// The object's name as the logs show it.
    virtual std::string DebugName() const = 0;

private:
    std::shared_ptr<LifeToken> token_;
    std::uint64_t id_;
};

/// Name of T for messages ("Timer", "Rigidbody"): the class name without namespaces.
std::string ShortTypeName(const std::type_info& type);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    Ref(T& target) { Reset(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.Get());
    }

    /// Set and not destroyed.
    explicit operator bool() const { return ptr_ && token_ && token_->alive; }
    /// The target, or nullptr when empty.
    T* Get() const { return *this ? ptr_ : nullptr; }
    /// The target; throws MissingReference when empty.
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }
    T& Checked() const {
        if (!*this) throw MissingReference(ShortTypeName(typeid(T)));
        return *ptr_;
    }
    void Reset(T* target = nullptr) {
        ptr_ = target;
        token_ = target ? target->lifeToken() : nullptr;
    }
    /// Same target (two empty refs are equal, whatever they once held).
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return !*this; }

    /// The target seen as U, empty if it is not one.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<const LifeToken> token_;
};

}  // namespace platform
