#pragma once
// Component: a piece of behaviour on a scene object, driven by the world's moments.

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"

#include <string>

namespace platform {

class SceneObject;
class Transform;
class World;
class Collider;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& sceneObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;
    const TypeInfo& typeInfo() const { return *type_; }
    /// "Player/Body: CollectorArea"
    std::string DebugName() const override;

    bool enabled() const { return enabled_; }
    /// Switching a component off stops its frame and physics-step moments (its routines go on).
    void SetEnabled(bool on);
    /// Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// Whether trigger stays reach this component now. A type that overrides OnTriggerStay hears
    /// them from the start; a type that does not never does.
    bool hearsTriggerStays() const { return hearsStays_; }
    /// Switches stays off while they could change nothing for this component (and on again when
    /// they could): a contact whose two sides hear no stays costs no delivery. Begin and end are
    /// not affected. A stay of the step being sent reaches the component only if it hears stays
    /// when its turn comes; one switched on hears every stay from the next step on.
    void SetHearsTriggerStays(bool on);

    // Moments. Each runs inside the world's guard: a missing reference is logged, not fatal.
    /// Once, when the component's object is first active (all objects of a scene or template
    /// are created before any of them is started).
    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    /// Once, before the component's first frame step.
    virtual void OnStart() {}
    /// Every frame.
    virtual void OnFrame() {}
    /// Every physics step (0.02 s of scaled time by default).
    virtual void OnPhysicsStep() {}
    virtual void OnTriggerBegin(Collider& other) { (void)other; }
    /// Every physics step that a trigger contact goes on, to components that hear stays (see
    /// SetHearsTriggerStays); begin and end reach every component.
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnTriggerEnd(Collider& other) { (void)other; }
    virtual void OnCollisionBegin(const Collision& collision) { (void)collision; }
    /// When the component or its object is destroyed.
    virtual void OnDestroyed() {}

    // Routines (C++20 coroutines returning Routine).
    /// Starts a routine owned by this component; it runs at once up to its first wait.
    RoutineHandle StartRoutine(Routine routine, std::string name = "");
    /// Starts the routine that the method `methodName` returns (declared with type.Method).
    RoutineHandle StartRoutine(const std::string& methodName, const MethodArg& arg = {});
    void StopRoutine(RoutineHandle handle);
    /// Stops every routine of this component started under `name`.
    void StopRoutine(const std::string& name);
    void StopAllRoutines();

    // Delayed calls of methods declared with type.Method.
    /// Calls `methodName` once after `seconds` of scaled time.
    void Invoke(const std::string& methodName, float seconds, const MethodArg& arg = {});
    /// Calls `methodName` after `seconds`, then every `rate` seconds.
    void InvokeRepeating(const std::string& methodName, float seconds, float rate);
    /// Cancels the pending calls of `methodName` (all of this component's when empty).
    void CancelInvoke(const std::string& methodName = "");
    bool IsInvoking(const std::string& methodName = "") const;
    /// Calls a method declared with type.Method now; false (and a logged error) when missing.
    bool CallMethod(const std::string& methodName, const MethodArg& arg = {});

    // Shorthands for the object's look-ups.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

private:
    friend class SceneObject;
    friend class World;
    SceneObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool on_ = false;  // OnEnabled has run without a matching OnDisabled
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;   // destruction asked; moments stop at once
    bool hearsStays_ = false;  // counted in the object's triggerStayListeners
    int frameSlot_ = -1;
    int physicsSlot_ = -1;
};

// ---- registration --------------------------------------------------------------------------

namespace detail {
template <class P>
bool ConvertArg(const MethodArg& arg, P& out) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, bool>) {
        if (auto* b = std::get_if<bool>(&arg)) return out = *b, true;
        if (auto* i = std::get_if<int>(&arg)) return out = *i != 0, true;
        return false;
    } else if constexpr (std::is_same_v<D, int>) {
        if (auto* i = std::get_if<int>(&arg)) return out = *i, true;
        if (auto* b = std::get_if<bool>(&arg)) return out = *b ? 1 : 0, true;
        return false;
    } else if constexpr (std::is_same_v<D, float>) {
        if (auto* f = std::get_if<float>(&arg)) return out = *f, true;
        if (auto* i = std::get_if<int>(&arg)) return out = static_cast<float>(*i), true;
        return false;
    } else {
        static_assert(std::is_same_v<D, std::string>, "methods called by name take bool, int, float or text");
        if (auto* s = std::get_if<std::string>(&arg)) return out = *s, true;
        return false;
    }
}
template <class P>
constexpr std::size_t ArgKindOf() {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, bool>) return 1;
    else if constexpr (std::is_same_v<D, int>) return 2;
    else if constexpr (std::is_same_v<D, float>) return 3;
    else return 4;
}

template <class T>
TypeInfo MakeTypeInfo() {
    TypeInfo info;
    info.name = ShortTypeName(typeid(T));
    info.type = std::type_index(typeid(T));
    info.hasFrame = !std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
    info.hasPhysicsStep = !std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>;
    info.hasTriggerStay = !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)>;
    return info;
}
}  // namespace detail

/// The TypeInfo of T, registered or not.
template <class T>
TypeInfo& TypeInfoOf() {
    static TypeInfo info = detail::MakeTypeInfo<T>();
    return info;
}

/// What a PLATFORM_COMPONENT block uses to declare fields and methods.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A field that data files may set, named as in the files.
    template <class F, class C>
    TypeBuilder& Field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.push_back({std::move(name), &ValueTypeOf<F>(), [member](void* o) -> void* {
                                    return &(static_cast<T*>(static_cast<Component*>(o))->*member);
                                }});
        return *this;
    }

    /// A method data may call by name, with no argument or one bool, int, float or text.
    template <class C, class R>
    TypeBuilder& Method(std::string name, R (C::*method)()) {
        MethodInfo m;
        m.name = std::move(name);
        m.call = [method](Component& c, const MethodArg&) {
            (void)(static_cast<T&>(c).*method)();
            return true;
        };
        if constexpr (std::is_same_v<R, Routine>) {
            m.makeRoutine = [method](Component& c, const MethodArg&) {
                return (static_cast<T&>(c).*method)();
            };
        }
        info_.methods.push_back(std::move(m));
        return *this;
    }
    template <class C, class R, class P>
    TypeBuilder& Method(std::string name, R (C::*method)(P)) {
        MethodInfo m;
        m.name = std::move(name);
        m.argKind = detail::ArgKindOf<P>();
        m.call = [method](Component& c, const MethodArg& arg) {
            std::decay_t<P> value{};
            if (!detail::ConvertArg(arg, value)) return false;
            (void)(static_cast<T&>(c).*method)(value);
            return true;
        };
        if constexpr (std::is_same_v<R, Routine>) {
            m.makeRoutine = [method](Component& c, const MethodArg& arg) {
                std::decay_t<P> value{};
                detail::ConvertArg(arg, value);
                return (static_cast<T&>(c).*method)(value);
            };
        }
        info_.methods.push_back(std::move(m));
        return *this;
    }

    /// Says that the method `method` (registered above) raises the event `event` of the same
    /// component at once, so a level binding that event back to the method is refused at load.
    TypeBuilder& Raises(const std::string& method, std::string event) {
        for (auto& m : info_.methods)
            if (m.name == method) m.raises.push_back(std::move(event));
        return *this;
    }

    /// An event that level data may bind to other components' methods. A value it carries (one
    /// bool, int, float or text) may be passed on; other values (points, pairs) are not, so their
    /// bindings call methods without an argument or with one fixed in the data.
    template <class C, class... A>
    TypeBuilder& Event(std::string name, platform::Event<A...> C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        constexpr bool passable =
            sizeof...(A) == 1 &&
            ((std::is_same_v<std::decay_t<A>, bool> || std::is_same_v<std::decay_t<A>, int> ||
              std::is_same_v<std::decay_t<A>, float> || std::is_same_v<std::decay_t<A>, std::string>)&&...);
        EventInfo e;
        e.name = std::move(name);
        if constexpr (passable) {
            e.argKind = detail::ArgKindOf<A...>();
        } else if constexpr (sizeof...(A) > 0) {
            e.argKind = EventInfo::kUnpassed;
        }
        // Reports name the event; the name lives with the type's registration, as long as the program.
        auto eventName = std::make_shared<const std::string>(e.name);
        e.bind = [member, eventName](Component& owner, const EventBinding& binding) {
            Component* target = binding.target.Get();
            if (!target) return;
            auto call = std::make_shared<const EventBinding>(binding);
            (static_cast<T&>(owner).*member)
                .Bind(
                    *target,
                    [call](A... value) {
                        // The event drops the binding once its target is gone; this keeps a call made
                        // while the target is being destroyed from reaching it.
                        Component* t = call->target.Get();
                        if (!t) return;
                        if constexpr (passable) {
                            t->CallMethod(call->method, call->passRaised
                                                            ? MethodArg(std::decay_t<A>(value)...)
                                                            : call->argument);
                        } else {
                            ((void)value, ...);
                            t->CallMethod(call->method, call->argument);
                        }
                    },
                    call, eventName->c_str());
        };
        e.bindings = [member](const Component& owner) {
            std::vector<EventBinding> out;
            for (const auto& call : (static_cast<const T&>(owner).*member).BoundCalls()) out.push_back(*call);
            return out;
        };
        info_.events.push_back(std::move(e));
        return *this;
    }

    /// Inherit the fields, methods and events registered for a base class B.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.baseType = std::type_index(typeid(B));
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
bool RegisterComponent(void (*declare)(TypeBuilder<T>&));

}  // namespace platform

#define PLATFORM_CAT_(a, b) a##b
#define PLATFORM_CAT(a, b) PLATFORM_CAT_(a, b)
#define PLATFORM_COMPONENT_IMPL(T, id)                                                                 \
    static void id(::platform::TypeBuilder<T>& type);                                                  \
    [[maybe_unused]] static const bool PLATFORM_CAT(id, Done) = ::platform::RegisterComponent<T>(&id); \
    static void id([[maybe_unused]] ::platform::TypeBuilder<T>& type)
/// Registers a component type under its class name so data files can add it; the block that
/// follows declares its fields and methods through `type`.
#define PLATFORM_COMPONENT(T) PLATFORM_COMPONENT_IMPL(T, PLATFORM_CAT(platformRegister, __COUNTER__))
