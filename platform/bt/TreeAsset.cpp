/*
 * Turns a JSON tree file into a checked, read-only node hierarchy and stamps live task trees out
 * of it. ReadJson reads the declared variables first, then walks the nodes from the root, matching
 * keys against the task type's fields and keeping the converted values. The first mismatch throws
 * a TreeFileError, which ReadJson turns into a failed reader and a null asset. Instantiate can
 * then run repeatedly on the const asset, making tasks and writing the stored settings into them
 * by field address. Scene object paths are not resolved here; they come back as bindings that
 * point into the new tasks.
 */
#include "platform/bt/TreeAsset.h"

#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Resources.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

using data::Child;
using data::Describe;
using data::Json;

namespace {

/// A refusal while reading: the JSON pointer and what was expected there.
struct TreeFileError {
    std::string where;
    std::string what;
};

// Being noreturn, both overloads may stand as the last statement of a function or switch case that
// has to return a value.
[[noreturn]] void Fail(const std::string& where, const std::string& expected, const Json& got) {
    throw TreeFileError{where, "expected " + expected + ", got " + Describe(got)};
}
// Takes the whole message, for cases with no offending value to describe, such as a missing key;
// the caller words the "expected ..., got ..." itself.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw TreeFileError{where, what};
}

/// The kind of value a file gives for a setting: a shared setting's constant is of its element.
ValueKind PlainKind(const ValueType& type) {
    return type.kind == ValueKind::Shared ? type.element->kind : type.kind;
}

/// A number a float can hold; anything larger is refused where it stands, not taken as infinity.
float ReadFloat(const Json& j, const std::string& where) {
    if (!j.is_number()) Fail(where, "a number", j);
    const double d = j.get<double>();
    // Tested as a double, because casting a value beyond float's range is undefined. 1e39 is
    // finite as a double but above FLT_MAX (about 3.4e38), so it is refused before the cast.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) Fail(where, "a number within the range of a float", j);
    return static_cast<float>(d);
}

Vector3 ReadVector3(const Json& j, const std::string& where) {
    // Component types are checked before any conversion, so [1, "a", 3] is reported as a bad
    // vector at `where`, while a number too large for a float is reported by ReadFloat at that
    // component's own pointer.
    if (j.is_array() && j.size() == 3) {
        for (std::size_t i = 0; i < 3; ++i)
            if (!j[i].is_number()) Fail(where, "a 3D vector [x, y, z]", j);
        return {ReadFloat(j[0], Child(where, std::size_t{0})), ReadFloat(j[1], Child(where, 1)),
                ReadFloat(j[2], Child(where, 2))};
    }
    // A size of 3 together with the three keys rules out extra ones. The contains checks come
    // before the const lookups, which need the key to be there.
    if (j.is_object() && j.size() == 3 && j.contains("x") && j.contains("y") && j.contains("z") &&
        j["x"].is_number() && j["y"].is_number() && j["z"].is_number())
        return {ReadFloat(j["x"], Child(where, "x")), ReadFloat(j["y"], Child(where, "y")),
                ReadFloat(j["z"], Child(where, "z"))};
    Fail(where, "a 3D vector [x, y, z]", j);
}

/// A plain value of `kind` (objects and transforms come back as their path in a string).
VariableValue ReadPlain(ValueKind kind, const Json& j, const std::string& where) {
    switch (kind) {
        case ValueKind::Bool:
            if (!j.is_boolean()) Fail(where, "true or false", j);
            return j.get<bool>();
        case ValueKind::Int: {
            // A number written with a fraction is refused even when it is whole: 3 passes, 3.0
            // does not.
            if (!j.is_number_integer()) Fail(where, "a whole number", j);
            // Unsigned and signed numbers are tested apart: 18446744073709551615 read as a signed
            // 64-bit value would be -1 and slip through a single signed test. Once `fits` holds,
            // the signed read and the cast below lose nothing.
            const bool fits = j.is_number_unsigned()
                                  ? j.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                                  : j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                        j.get<std::int64_t>() <= std::numeric_limits<int>::max();
            if (!fits) Fail(where, "a whole number within the range of an int", j);
            return static_cast<int>(j.get<std::int64_t>());
        }
        case ValueKind::Float: return ReadFloat(j, where);
        case ValueKind::String:
            if (!j.is_string()) Fail(where, "a text", j);
            return j.get<std::string>();
        case ValueKind::Vector3: return ReadVector3(j, where);
        case ValueKind::Ref:
            // Null becomes an empty path, which Apply takes as "bind nothing".
            if (j.is_null()) return std::string();
            if (!j.is_string()) Fail(where, "the path of a scene object (\"Level/Area\") or null", j);
            return j.get<std::string>();
        // Enum, LayerMask and Shared have no plain form; ReadSetting deals with them before it
        // comes here.
        default: break;
    }
    Fail(where, "a plain value", j);
}

VariableValue ReadVariableValue(VariableType type, const Json& j, const std::string& where) {
    switch (type) {
        case VariableType::Bool: return ReadPlain(ValueKind::Bool, j, where);
        case VariableType::Int: return ReadPlain(ValueKind::Int, j, where);
        case VariableType::Float: return ReadPlain(ValueKind::Float, j, where);
        case VariableType::String: return ReadPlain(ValueKind::String, j, where);
        case VariableType::Vector3: return ReadPlain(ValueKind::Vector3, j, where);
        case VariableType::Object:
        case VariableType::Transform:
            // Trees start with these empty; game code sets them ("EnemyCar").
            if (!j.is_null()) Fail(where, "null (object and transform variables start empty)", j);
            // An empty Ref rather than a bare variant, so the variable keeps its declared type
            // although it holds no object yet.
            return DefaultValue(type);
        case VariableType::None: break;
    }
    Fail(where, "a variable type", j);
}

}  // namespace

// One setting of a node, checked and converted but not yet written to a task. The kind of the
// field's type decides which member counts: `enumValue` for enums, `mask` for layer masks,
// otherwise `variable` when it is not empty and `constant` when it is. `where` travels on into
// object bindings.
struct FieldSetting {
    // Not owned: the field description must outlive the asset, since Apply uses it at each
    // instantiation.
    const FieldInfo* field = nullptr;
    VariableValue constant;  // plain values; objects as their path
    std::string variable;    // shared settings bound to a name
    int enumValue = 0;
    std::uint32_t mask = 0;
    std::string where;
};

// One task as the file describes it, with its children held by value. `type` is borrowed from the
// task registry and must outlive the asset.
struct TreeAsset::Node {
    const TaskTypeInfo* type = nullptr;
    std::string label;
    std::vector<FieldSetting> settings;
    std::vector<Node> children;
};

namespace {

// Enums and masks finish inside the switch, by returning or by failing, because VariableValue has
// no alternative for them. The other kinds drop through to the variable binding and then to
// ReadPlain.
FieldSetting ReadSetting(const FieldInfo& field, const Json& j, const std::string& where) {
    FieldSetting s;
    s.field = &field;
    s.where = where;
    const ValueType& type = *field.type;
    switch (type.kind) {
        case ValueKind::Enum:
            // Names must match exactly, case included. A number is accepted only if it is one of
            // the enum's listed values, and a miss either way ends at the message listing the
            // names.
            if (j.is_string()) {
                for (const auto& [name, value] : type.enumValues)
                    if (name == j.get<std::string>()) {
                        s.enumValue = value;
                        return s;
                    }
            } else if (j.is_number_integer()) {
                for (const auto& [name, value] : type.enumValues)
                    if (value == j.get<std::int64_t>()) {
                        s.enumValue = value;
                        return s;
                    }
            }
            {
                std::string names;
                for (const auto& [name, value] : type.enumValues) names += (names.empty() ? "" : ", ") + name;
                Fail(where, "one of " + names, j);
            }
        case ValueKind::LayerMask:
            if (j.is_number_integer()) {
                // An unsigned number too large for 64 signed bits turns negative here, so it is
                // refused as well. A valid number is taken as raw bits: 5 selects layers 0 and 2.
                if (j.get<std::int64_t>() < 0 || j.get<std::int64_t>() > 0xFFFFFFFFll)
                    Fail(where, "a mask number within 0..4294967295", j);
                s.mask = static_cast<std::uint32_t>(j.get<std::int64_t>());
                return s;
            }
            // Each name sets the bit of its layer index: layers 0 and 3 give 1 | 8 = 9. Repeating
            // a name changes nothing, and an empty list gives an empty mask.
            if (j.is_array()) {
                for (std::size_t i = 0; i < j.size(); ++i) {
                    const std::string at = Child(where, i);
                    if (!j[i].is_string()) Fail(at, "a layer name", j[i]);
                    const int layer = ProjectSettings::Global().NameToLayer(j[i].get<std::string>());
                    if (layer < 0) Fail(at, "a layer of the project", j[i]);
                    s.mask |= 1u << layer;
                }
                return s;
            }
            Fail(where, "a list of layer names or a mask number", j);
        default: break;
    }
    // Only an object with a "variable" key is a binding; without it the object goes on to
    // ReadPlain, so a shared vector can still be written as { "x", "y", "z" }.
    if (type.kind == ValueKind::Shared && j.is_object() && j.contains("variable")) {
        const Json& name = j["variable"];
        // An empty name is refused because Apply reads an empty `variable` as "use the constant".
        if (!name.is_string() || name.get_ref<const std::string&>().empty())
            Fail(Child(where, "variable"), "the name of a variable", name);
        s.variable = name.get<std::string>();
        return s;
    }
    s.constant = ReadPlain(PlainKind(type), j, where);
    return s;
}

// Reads a node and, through recursion, its subtree; `depth` counts from 1 at the root.
TreeAsset::Node ReadNode(const Json& j, const std::string& where, int depth) {
    const int maxDepth = ProjectSettings::Global().maxTreeDepth;
    // Checked before anything else, so a deeply nested file cannot drive the recursion past the
    // limit. With a limit of 3, the root's grandchildren are read and their children are refused.
    if (depth > maxDepth)
        Fail(where, "expected task nodes nested at most " + std::to_string(maxDepth) + " deep, got deeper");
    if (!j.is_object()) Fail(where, "a task node (an object with a \"type\")", j);
    auto type = j.find("type");
    if (type == j.end()) Fail(Child(where, "type"), "expected the name of a task type, got nothing");
    if (!type->is_string()) Fail(Child(where, "type"), "the name of a task type", *type);
    TreeAsset::Node node;
    const std::string typeName = type->get<std::string>();
    node.type = tasks::FindType(typeName);
    if (!node.type) Fail(Child(where, "type"), "a registered task type", *type);
    // The type name serves as the label unless a "name" key replaces it below.
    node.label = typeName;
    // "type", "name" and "children" are matched before the task's fields, so a field with one of
    // those names cannot be set from a file.
    for (const auto& [key, value] : j.items()) {
        const std::string at = Child(where, key);
        if (key == "type") continue;
        if (key == "name") {
            if (!value.is_string()) Fail(at, "a text", value);
            node.label = value.get<std::string>();
        } else if (key == "children") {
            // Even an empty list is refused for a task type that takes no children.
            if (node.type->maxChildren == 0) Fail(at, "expected nothing: " + typeName + " takes no children");
            if (!value.is_array()) Fail(at, "a list of task nodes", value);
            for (std::size_t i = 0; i < value.size(); ++i)
                node.children.push_back(ReadNode(value[i], Child(at, i), depth + 1));
        } else if (const FieldInfo* f = node.type->FindField(key)) {
            node.settings.push_back(ReadSetting(*f, value, at));
        } else {
            std::string names;
            for (const FieldInfo& field : node.type->fields)
                names += (names.empty() ? "" : ", ") + field.name;
            Fail(at, "expected a setting of " + typeName +
                         (names.empty() ? " (it has none)" : " (" + names + ")") + ", got \"" + key + "\"");
        }
    }
    // Counted after the loop so that a node with no "children" key is held to the minimum too.
    // Faults inside a child have been thrown by then and are reported ahead of a wrong count.
    const int n = static_cast<int>(node.children.size());
    if (n < node.type->minChildren || n > node.type->maxChildren) {
        const auto& t = *node.type;
        Fail(Child(where, "children"),
             "expected " +
                 (t.minChildren == t.maxChildren ? std::to_string(t.minChildren)
                                                 : "at least " + std::to_string(t.minChildren)) +
                 " child task(s) for " + typeName + ", got " + std::to_string(n));
    }
    return node;
}

// Writes one stored setting into a live task. `address` yields the field's place inside that task,
// and the type's own functions do the untyped writes, so the stored value must have exactly the
// type they expect.
void Apply(Task& task, const FieldSetting& s, std::vector<TreeAsset::ObjectBinding>& bindings) {
    void* p = s.field->address(&task);
    const ValueType& type = *s.field->type;
    // Object settings hold the path of a scene object, found when the tree is set up.
    const auto bindObject = [&] {
        const std::string* path = std::get_if<std::string>(&s.constant);
        // The binding keeps a raw task pointer. It stays good while the unique_ptr is moved into
        // its parent, but not beyond the task's life. An empty path adds no binding and leaves the
        // field as the task made it.
        if (path && !path->empty()) bindings.push_back({&task, s.field, *path, s.where});
    };
    // The constant was read as the very type the setting holds (bool, int, float, text, Vector3).
    const auto constant = [&](const std::function<void(const void*)>& write) {
        // Passes the address of the value held in the variant, not of the variant itself; an empty
        // variant writes nothing.
        std::visit(
            [&](const auto& value) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) write(&value);
            },
            s.constant);
    };
    switch (type.kind) {
        case ValueKind::Ref: bindObject(); break;
        case ValueKind::LayerMask: static_cast<LayerMaskField*>(p)->value = s.mask; break;
        case ValueKind::Enum: type.setEnum(p, s.enumValue); break;
        case ValueKind::Shared:
            // The name is tried first because a bound setting leaves `constant` empty. A shared
            // reference has to branch off before setConstant: its constant is a path string, not
            // the reference that setConstant would write.
            if (!s.variable.empty()) type.bindName(p, s.variable);
            else if (type.element->kind == ValueKind::Ref) bindObject();
            else constant([&](const void* value) { type.setConstant(p, value); });
            break;
        default: constant([&](const void* value) { type.copy(p, value); }); break;
    }
}

}  // namespace

TreeAsset::~TreeAsset() = default;

std::shared_ptr<const TreeAsset> TreeAsset::Load(const std::string& resourcePath) {
    return Resources::Load<TreeAsset>(resourcePath);
}

// The downcast holds because ReadJson creates nothing but TreeAssets; a null result stays null
// through it.
std::shared_ptr<const TreeAsset> TreeAsset::FromText(const std::string& text, const std::string& fileName) {
    return std::static_pointer_cast<const TreeAsset>(
        data::ReadJsonText(text, fileName, &TreeAsset::ReadJson));
}

std::shared_ptr<Asset> TreeAsset::ReadJson(const data::Json& j, data::Reader& reader) {
    auto asset = std::make_shared<TreeAsset>();
    asset->fileName_ = reader.file();
    try {
        if (!j.is_object()) Fail("", "an object with \"root\"", j);
        // Unknown keys are refused rather than skipped, so a misspelled "variables" fails the load
        // instead of quietly dropping the declarations.
        for (const auto& [key, value] : j.items())
            if (key != "variables" && key != "root")
                Fail(Child("", key), "expected \"variables\" or \"root\" only, got \"" + key + "\"");
        if (auto vars = j.find("variables"); vars != j.end()) {
            if (!vars->is_object()) Fail("/variables", "an object of name: { \"type\", \"value\" }", *vars);
            for (const auto& [name, decl] : vars->items()) {
                const std::string at = Child("/variables", name);
                const char* const types = "bool, int, float, string, Vector3, object or transform";
                if (!decl.is_object()) Fail(at, "an object { \"type\", \"value\" }", decl);
                auto type = decl.find("type");
                if (type == decl.end())
                    Fail(Child(at, "type"), std::string("expected ") + types + ", got nothing");
                // A "type" that is not a string is mapped to None, so it shares the failure below
                // with unknown names.
                const VariableType vt =
                    type->is_string() ? VariableTypeFromName(type->get<std::string>()) : VariableType::None;
                if (vt == VariableType::None) Fail(Child(at, "type"), types, *type);
                for (const auto& [key, value] : decl.items())
                    if (key != "type" && key != "value")
                        Fail(Child(at, key), "expected \"type\" or \"value\", got \"" + key + "\"");
                auto value = decl.find("value");
                // Without a "value" the type's default is used: { "type": "int" } starts at 0.
                asset->variables_.emplace_back(name, value != decl.end()
                                                         ? ReadVariableValue(vt, *value, Child(at, "value"))
                                                         : DefaultValue(vt));
            }
        }
        auto root = j.find("root");
        if (root == j.end()) Fail("/root", "expected the root task node, got nothing");
        asset->root_ = std::make_shared<const Node>(ReadNode(*root, "/root", 1));
    } catch (const TreeFileError& e) {
        // The pointer and message go to the reader, and the partly filled asset is dropped on
        // return, so callers get a complete tree or null.
        reader.Fail(e.where, e.what);
        return nullptr;
    }
    return asset;
}

namespace {
// Makes a single task and applies its own settings; linking it into the tree is left to
// Instantiate.
std::unique_ptr<Task> Build(const TreeAsset::Node& node, std::vector<TreeAsset::ObjectBinding>& bindings) {
    std::unique_ptr<Task> task = node.type->make();
    for (const FieldSetting& s : node.settings) Apply(*task, s, bindings);
    return task;
}
}  // namespace

// New entries are appended to `bindings`, parents ahead of their children, and what it already
// holds is kept. Needs the root that ReadJson sets; a TreeAsset constructed directly has none.
std::unique_ptr<Task> TreeAsset::Instantiate(std::vector<ObjectBinding>& bindings) const {
    // A struct local to a member function has that function's access rights, so it can reach
    // whatever Task opens to TreeAsset, and unlike a plain lambda it can call itself.
    struct Builder {
        std::vector<ObjectBinding>& bindings;
        std::unique_ptr<Task> operator()(const Node& node, Task* parent) {
            std::unique_ptr<Task> task = Build(node, bindings);
            task->type_ = node.type;
            task->label_ = node.label;
            task->parent_ = parent;
            // Children keep a raw pointer to the parent that owns them. It remains valid when
            // `task` is returned, since moving a unique_ptr does not move the object.
            for (const Node& child : node.children) task->children_.push_back((*this)(child, task.get()));
            return task;
        }
    };
    return Builder{bindings}(*root_, nullptr);
}

}  // namespace platform
