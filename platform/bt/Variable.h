#pragma once
// Named variables of behaviour trees: each tree keeps its own, and a world keeps global ones that
// every tree reads ("EnemyCar"). A task setting (a shared variable) is bound either to a constant
// or to one of these names, looked up in the tree first, then in the world's globals.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

#include <map>
#include <string>
#include <variant>

namespace platform {

class SceneObject;
class Transform;

enum class VariableType { None, Bool, Int, Float, String, Vector3, Object, Transform };

/// A variable's value; the index of the alternative matches VariableType.
using VariableValue =
    std::variant<std::monostate, bool, int, float, std::string, Vector3, Ref<SceneObject>, Ref<Transform>>;

VariableType TypeOf(const VariableValue& value);
/// "bool", "int", "float", "string", "Vector3", "object", "transform", "none".
const char* VariableTypeName(VariableType type);
/// The type named as in tree files ("bool", "transform"...); None for an unknown name.
VariableType VariableTypeFromName(const std::string& name);
/// A default value of `type`.
VariableValue DefaultValue(VariableType type);

/// Reads `value` as T; false when it holds something else. int and float convert to each other,
/// a scene object reads as its transform and a transform as its object.
template <class T>
bool ReadVariable(const VariableValue& value, T& out);

/// Wraps a value for a variable, so that text does not turn into bool and objects into refs.
inline VariableValue ToVariable(bool v) { return v; }
inline VariableValue ToVariable(int v) { return v; }
inline VariableValue ToVariable(float v) { return v; }
inline VariableValue ToVariable(double v) { return static_cast<float>(v); }
inline VariableValue ToVariable(const char* v) { return std::string(v); }
inline VariableValue ToVariable(std::string v) { return v; }
inline VariableValue ToVariable(const Vector3& v) { return v; }
VariableValue ToVariable(SceneObject* v);
VariableValue ToVariable(Transform* v);
inline VariableValue ToVariable(SceneObject& v) { return ToVariable(&v); }
inline VariableValue ToVariable(Transform& v) { return ToVariable(&v); }
inline VariableValue ToVariable(const Ref<SceneObject>& v) { return v; }
inline VariableValue ToVariable(const Ref<Transform>& v) { return v; }
inline VariableValue ToVariable(const VariableValue& v) { return v; }

/// A set of named variables.
class VariableSet {
public:
    /// The variable, or nullptr when there is none of that name.
    const VariableValue* Find(const std::string& name) const;
    bool Has(const std::string& name) const { return Find(name) != nullptr; }
    /// Creates or replaces the variable.
    void Set(const std::string& name, VariableValue value);
    /// Creates the variable only if there is none of that name yet (declared defaults never
    /// overwrite a value a game component set first).
    void Declare(const std::string& name, VariableValue value);
    void Clear() { values_.clear(); }
    const std::map<std::string, VariableValue, std::less<>>& all() const { return values_; }

private:
    std::map<std::string, VariableValue, std::less<>> values_;
};

/// The global variables of every behaviour tree of one world.
class GlobalVariables : public WorldModule {
public:
    explicit GlobalVariables(World& world) { (void)world; }

    /// Creates or replaces the global variable `name`.
    template <class V>
    void SetVariableValue(const std::string& name, V&& value) {
        variables_.Set(name, ToVariable(std::forward<V>(value)));
    }
    /// The global variable, or nullptr when there is none.
    const VariableValue* GetVariable(const std::string& name) const { return variables_.Find(name); }
    VariableSet& variables() { return variables_; }

private:
    VariableSet variables_;
};

/// Where a tree's shared variables look names up: the tree's own set, then the world's globals.
struct VariableScope {
    VariableSet* tree = nullptr;
    World* world = nullptr;
    /// A label for messages ("Rival: BehaviourTree").
    std::string owner;

    const VariableValue* Find(const std::string& name) const;
    /// Writes the tree's variable, or the global one when only a global of that name exists.
    void Set(const std::string& name, VariableValue value) const;
};

/// A task setting bound to a constant or to a variable name.
template <class T>
class SharedVariable {
public:
    /// For the reflection: the constant's type and where names are looked up.
    using Held = T;
    using Scope = VariableScope;

    SharedVariable() = default;
    SharedVariable(T constant) : constant_(std::move(constant)) {}

    /// The bound variable's current value (a default T when it is missing or of another type),
    /// or the constant.
    T Value() const;
    /// Writes the bound variable, or the constant when unbound.
    void SetValue(const T& value);
    /// Bound to a variable name (not a constant).
    bool IsBound() const { return !name_.empty(); }
    const std::string& variableName() const { return name_; }
    void BindTo(std::string name) { name_ = std::move(name); }
    void SetConstant(T value) {
        constant_ = std::move(value);
        name_.clear();
    }
    /// Settings and binding of `other`; the scope stays this tree's.
    void CopySetting(const SharedVariable& other) {
        constant_ = other.constant_;
        name_ = other.name_;
    }
    void SetScope(const VariableScope* scope) { scope_ = scope; }

private:
    T constant_{};
    std::string name_;
    const VariableScope* scope_ = nullptr;
    mutable bool warned_ = false;
};

using SharedBool = SharedVariable<bool>;
using SharedInt = SharedVariable<int>;
using SharedFloat = SharedVariable<float>;
using SharedString = SharedVariable<std::string>;
using SharedVector3 = SharedVariable<Vector3>;
using SharedObject = SharedVariable<Ref<SceneObject>>;
using SharedTransform = SharedVariable<Ref<Transform>>;

}  // namespace platform
