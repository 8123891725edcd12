/*
 * Draws editing widgets for a scene object, its components and their fields, and writes accepted
 * edits straight back. InspectObject covers the object's own settings and transform;
 * InspectComponent walks a component's fields and hands each to InspectValue, which picks the
 * widget by the field's kind and calls itself for list elements and struct members. The field's
 * address travels as an untyped pointer, so the ValueType beside it must describe what is really
 * stored there. The result is true when something was changed.
 */
#include "app/devtools/Inspector.h"

#include "platform/core/Component.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace platform;

namespace crowdrace::devtools {

namespace {

// Integers and numbers share one kind whatever their width: the type says how many bytes it has.
bool InspectInt(FieldWidgets& w, const std::string& label, const ValueType& type, void* p) {
    // The value is widened to 64 bits for the widget, with lo and hi holding the range of the real
    // type.
    std::int64_t v = 0, lo = 0, hi = 0;
    switch (type.bytes) {
        case 1:
            if (type.isUnsigned) v = *static_cast<std::uint8_t*>(p), lo = 0, hi = UINT8_MAX;
            else v = *static_cast<std::int8_t*>(p), lo = INT8_MIN, hi = INT8_MAX;
            break;
        case 2:
            if (type.isUnsigned) v = *static_cast<std::uint16_t*>(p), lo = 0, hi = UINT16_MAX;
            else v = *static_cast<std::int16_t*>(p), lo = INT16_MIN, hi = INT16_MAX;
            break;
        case 4:
            if (type.isUnsigned) v = *static_cast<std::uint32_t*>(p), lo = 0, hi = UINT32_MAX;
            else v = *static_cast<std::int32_t*>(p), lo = INT32_MIN, hi = INT32_MAX;
            break;
        case 8:
            // Unsigned 64-bit values beyond the signed range are shown clamped and kept unless edited.
            if (type.isUnsigned) {
                const std::uint64_t u = *static_cast<std::uint64_t*>(p);
                v = u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
                lo = 0;
            } else {
                v = *static_cast<std::int64_t*>(p), lo = INT64_MIN;
            }
            hi = INT64_MAX;
            break;
        default: w.Label(label, "(integer of " + std::to_string(type.bytes) + " bytes)"); return false;
    }
    if (!w.Int(label, v, lo, hi)) return false;
    // Clamped again before the narrowing cast, which would otherwise wrap: 300 entered for an
    // unsigned byte is stored as 255, not as 44.
    v = std::clamp(v, lo, hi);
    // Each write uses the field's own width; a wider one would run over the neighbouring fields.
    switch (type.bytes) {
        case 1:
            if (type.isUnsigned) *static_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(v);
            else *static_cast<std::int8_t*>(p) = static_cast<std::int8_t>(v);
            break;
        case 2:
            if (type.isUnsigned) *static_cast<std::uint16_t*>(p) = static_cast<std::uint16_t>(v);
            else *static_cast<std::int16_t*>(p) = static_cast<std::int16_t>(v);
            break;
        case 4:
            if (type.isUnsigned) *static_cast<std::uint32_t*>(p) = static_cast<std::uint32_t>(v);
            else *static_cast<std::int32_t*>(p) = static_cast<std::int32_t>(v);
            break;
        default:
            if (type.isUnsigned) *static_cast<std::uint64_t*>(p) = static_cast<std::uint64_t>(v);
            else *static_cast<std::int64_t*>(p) = v;
            break;
    }
    return true;
}

bool InspectFloat(FieldWidgets& w, const std::string& label, const ValueType& type, void* p) {
    if (type.bytes != sizeof(float) && type.bytes != sizeof(double)) {
        w.Label(label, "(number of " + std::to_string(type.bytes) + " bytes)");
        return false;
    }
    // A float is edited as a double and narrowed again only after an accepted edit, so an
    // untouched field keeps its exact bits.
    double v = type.bytes == sizeof(float) ? *static_cast<float*>(p) : *static_cast<double*>(p);
    if (!w.Float(label, v)) return false;
    // A typed "inf" or "nan" would poison the simulation: such an edit is not taken.
    if (!std::isfinite(v)) return false;
    if (type.bytes == sizeof(float)) {
        // A finite double can still be too large for a float: 1e39 is stored as the largest float,
        // about 3.4e38, instead of overflowing.
        const double most = std::numeric_limits<float>::max();
        *static_cast<float*>(p) = static_cast<float>(std::clamp(v, -most, most));
    } else {
        *static_cast<double*>(p) = v;
    }
    return true;
}

// Used on vectors, rotations and colours: one component that is infinite or NaN rejects the whole
// edit, so the stored value is never half updated.
bool AllFinite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

bool InspectEnum(FieldWidgets& w, const std::string& label, const ValueType& type, void* p) {
    const int current = type.getEnum(p);
    std::vector<std::string> names;
    int index = -1;
    for (std::size_t i = 0; i < type.enumValues.size(); ++i) {
        names.push_back(type.enumValues[i].first);
        if (type.enumValues[i].second == current) index = static_cast<int>(i);
    }
    // A value that matches no listed name gets an extra entry at the end. With three names and a
    // stored 7 the list has a fourth, "(value 7)", at index 3; choosing it fails the range check
    // below, so the 7 stays.
    if (index < 0) names.push_back("(value " + std::to_string(current) + ")");
    int chosen = index < 0 ? static_cast<int>(names.size()) - 1 : index;
    if (!w.Choice(label, chosen, names)) return false;
    if (chosen < 0 || chosen >= static_cast<int>(type.enumValues.size())) return false;
    // Two names may share one value; switching between them changes nothing and is not reported as
    // an edit.
    if (type.enumValues[static_cast<std::size_t>(chosen)].second == current) return false;
    type.setEnum(p, type.enumValues[static_cast<std::size_t>(chosen)].second);
    return true;
}

bool InspectLayerMask(FieldWidgets& w, const std::string& label, void* p, const ProjectSettings& project) {
    auto& mask = static_cast<LayerMaskField*>(p)->value;
    // A group is ended only if it was begun: a closed one returns here, before any of its rows are
    // made. The other groups in these functions keep the same pairing.
    if (!w.BeginGroup(label)) return false;
    bool changed = false;
    for (int layer = 0; layer < 32; ++layer) {
        const std::string& name = project.LayerToName(layer);
        const std::uint32_t bit = 1u << layer;
        // Unnamed layers are listed only when the mask holds them, so nothing set is hidden.
        if (name.empty() && !(mask & bit)) continue;
        bool on = (mask & bit) != 0;
        if (w.Bool(name.empty() ? "layer " + std::to_string(layer) : name, on)) {
            // Only this layer's bit is touched. Switching layer 3 on in a mask of 1 gives 1 | 8 =
            // 9; switching it off again gives 1.
            mask = on ? (mask | bit) : (mask & ~bit);
            changed = true;
        }
    }
    w.EndGroup();
    return changed;
}

// Sets a shared setting's constant to the one it holds, which unbinds it from its variable.
void SetConstantAgain(const ValueType& type, void* p) {
    const ValueType& held = *type.element;
    const void* constant = type.getConstant(p);
    if (held.kind == ValueKind::String) {
        // Copied out first, so that setConstant is not handed the pointer that getConstant
        // returned.
        const std::string value = *static_cast<const std::string*>(constant);
        type.setConstant(p, &value);
    } else if (held.kind == ValueKind::Ref) {
        Object* target = held.getRef(constant);
        // The target is passed as whichever of the two it is; the cast that does not fit gives
        // null, and an empty reference gives null for both.
        type.bind(p, dynamic_cast<SceneObject*>(target), dynamic_cast<Component*>(target));
    } else {
        alignas(16) unsigned char buffer[64];
        if (held.bytes > sizeof buffer) return;
        held.copy(buffer, constant);
        type.setConstant(p, buffer);
    }
}

// Edits a setting that is either bound to a named variable or holds a constant. The name comes
// first; the constant is shown only while the name is empty, so clearing the name brings the
// constant up in the same pass.
bool InspectShared(FieldWidgets& w, const std::string& label, const ValueType& type, void* p,
                   const ProjectSettings& project) {
    if (!w.BeginGroup(label)) return false;
    bool changed = false;
    std::string variable = type.getBoundName(p);
    const bool wasBound = !variable.empty();
    if (w.Text("variable", variable)) {
        if (!variable.empty()) {
            type.bindName(p, variable);
            changed = true;
        } else if (wasBound) {
            // Clearing the name falls back to the constant.
            SetConstantAgain(type, p);
            changed = true;
        }
    }
    if (variable.empty()) {
        const ValueType& held = *type.element;
        if (held.kind == ValueKind::Ref) {
            // A reference constant is shown by name; it is set from data, not typed.
            w.Label("constant", DescribeObject(held.getRef(type.getConstant(p))));
        } else if (held.kind == ValueKind::String) {
            std::string value = *static_cast<const std::string*>(type.getConstant(p));
            // The string is edited in a copy and stored through setConstant, as getConstant gives
            // read-only access.
            if (InspectValue(w, "constant", held, &value, project)) {
                type.setConstant(p, &value);
                changed = true;
            }
        } else {
            // Plain values (bool, numbers, vectors): edited in a copy, then set as the constant.
            alignas(16) unsigned char buffer[64];
            if (held.bytes <= sizeof buffer) {
                held.copy(buffer, type.getConstant(p));
                if (InspectValue(w, "constant", held, buffer, project)) {
                    type.setConstant(p, buffer);
                    changed = true;
                }
            }
        }
    }
    w.EndGroup();
    return changed;
}

}  // namespace

// Gives the inspector's text for a reference: a scene object by name, a component as its owner's
// name with its type in brackets, anything else by its debug name. Null is allowed and reads
// "(none)".
std::string DescribeObject(const Object* object) {
    if (!object) return "(none)";
    if (const auto* o = dynamic_cast<const SceneObject*>(object)) return o->name;
    if (const auto* c = dynamic_cast<const Component*>(object))
        return c->sceneObject().name + " (" + c->typeInfo().name + ")";
    return object->DebugName();
}

// True means the value behind `p` was written. References and assets are shown as labels only and
// so always give false, while lists, structs and shared settings pass on what happened inside
// them.
bool InspectValue(FieldWidgets& w, const std::string& label, const ValueType& type, void* p,
                  const ProjectSettings& project) {
    switch (type.kind) {
        case ValueKind::Bool: return w.Bool(label, *static_cast<bool*>(p));
        case ValueKind::Int: return InspectInt(w, label, type, p);
        case ValueKind::Float: return InspectFloat(w, label, type, p);
        case ValueKind::String: return w.Text(label, *static_cast<std::string*>(p));
        case ValueKind::Vector2: {
            auto& v = *static_cast<Vector2*>(p);
            float f[2] = {v.x, v.y};
            // The widget works on a local array, so a rejected edit leaves the vector as it was.
            if (!w.Floats(label, f, 2) || !AllFinite(f, 2)) return false;
            v = Vector2(f[0], f[1]);
            return true;
        }
        case ValueKind::Vector3: {
            auto& v = *static_cast<Vector3*>(p);
            float f[3] = {v.x, v.y, v.z};
            if (!w.Floats(label, f, 3) || !AllFinite(f, 3)) return false;
            v = Vector3(f[0], f[1], f[2]);
            return true;
        }
        case ValueKind::Quaternion: {
            auto& q = *static_cast<Quaternion*>(p);
            // Shown as Euler angles but stored as a quaternion. It is converted back only after an
            // edit, since a round trip on every pass could let the rotation drift.
            const Vector3 e = math::EulerAngles(q);
            float f[3] = {e.x + 0.0f, e.y + 0.0f, e.z + 0.0f};  // no "-0"
            if (!w.Floats(label, f, 3) || !AllFinite(f, 3)) return false;
            q = math::Euler(Vector3(f[0], f[1], f[2]));
            return true;
        }
        case ValueKind::Color: {
            auto& c = *static_cast<Color*>(p);
            float f[4] = {c.r, c.g, c.b, c.a};
            if (!w.Colour(label, f) || !AllFinite(f, 4)) return false;
            c = Color(f[0], f[1], f[2], f[3]);
            return true;
        }
        case ValueKind::Enum: return InspectEnum(w, label, type, p);
        case ValueKind::Ref: w.Label(label, DescribeObject(type.getRef(p))); return false;
        case ValueKind::Asset: {
            const auto asset = type.getAsset(p);
            w.Label(label, asset ? (asset->resourcePath.empty() ? "(" + type.name + ")" : asset->resourcePath)
                                 : "(none)");
            return false;
        }
        case ValueKind::List: {
            const std::size_t n = type.size(p);
            if (!w.BeginGroup(label + " [" + std::to_string(n) + "]")) return false;
            bool changed = false;
            // Elements are edited in place and the length stays fixed. The |= matters: a
            // short-circuiting || would leave out the rows after the first changed one.
            for (std::size_t i = 0; i < n; ++i)
                changed |=
                    InspectValue(w, "[" + std::to_string(i) + "]", *type.element, type.at(p, i), project);
            w.EndGroup();
            return changed;
        }
        case ValueKind::Struct: {
            if (!w.BeginGroup(label)) return false;
            bool changed = false;
            for (const FieldInfo& f : type.fields)
                changed |= InspectValue(w, f.name, *f.type, f.address(p), project);
            w.EndGroup();
            return changed;
        }
        case ValueKind::Shared: return InspectShared(w, label, type, p, project);
        case ValueKind::LayerMask: return InspectLayerMask(w, label, p, project);
    }
    return false;
}

bool InspectComponent(FieldWidgets& w, Component& component, const ProjectSettings& project) {
    bool changed = false;
    bool enabled = component.enabled();
    if (w.Bool("enabled", enabled)) {
        // Goes through the setter, unlike the fields below, which are written directly at their
        // addresses.
        component.SetEnabled(enabled);
        changed = true;
    }
    for (const FieldInfo* f : component.typeInfo().AllFields())
        changed |= InspectValue(w, f->name, *f->type, f->address(&component), project);
    return changed;
}

bool InspectObject(FieldWidgets& w, SceneObject& object, const ProjectSettings& project) {
    bool changed = false;
    // The name is edited in place, whereas the tag below goes through a copy and is assigned only
    // after an edit.
    changed |= w.Text("name", object.name);
    std::string tag = object.tag;
    if (w.Text("tag", tag)) {
        object.tag = tag;
        changed = true;
    }
    std::vector<std::string> layers;
    for (int i = 0; i < 32; ++i) {
        // All 32 layers get an entry, named or not, so that an index in the list is the layer
        // number itself.
        const std::string& n = project.LayerToName(i);
        layers.push_back(n.empty() ? std::to_string(i) : n);
    }
    // A layer outside 0 to 31 is shown as no choice (-1) and stays as it is until a valid one is
    // picked.
    int layer = (object.layer >= 0 && object.layer < 32) ? object.layer : -1;
    if (w.Choice("layer", layer, layers) && layer >= 0 && layer < 32) {
        object.layer = layer;
        changed = true;
    }
    // This is the object's own flag, set through SetActive rather than written directly.
    bool active = object.activeSelf();
    if (w.Bool("active", active)) {
        object.SetActive(active);
        changed = true;
    }
    Transform& t = object.transform();
    // Position, rotation and scale are the local ones, relative to the parent. Each is edited in a
    // copy and given to its setter only after a change, so merely looking at an object does not
    // move it.
    Vector3 position = t.localPosition();
    if (InspectValue(w, "position", ValueTypeOf<Vector3>(), &position, project)) {
        t.SetLocalPosition(position);
        changed = true;
    }
    Quaternion rotation = t.localRotation();
    if (InspectValue(w, "rotation", ValueTypeOf<Quaternion>(), &rotation, project)) {
        t.SetLocalRotation(rotation);
        changed = true;
    }
    Vector3 scale = t.localScale();
    if (InspectValue(w, "scale", ValueTypeOf<Vector3>(), &scale, project)) {
        t.SetLocalScale(scale);
        changed = true;
    }
    return changed;
}

}  // namespace crowdrace::devtools
