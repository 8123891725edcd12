#include "platform/bt/TreeAsset.h"

#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {

using nlohmann::json;

namespace {

struct TreeFileError {
    std::string where;
    std::string expected;
};

[[noreturn]] void Fail(const std::string& where, std::string expected) { throw TreeFileError{where, std::move(expected)}; }

bool IsShared(TaskFieldKind k) { return k >= TaskFieldKind::SharedBool; }

/// The plain kind a shared setting holds.
TaskFieldKind BaseKind(TaskFieldKind k) {
    switch (k) {
        case TaskFieldKind::SharedBool: return TaskFieldKind::Bool;
        case TaskFieldKind::SharedInt: return TaskFieldKind::Int;
        case TaskFieldKind::SharedFloat: return TaskFieldKind::Float;
        case TaskFieldKind::SharedString: return TaskFieldKind::String;
        case TaskFieldKind::SharedVector3: return TaskFieldKind::Vector3;
        case TaskFieldKind::SharedObject: return TaskFieldKind::Object;
        case TaskFieldKind::SharedTransform: return TaskFieldKind::Transform;
        default: return k;
    }
}

Vector3 ReadVector3(const json& j, const std::string& where) {
    if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number())
        return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    if (j.is_object() && j.contains("x") && j.contains("y") && j.contains("z") && j["x"].is_number() &&
        j["y"].is_number() && j["z"].is_number())
        return {j["x"].get<float>(), j["y"].get<float>(), j["z"].get<float>()};
    Fail(where, "a 3D vector [x, y, z]");
}

/// A plain value of `kind` (objects and transforms come back as their path in a string).
VariableValue ReadPlain(TaskFieldKind kind, const json& j, const std::string& where) {
    switch (kind) {
        case TaskFieldKind::Bool:
            if (!j.is_boolean()) Fail(where, "true or false");
            return j.get<bool>();
        case TaskFieldKind::Int:
            if (!j.is_number_integer()) Fail(where, "a whole number");
            return j.get<int>();
        case TaskFieldKind::Float:
            if (!j.is_number()) Fail(where, "a number");
            return j.get<float>();
        case TaskFieldKind::String:
            if (!j.is_string()) Fail(where, "a text");
            return j.get<std::string>();
        case TaskFieldKind::Vector3: return ReadVector3(j, where);
        case TaskFieldKind::Object:
        case TaskFieldKind::Transform:
            if (j.is_null()) return std::string();
            if (!j.is_string()) Fail(where, "the path of a scene object (\"Level/Area\") or null");
            return j.get<std::string>();
        default: break;
    }
    Fail(where, "a plain value");
}

VariableValue ReadVariableValue(VariableType type, const json& j, const std::string& where) {
    switch (type) {
        case VariableType::Bool: return ReadPlain(TaskFieldKind::Bool, j, where);
        case VariableType::Int: return ReadPlain(TaskFieldKind::Int, j, where);
        case VariableType::Float: return ReadPlain(TaskFieldKind::Float, j, where);
        case VariableType::String: return ReadPlain(TaskFieldKind::String, j, where);
        case VariableType::Vector3: return ReadPlain(TaskFieldKind::Vector3, j, where);
        case VariableType::Object:
        case VariableType::Transform:
            // Trees start with these empty; game code sets them ("EnemyCar").
            if (!j.is_null()) Fail(where, "null (object and transform variables start empty)");
            return DefaultValue(type);
        case VariableType::None: break;
    }
    Fail(where, "a variable type");
}

std::mutex cacheMutex;
std::map<std::string, std::shared_ptr<const TreeAsset>>& Cache() {
    static std::map<std::string, std::shared_ptr<const TreeAsset>> cache;
    return cache;
}
std::string& AssetRoot() {
    static std::string root = "assets";
    return root;
}

}  // namespace

struct FieldSetting {
    const TaskField* field = nullptr;
    VariableValue constant;  // plain values; objects as their path
    std::string variable;    // shared settings bound to a name
    int enumValue = 0;
    std::uint32_t mask = 0;
    std::string where;
};

struct TreeAsset::Node {
    const TaskTypeInfo* type = nullptr;
    std::string label;
    std::vector<FieldSetting> settings;
    std::vector<Node> children;
};

namespace {

FieldSetting ReadSetting(const TaskField& field, const json& j, const std::string& where) {
    FieldSetting s;
    s.field = &field;
    s.where = where;
    switch (field.kind) {
        case TaskFieldKind::Enum:
            if (j.is_string()) {
                for (const auto& [name, value] : field.enumValues)
                    if (name == j.get<std::string>()) {
                        s.enumValue = value;
                        return s;
                    }
            } else if (j.is_number_integer()) {
                for (const auto& [name, value] : field.enumValues)
                    if (value == j.get<int>()) {
                        s.enumValue = value;
                        return s;
                    }
            }
            {
                std::string names;
                for (const auto& [name, value] : field.enumValues) names += (names.empty() ? "" : ", ") + name;
                Fail(where, "one of " + names);
            }
        case TaskFieldKind::LayerMask:
            if (j.is_number_integer() && j.get<long long>() >= 0) {
                s.mask = static_cast<std::uint32_t>(j.get<long long>());
                return s;
            }
            if (j.is_array()) {
                for (std::size_t i = 0; i < j.size(); ++i) {
                    const std::string at = where + "[" + std::to_string(i) + "]";
                    if (!j[i].is_string()) Fail(at, "a layer name");
                    const int layer = ProjectSettings::Global().NameToLayer(j[i].get<std::string>());
                    if (layer < 0) Fail(at, "a layer of the project (\"" + j[i].get<std::string>() + "\" is none)");
                    s.mask |= 1u << layer;
                }
                return s;
            }
            Fail(where, "a list of layer names or a mask number");
        default: break;
    }
    if (IsShared(field.kind) && j.is_object() && j.contains("variable")) {
        if (!j["variable"].is_string() || j["variable"].get<std::string>().empty())
            Fail(where + ".variable", "the name of a variable");
        s.variable = j["variable"].get<std::string>();
        return s;
    }
    s.constant = ReadPlain(BaseKind(field.kind), j, where);
    return s;
}

TreeAsset::Node ReadNode(const json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "a task node (an object with a \"type\")");
    if (!j.contains("type") || !j["type"].is_string()) Fail(where + ".type", "the name of a task type");
    TreeAsset::Node node;
    const std::string typeName = j["type"].get<std::string>();
    node.type = tasks::FindType(typeName);
    if (!node.type) Fail(where + ".type", "a registered task type (\"" + typeName + "\" is none)");
    node.label = typeName;
    for (const auto& [key, value] : j.items()) {
        const std::string at = where + "." + key;
        if (key == "type") continue;
        if (key == "name") {
            if (!value.is_string()) Fail(at, "a text");
            node.label = value.get<std::string>();
        } else if (key == "children") {
            if (node.type->maxChildren == 0) Fail(at, "nothing: " + typeName + " takes no children");
            if (!value.is_array()) Fail(at, "a list of task nodes");
            for (std::size_t i = 0; i < value.size(); ++i)
                node.children.push_back(ReadNode(value[i], at + "[" + std::to_string(i) + "]"));
        } else if (const TaskField* f = node.type->FindField(key)) {
            node.settings.push_back(ReadSetting(*f, value, at));
        } else {
            std::string names;
            for (const TaskField& field : node.type->fields) names += (names.empty() ? "" : ", ") + field.name;
            Fail(at, "a setting of " + typeName + (names.empty() ? " (it has none)" : " (" + names + ")"));
        }
    }
    const int n = static_cast<int>(node.children.size());
    if (n < node.type->minChildren || n > node.type->maxChildren) {
        const auto& t = *node.type;
        Fail(where + ".children", t.minChildren == t.maxChildren
                                      ? std::to_string(t.minChildren) + " child task(s) for " + typeName
                                      : "at least " + std::to_string(t.minChildren) + " child task(s) for " + typeName);
    }
    return node;
}

template <class T>
void ApplyShared(void* p, const FieldSetting& s) {
    auto& shared = *static_cast<SharedVariable<T>*>(p);
    if (!s.variable.empty()) {
        shared.BindTo(s.variable);
    } else {
        T value{};
        ReadVariable(s.constant, value);
        shared.SetConstant(value);
    }
}

void Apply(Task& task, const FieldSetting& s, std::vector<TreeAsset::ObjectBinding>& bindings) {
    void* p = s.field->address(task);
    const auto bindObject = [&] {
        const std::string* path = std::get_if<std::string>(&s.constant);
        if (path && !path->empty()) bindings.push_back({&task, s.field, *path, s.where});
    };
    switch (s.field->kind) {
        case TaskFieldKind::Bool: *static_cast<bool*>(p) = std::get<bool>(s.constant); break;
        case TaskFieldKind::Int: *static_cast<int*>(p) = std::get<int>(s.constant); break;
        case TaskFieldKind::Float: *static_cast<float*>(p) = std::get<float>(s.constant); break;
        case TaskFieldKind::String: *static_cast<std::string*>(p) = std::get<std::string>(s.constant); break;
        case TaskFieldKind::Vector3: *static_cast<Vector3*>(p) = std::get<Vector3>(s.constant); break;
        case TaskFieldKind::Object:
        case TaskFieldKind::Transform: bindObject(); break;
        case TaskFieldKind::LayerMask: static_cast<LayerMaskField*>(p)->value = s.mask; break;
        case TaskFieldKind::Enum: s.field->setEnum(p, s.enumValue); break;
        case TaskFieldKind::SharedBool: ApplyShared<bool>(p, s); break;
        case TaskFieldKind::SharedInt: ApplyShared<int>(p, s); break;
        case TaskFieldKind::SharedFloat: ApplyShared<float>(p, s); break;
        case TaskFieldKind::SharedString: ApplyShared<std::string>(p, s); break;
        case TaskFieldKind::SharedVector3: ApplyShared<Vector3>(p, s); break;
        case TaskFieldKind::SharedObject:
        case TaskFieldKind::SharedTransform:
            if (!s.variable.empty()) {
                if (s.field->kind == TaskFieldKind::SharedObject) static_cast<SharedObject*>(p)->BindTo(s.variable);
                else static_cast<SharedTransform*>(p)->BindTo(s.variable);
            } else {
                bindObject();
            }
            break;
    }
}

}  // namespace

TreeAsset::~TreeAsset() = default;

void TreeAsset::SetAssetRoot(std::string folder) { AssetRoot() = std::move(folder); }
const std::string& TreeAsset::assetRoot() { return AssetRoot(); }

void TreeAsset::ClearCache() {
    std::lock_guard lock(cacheMutex);
    Cache().clear();
}

std::shared_ptr<const TreeAsset> TreeAsset::Load(const std::string& resourcePath) {
    {
        std::lock_guard lock(cacheMutex);
        if (auto it = Cache().find(resourcePath); it != Cache().end()) return it->second;
    }
    // Resource paths stay inside the asset folder.
    if (resourcePath.empty() || resourcePath.front() == '/' || resourcePath.find("..") != std::string::npos) {
        Log::Error("behaviour tree: \"{}\" is not a resource path inside the assets", resourcePath);
        return nullptr;
    }
    const std::string file = AssetRoot() + "/" + resourcePath + ".json";
    std::ifstream in(file);
    if (!in) {
        Log::Error("{}: cannot read the tree file", file);
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto asset = FromText(text.str(), file);
    if (!asset) return nullptr;
    std::const_pointer_cast<TreeAsset>(asset)->resourcePath = resourcePath;
    std::lock_guard lock(cacheMutex);
    Cache()[resourcePath] = asset;
    return asset;
}

std::shared_ptr<const TreeAsset> TreeAsset::FromText(const std::string& text, const std::string& fileName) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        Log::Error("{}: not valid JSON: {}", fileName, e.what());
        return nullptr;
    }
    auto asset = std::make_shared<TreeAsset>();
    asset->fileName_ = fileName;
    try {
        if (!j.is_object()) Fail("(top)", "an object with \"root\"");
        for (const auto& [key, value] : j.items())
            if (key != "variables" && key != "root") Fail(key, "\"variables\" or \"root\" only");
        if (j.contains("variables")) {
            const json& vars = j["variables"];
            if (!vars.is_object()) Fail("variables", "an object of name: { \"type\", \"value\" }");
            for (const auto& [name, decl] : vars.items()) {
                const std::string at = "variables." + name;
                if (!decl.is_object() || !decl.contains("type") || !decl["type"].is_string())
                    Fail(at + ".type", "bool, int, float, string, Vector3, object or transform");
                const VariableType type = VariableTypeFromName(decl["type"].get<std::string>());
                if (type == VariableType::None)
                    Fail(at + ".type", "bool, int, float, string, Vector3, object or transform");
                asset->variables_.emplace_back(
                    name, decl.contains("value") ? ReadVariableValue(type, decl["value"], at + ".value")
                                                 : DefaultValue(type));
            }
        }
        if (!j.contains("root")) Fail("root", "the root task node");
        asset->root_ = std::make_shared<const Node>(ReadNode(j["root"], "root"));
    } catch (const TreeFileError& e) {
        Log::Error("{}: {}: expected {}", fileName, e.where, e.expected);
        return nullptr;
    }
    return asset;
}

namespace {
std::unique_ptr<Task> Build(const TreeAsset::Node& node, std::vector<TreeAsset::ObjectBinding>& bindings) {
    std::unique_ptr<Task> task = node.type->make();
    for (const FieldSetting& s : node.settings) Apply(*task, s, bindings);
    return task;
}
}  // namespace

std::unique_ptr<Task> TreeAsset::Instantiate(std::vector<ObjectBinding>& bindings) const {
    struct Builder {
        std::vector<ObjectBinding>& bindings;
        std::unique_ptr<Task> operator()(const Node& node, Task* parent) {
            std::unique_ptr<Task> task = Build(node, bindings);
            task->type_ = node.type;
            task->label_ = node.label;
            task->parent_ = parent;
            for (const Node& child : node.children) task->children_.push_back((*this)(child, task.get()));
            return task;
        }
    };
    return Builder{bindings}(*root_, nullptr);
}

}  // namespace platform
