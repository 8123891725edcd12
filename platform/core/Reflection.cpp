/*
 * Keeps the registry of component types and answers lookups in it by name or by C++ type. A type
 * stores its base only as a type index, so member searches go back to the registry at each step up
 * the chain. The last part resolves references from level data to the object or component a field
 * can hold.
 */
#include "platform/core/Reflection.h"

#include "platform/core/SceneObject.h"

#include <map>

namespace platform {

namespace {
struct Registry {
    std::map<std::string, TypeInfo*> byName;
    std::map<std::type_index, TypeInfo*> byIndex;
};
// Built on first use, so types may register during static initialisation whatever the order of the
// source files.
Registry& TheRegistry() {
    static Registry r;
    return r;
}
}  // namespace

namespace reflection {

const TypeInfo* FindType(const std::string& name) {
    auto& r = TheRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> AllTypes() {
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : TheRegistry().byName) out.push_back(info);
    return out;
}

// The registry keeps the address, not a copy, so `info` must outlive every lookup. Adding the same
// name or type again replaces the earlier entry.
void AddToRegistry(TypeInfo& info) {
    auto& r = TheRegistry();
    r.byName[info.name] = &info;
    r.byIndex[info.type] = &info;
}

TypeInfo* FindByIndex(std::type_index index) {
    auto& r = TheRegistry();
    auto it = r.byIndex.find(index);
    return it == r.byIndex.end() ? nullptr : it->second;
}

}  // namespace reflection

// Null both for a type without a base and for one whose base is not registered; either ends the
// walk up the chain.
const TypeInfo* TypeInfo::Base() const {
    if (baseType == std::type_index(typeid(void))) return nullptr;
    return reflection::FindByIndex(baseType);
}

// The type's own fields are searched before its base's, so a redeclared name hides the inherited
// one.
const FieldInfo* TypeInfo::FindField(const std::string& fieldName) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const auto& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(const std::string& methodName) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const auto& m : t->methods)
            if (m.name == methodName) return &m;
    return nullptr;
}

const EventInfo* TypeInfo::FindEvent(const std::string& eventName) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const auto& e : t->events)
            if (e.name == eventName) return &e;
    return nullptr;
}

// Recursion puts the most basic type's fields first. A name declared at two levels appears twice
// here, although FindField returns only the derived one.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> out;
    if (const TypeInfo* b = Base()) out = b->AllFields();
    for (const auto& f : fields) out.push_back(&f);
    return out;
}

namespace detail {

Transform* TransformOf(Object* sceneObject) {
    // The cast is unchecked: the argument must really be a SceneObject, as Ref<Transform> fields
    // pass their target through Object as its scene object.
    return sceneObject ? &static_cast<SceneObject*>(sceneObject)->transform() : nullptr;
}

Object* ObjectOf(Transform* transform) { return transform ? &transform->sceneObject() : nullptr; }

bool BindRefTarget(const std::type_info& want, SceneObject* object, Component* component, Object** out,
                   std::function<Object*(SceneObject*)> fromObject, std::function<Object*(Component*)> cast) {
    (void)want;
    if (component) {
        if (Object* o = cast(component)) {
            *out = o;
            return true;
        }
        // A component that does not fit falls back to its scene object, replacing any `object`
        // passed in: a Timer given for a Rigidbody field finds the Rigidbody beside it.
        object = &component->sceneObject();
    }
    if (object) {
        if (Object* o = fromObject(object)) {
            *out = o;
            return true;
        }
    }
    return false;
}

}  // namespace detail
}  // namespace platform
