/*
 * Supplies the type names, defaults, conversions and lookup rules behind behaviour tree variables.
 * A bound SharedVariable asks its VariableScope for the name, the scope tries the tree's set and
 * then the world's globals, and ReadVariable converts what was found to the type the setting
 * wants. Writes take a similar path back, but store the value in the setting's own type. The
 * template bodies live here, so the explicit instantiations decide which types the rest of the
 * program can use.
 */
#include "platform/bt/Variable.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

namespace platform {

// A bare cast of the index, so the enum and the variant's alternatives must be reordered together:
// a float sits at index 3, which is VariableType::Float.
VariableType TypeOf(const VariableValue& value) { return static_cast<VariableType>(value.index()); }

// VariableTypeFromName compares against these strings, so changing one also changes what tree
// files must write.
const char* VariableTypeName(VariableType type) {
    switch (type) {
        case VariableType::Bool: return "bool";
        case VariableType::Int: return "int";
        case VariableType::Float: return "float";
        case VariableType::String: return "string";
        case VariableType::Vector3: return "Vector3";
        case VariableType::Object: return "object";
        case VariableType::Transform: return "transform";
        case VariableType::None: break;
    }
    return "none";
}

VariableType VariableTypeFromName(const std::string& name) {
    // Starts at 1 to pass over None and relies on Transform staying the last enumerator; a type
    // added after it would not be found by name.
    for (int i = 1; i <= static_cast<int>(VariableType::Transform); ++i) {
        const auto t = static_cast<VariableType>(i);
        if (name == VariableTypeName(t)) return t;
    }
    return VariableType::None;
}

VariableValue DefaultValue(VariableType type) {
    switch (type) {
        case VariableType::Bool: return false;
        case VariableType::Int: return 0;
        case VariableType::Float: return 0.0f;
        case VariableType::String: return std::string();
        case VariableType::Vector3: return Vector3(0);
        case VariableType::Object: return Ref<SceneObject>();
        case VariableType::Transform: return Ref<Transform>();
        case VariableType::None: break;
    }
    return {};
}

VariableValue ToVariable(SceneObject* v) { return Ref<SceneObject>(v); }
VariableValue ToVariable(Transform* v) { return Ref<Transform>(v); }

// The exact type is tried first, then the few conversions. On false `out` is left untouched, which
// SharedVariable::Value relies on to return a default.
template <class T>
bool ReadVariable(const VariableValue& value, T& out) {
    if (auto* v = std::get_if<T>(&value)) {
        out = *v;
        return true;
    }
    if constexpr (std::is_same_v<T, float>) {
        if (auto* i = std::get_if<int>(&value)) return out = static_cast<float>(*i), true;
    } else if constexpr (std::is_same_v<T, int>) {
        // The cast drops the fraction: 2.9 reads as 2 and -2.9 as -2.
        if (auto* f = std::get_if<float>(&value)) return out = static_cast<int>(*f), true;
    } else if constexpr (std::is_same_v<T, Ref<Transform>>) {
        // An empty object reference still counts as a successful read and gives an empty
        // transform; testing it first avoids following a null reference.
        if (auto* o = std::get_if<Ref<SceneObject>>(&value))
            return out = *o ? Ref<Transform>(&(*o)->transform()) : Ref<Transform>(), true;
    } else if constexpr (std::is_same_v<T, Ref<SceneObject>>) {
        if (auto* t = std::get_if<Ref<Transform>>(&value))
            return out = *t ? Ref<SceneObject>(&(*t)->sceneObject()) : Ref<SceneObject>(), true;
    }
    return false;
}

// Other source files see only the declaration, so a type missing from this list fails at link
// time.
template bool ReadVariable(const VariableValue&, bool&);
template bool ReadVariable(const VariableValue&, int&);
template bool ReadVariable(const VariableValue&, float&);
template bool ReadVariable(const VariableValue&, std::string&);
template bool ReadVariable(const VariableValue&, Vector3&);
template bool ReadVariable(const VariableValue&, Ref<SceneObject>&);
template bool ReadVariable(const VariableValue&, Ref<Transform>&);

// The pointer leads into the map: it survives the adding of other variables, shows later writes to
// this one, and dangles after Clear.
const VariableValue* VariableSet::Find(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

void VariableSet::Set(const std::string& name, VariableValue value) { values_[name] = std::move(value); }

void VariableSet::Declare(const std::string& name, VariableValue value) {
    values_.try_emplace(name, std::move(value));
}

const VariableValue* VariableScope::Find(const std::string& name) const {
    // A tree variable hides a global of the same name, even when it holds no value.
    if (tree)
        if (const VariableValue* v = tree->Find(name)) return v;
    if (world)
        if (auto* globals = world->FindModule<GlobalVariables>()) return globals->GetVariable(name);
    return nullptr;
}

void VariableScope::Set(const std::string& name, VariableValue value) const {
    // Only an existing global is written, and that change reaches the other trees of the world. A
    // name found in neither place becomes a variable of this tree; with no tree set either, the
    // value is dropped.
    if (tree && tree->Has(name)) return tree->Set(name, std::move(value));
    if (world)
        if (auto* globals = world->FindModule<GlobalVariables>(); globals && globals->GetVariable(name))
            return globals->variables().Set(name, std::move(value));
    if (tree) tree->Set(name, std::move(value));
}

template <class T>
T SharedVariable<T>::Value() const {
    if (name_.empty()) return constant_;
    const VariableValue* v = scope_ ? scope_->Find(name_) : nullptr;
    T out{};
    // A missing or empty variable gives the default silently; only a value that cannot be
    // converted is logged. `warned_` is mutable so this const read can set it, and rebinding does
    // not reset it.
    if (v && !std::holds_alternative<std::monostate>(*v) && !ReadVariable(*v, out) && !warned_) {
        // A tree reading a variable as the wrong type is faulty level data: say so once.
        warned_ = true;
        Log::Warning("{}: variable '{}' holds a {}, read as {}", scope_ ? scope_->owner : std::string("tree"),
                     name_, VariableTypeName(TypeOf(*v)), VariableTypeName(TypeOf(VariableValue(T{}))));
    }
    return out;
}

template <class T>
void SharedVariable<T>::SetValue(const T& value) {
    if (name_.empty()) {
        constant_ = value;
        return;
    }
    // The variable takes on T's type: writing 2.5 through a SharedFloat turns an int variable into
    // a float, which int readers then see as 2. Without a scope a bound write does nothing.
    if (scope_) scope_->Set(name_, VariableValue(value));
}

template class SharedVariable<bool>;
template class SharedVariable<int>;
template class SharedVariable<float>;
template class SharedVariable<std::string>;
template class SharedVariable<Vector3>;
template class SharedVariable<Ref<SceneObject>>;
template class SharedVariable<Ref<Transform>>;

}  // namespace platform
