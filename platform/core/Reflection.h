#pragma once
// Reflection of components: each component type declares, once and next to its class, the fields
// that data may set and the methods that data may call by name (animation events, delayed calls,
// routines started by name, UI buttons). The data loader, its error messages, cloning and the
// debug inspector all read this one declaration.
//
//   PLATFORM_COMPONENT(Timer) {
//       type.Field("totalSecond", &Timer::totalSecond);
//       type.Method("SelfDoneActive", &Timer::SelfDoneActive);
//   }

#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Component;
class SceneObject;
class Transform;
class Routine;

enum class ValueKind {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Quaternion,
    Color,
    Enum,
    Ref,
    Asset,
    List,
    Struct,
    /// A behaviour-tree setting bound to a constant or to a variable by name (SharedVariable<T>).
    Shared,
    /// A set of physics layers (LayerMaskField): data gives layer names or a mask number.
    LayerMask
};

/// A layer mask setting: data files give a list of layer names or a number.
struct LayerMaskField {
    std::uint32_t value = 0;
};

struct FieldInfo;

/// Type-erased description of a field's type, enough to read, write and copy it.
struct ValueType {
    ValueKind kind = ValueKind::Int;
    /// For messages: "int", "float", "Timer", "list of Animator".
    std::string name;
    /// Bytes of a value: integers and numbers come in several widths.
    std::size_t bytes = 0;
    /// Integers: unsigned.
    bool isUnsigned = false;

    // Enum: names and values; get and set as int.
    std::vector<std::pair<std::string, int>> enumValues;
    std::function<int(const void*)> getEnum;
    std::function<void(void*, int)> setEnum;

    // Ref: the object or component held. `bind` takes a scene object (the component of the
    // field's type on it is taken) or a component; it returns false when the target does not fit.
    std::function<bool(void*, SceneObject*, Component*)> bind;
    std::function<Object*(const void*)> getRef;
    std::function<void(void*)> clearRef;

    // Asset: a shared data asset or object template.
    std::function<bool(void*, const std::shared_ptr<Asset>&)> setAsset;
    std::function<std::shared_ptr<Asset>(const void*)> getAsset;

    // List.
    const ValueType* element = nullptr;
    std::function<std::size_t(const void*)> size;
    std::function<void(void*, std::size_t)> resize;
    std::function<void*(void*, std::size_t)> at;

    // Struct.
    std::vector<FieldInfo> fields;

    // Shared: `element` is the type of the constant. `bindName` binds the setting to a variable,
    // `setConstant` gives it a constant of `element`, `setScope` tells it where names are looked
    // up; for constants that are refs, `bind` sets the constant to that object.
    std::function<void(void*, const std::string&)> bindName;
    std::function<void(void*, const void*)> setConstant;
    std::function<void(void*, const void*)> setScope;
    /// The constant (a value of `element`) and the bound variable's name (empty: the constant holds).
    std::function<const void*(const void*)> getConstant;
    std::function<std::string(const void*)> getBoundName;

    /// Copies a value of this type from `from` to `to` (plain values, refs and assets as they are).
    std::function<void(void*, const void*)> copy;
};

struct FieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    /// Address of the field inside an instance of the owning type.
    std::function<void*(void*)> address;
};

/// The argument of a method called by name: none, bool, int, float or text.
using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;

struct MethodInfo {
    std::string name;
    /// Index of the argument kind in MethodArg (0: no argument).
    std::size_t argKind = 0;
    /// Calls the method; false when `arg` cannot be converted to what the method takes.
    std::function<bool(Component&, const MethodArg&)> call;
    /// For methods that return a routine: builds it (the caller starts it).
    std::function<Routine(Component&, const MethodArg&)> makeRoutine;
    /// Events of its own component the method raises at once: a binding of one of them that
    /// calls the method again is a loop, refused when the file is read.
    std::vector<std::string> raises;
};

/// A binding made by level data: at each raise of an event, `method` of `target` is called.
struct EventBinding {
    Ref<Component> target;
    std::string method;
    /// The argument fixed in the data; with `passRaised`, the event's own value instead.
    MethodArg argument;
    bool passRaised = false;
};

/// An event of a component that level data may bind to methods of other components.
struct EventInfo {
    std::string name;
    /// An event whose value data cannot pass on (a point, a pair): its bindings give a fixed
    /// argument or none.
    static constexpr std::size_t kUnpassed = 5;
    /// Index in MethodArg of the value the event carries (0: none), or kUnpassed.
    std::size_t argKind = 0;
    /// Adds a binding to the event of `owner`: raised after the code's subscribers, dropped once
    /// its target is destroyed. The binding must have been checked (the method exists and takes
    /// what it will be given).
    std::function<void(Component& owner, const EventBinding& binding)> bind;
    /// The bindings of the event of `owner` whose target still lives, in order.
    std::function<std::vector<EventBinding>(const Component& owner)> bindings;
};

/// What the world knows of a component type.
struct TypeInfo {
    std::string name;
    std::type_index type{typeid(void)};
    /// Adds a new component of this type to an object.
    std::function<Component*(SceneObject&)> add;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<EventInfo> events;
    /// The registered base type whose fields and methods this type also has.
    std::type_index baseType{typeid(void)};
    bool registered = false;
    // Which moments the type overrides, so the world only calls those.
    bool hasFrame = false;
    bool hasPhysicsStep = false;
    bool hasTriggerStay = false;
    /// What components of exactly this type answered to casts so far, a key per type cast to:
    /// finding a component asks each pair of types once, not every component every time (a
    /// failed cast across modules compares type names). The frame runs on one thread.
    mutable std::vector<std::pair<const void*, bool>> castAnswers;

    const FieldInfo* FindField(const std::string& fieldName) const;
    const MethodInfo* FindMethod(const std::string& methodName) const;
    const EventInfo* FindEvent(const std::string& eventName) const;
    /// Own fields after the base type's.
    std::vector<const FieldInfo*> AllFields() const;
    const TypeInfo* Base() const;
};

namespace reflection {

/// The registered component type named `name` ("Timer"), or nullptr.
const TypeInfo* FindType(const std::string& name);
/// Every registered component type, by name.
std::vector<const TypeInfo*> AllTypes();
void AddToRegistry(TypeInfo& info);
TypeInfo* FindByIndex(std::type_index index);

}  // namespace reflection

// ---- value types ---------------------------------------------------------------------------

/// Names for an enumeration's values: specialise with PLATFORM_ENUM.
template <class E>
struct EnumNames {
    static std::vector<std::pair<std::string, int>> Values() { return {}; }
};

/// Fields of a plain struct held in a component: specialise with PLATFORM_STRUCT.
template <class S>
struct StructFields {
    static constexpr bool defined = false;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
/// Settings bound to a constant or a variable name declare `Held` (the constant's type) and
/// `Scope` (where names are looked up), and offer BindTo, SetConstant, SetScope, CopySetting,
/// constant() and variableName().
template <class T>
concept SharedSetting = requires {
    typename T::Held;
    typename T::Scope;
};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};

template <class T>
const ValueType& ValueTypeOf();

namespace detail {
Transform* TransformOf(Object* sceneObject);
Object* ObjectOf(Transform* transform);
bool BindRefTarget(const std::type_info& want, SceneObject* object, Component* component, Object** out,
                   std::function<Object*(SceneObject*)> fromObject, std::function<Object*(Component*)> cast);
template <class T>
Object* FromSceneObject(SceneObject* object);
}  // namespace detail

template <class S>
struct StructBuilder {
    std::vector<FieldInfo>* fields;
    template <class F>
    StructBuilder& Field(std::string name, F S::*member) {
        fields->push_back({std::move(name), &ValueTypeOf<F>(),
                           [member](void* o) -> void* { return &(static_cast<S*>(o)->*member); }});
        return *this;
    }
};

template <class T>
ValueType MakeValueType() {
    ValueType v;
    v.bytes = sizeof(T);
    if constexpr (std::is_integral_v<T>) v.isUnsigned = std::is_unsigned_v<T>;
    v.copy = [](void* to, const void* from) { *static_cast<T*>(to) = *static_cast<const T*>(from); };
    if constexpr (std::is_same_v<T, bool>) {
        v.kind = ValueKind::Bool, v.name = "bool";
    } else if constexpr (std::is_enum_v<T>) {
        v.kind = ValueKind::Enum;
        v.name = ShortTypeName(typeid(T));
        v.enumValues = EnumNames<T>::Values();
        v.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
        v.setEnum = [](void* p, int value) { *static_cast<T*>(p) = static_cast<T>(value); };
    } else if constexpr (std::is_integral_v<T>) {
        v.kind = ValueKind::Int, v.name = "integer";
    } else if constexpr (std::is_floating_point_v<T>) {
        v.kind = ValueKind::Float, v.name = "number";
    } else if constexpr (std::is_same_v<T, std::string>) {
        v.kind = ValueKind::String, v.name = "text";
    } else if constexpr (std::is_same_v<T, Vector2>) {
        v.kind = ValueKind::Vector2, v.name = "2D vector";
    } else if constexpr (std::is_same_v<T, Vector3>) {
        v.kind = ValueKind::Vector3, v.name = "3D vector";
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        v.kind = ValueKind::Quaternion, v.name = "rotation";
    } else if constexpr (std::is_same_v<T, Color>) {
        v.kind = ValueKind::Color, v.name = "colour";
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        v.kind = ValueKind::Ref;
        v.name = ShortTypeName(typeid(Target));
        v.bind = [](void* p, SceneObject* object, Component* component) {
            Object* out = nullptr;
            if (!detail::BindRefTarget(
                    typeid(Target), object, component, &out,
                    [](SceneObject* o) { return detail::FromSceneObject<Target>(o); },
                    [](Component* c) -> Object* {
                        if constexpr (std::is_base_of_v<Component, Target>) {
                            return dynamic_cast<Target*>(c);
                        } else {
                            (void)c;
                            return nullptr;
                        }
                    }))
                return false;
            if constexpr (std::is_same_v<Target, Transform>) {
                static_cast<T*>(p)->Reset(detail::TransformOf(out));
            } else {
                static_cast<T*>(p)->Reset(static_cast<Target*>(out));
            }
            return true;
        };
        v.getRef = [](const void* p) -> Object* {
            auto* t = static_cast<const T*>(p)->Get();
            if constexpr (std::is_same_v<Target, Transform>) {
                return t ? detail::ObjectOf(t) : nullptr;
            } else {
                return t;
            }
        };
        v.clearRef = [](void* p) { static_cast<T*>(p)->Reset(); };
    } else if constexpr (IsSharedPtr<T>::value) {
        using Element = typename IsSharedPtr<T>::Element;
        static_assert(std::is_base_of_v<Asset, Element>, "shared_ptr fields hold assets");
        v.kind = ValueKind::Asset;
        v.name = ShortTypeName(typeid(Element));
        v.setAsset = [](void* p, const std::shared_ptr<Asset>& a) {
            auto cast = std::dynamic_pointer_cast<Element>(a);
            if (a && !cast) return false;
            *static_cast<T*>(p) = cast;
            return true;
        };
        v.getAsset = [](const void* p) -> std::shared_ptr<Asset> { return *static_cast<const T*>(p); };
    } else if constexpr (IsVector<T>::value) {
        using Element = typename IsVector<T>::Element;
        v.kind = ValueKind::List;
        v.element = &ValueTypeOf<Element>();
        v.name = "list of " + v.element->name;
        v.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
        v.resize = [](void* p, std::size_t n) { static_cast<T*>(p)->resize(n); };
        v.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
    } else if constexpr (std::is_same_v<T, LayerMaskField>) {
        v.kind = ValueKind::LayerMask, v.name = "layer mask";
    } else if constexpr (SharedSetting<T>) {
        using Held = typename T::Held;
        v.kind = ValueKind::Shared;
        v.element = &ValueTypeOf<Held>();
        v.name = "shared " + v.element->name;
        // Copying a setting keeps the destination's own scope.
        v.copy = [](void* to, const void* from) {
            static_cast<T*>(to)->CopySetting(*static_cast<const T*>(from));
        };
        v.bindName = [](void* p, const std::string& name) { static_cast<T*>(p)->BindTo(name); };
        v.setConstant = [](void* p, const void* value) {
            static_cast<T*>(p)->SetConstant(*static_cast<const Held*>(value));
        };
        v.setScope = [](void* p, const void* scope) {
            static_cast<T*>(p)->SetScope(static_cast<const typename T::Scope*>(scope));
        };
        v.getConstant = [](const void* p) -> const void* { return &static_cast<const T*>(p)->constant(); };
        v.getBoundName = [](const void* p) -> std::string {
            return static_cast<const T*>(p)->variableName();
        };
        if constexpr (IsRef<Held>::value) {
            v.bind = [](void* p, SceneObject* object, Component* component) {
                Held ref;
                if ((object || component) && !ValueTypeOf<Held>().bind(&ref, object, component)) return false;
                static_cast<T*>(p)->SetConstant(ref);
                return true;
            };
        }
    } else {
        static_assert(StructFields<T>::defined, "field type has no reflection: add PLATFORM_STRUCT");
        v.kind = ValueKind::Struct;
        v.name = ShortTypeName(typeid(T));
        StructBuilder<T> b{&v.fields};
        StructFields<T>::Declare(b);
    }
    return v;
}

template <class T>
const ValueType& ValueTypeOf() {
    static const ValueType type = MakeValueType<T>();
    return type;
}

}  // namespace platform

/// Names of an enumeration's values for data files: PLATFORM_ENUM(GoodType, {"Common", 0}, ...)
#define PLATFORM_ENUM(E, ...)                                                              \
    template <>                                                                            \
    struct platform::EnumNames<E> {                                                        \
        static std::vector<std::pair<std::string, int>> Values() { return {__VA_ARGS__}; } \
    }

/// Fields of a plain struct held in components:
///   PLATFORM_STRUCT(GoodsValue::Entry, b.Field("type", &GoodsValue::Entry::type); ...)
#define PLATFORM_STRUCT(S, ...)                                               \
    template <>                                                               \
    struct platform::StructFields<S> {                                        \
        static constexpr bool defined = true;                                 \
        static void Declare(::platform::StructBuilder<S>& b) { __VA_ARGS__; } \
    }
