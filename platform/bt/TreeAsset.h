#pragma once
// A behaviour tree as authored in a JSON file under assets/trees/: the tree's variables with
// their starting values, and a hierarchy of task nodes with their settings.
//
//   { "variables": { "isAllHaveItem": { "type": "bool", "value": false } },
//     "root": { "type": "Selector", "reactive": true, "children": [
//         { "type": "Sequence", "children": [
//             { "type": "CompareSharedBool", "variable": { "variable": "isAllHaveItem" }, "compareTo": true
//             }, { "type": "MySeek", "targetTransform": { "variable": "EnemyCar" } } ] },
//         { "type": "Wait", "waitTime": 0.5 } ] } }
//
// A shared setting takes a constant or { "variable": "name" }; object and transform settings take
// the path of a scene object ("Level/Area"), found when the tree is set up.

#include "platform/bt/Task.h"
#include "platform/bt/Variable.h"
#include "platform/core/Asset.h"
#include "platform/data/Resources.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class TreeAsset : public Asset {
public:
    /// A scene object named by path in the tree file, found when the tree is set up.
    struct ObjectBinding {
        Task* task = nullptr;
        const FieldInfo* field = nullptr;
        std::string objectPath;
        /// Where the file names it, as a JSON pointer ("/root/children/0/areaCenter").
        std::string where;
    };

    /// The tree file of a resource path ("trees/rival" is assets/trees/rival.json) through
    /// Resources, loaded once and shared; nullptr when it cannot be read or is faulty (logged
    /// once: file, JSON pointer, what was expected).
    static std::shared_ptr<const TreeAsset> Load(const std::string& resourcePath);
    /// A tree from JSON text; `fileName` names it in messages. nullptr when faulty (logged).
    static std::shared_ptr<const TreeAsset> FromText(const std::string& text, const std::string& fileName);
    /// The reading step Resources::Load<TreeAsset> uses; nullptr after failing the reader.
    static std::shared_ptr<Asset> ReadJson(const data::Json& json, data::Reader& reader);

    /// A fresh copy of the task hierarchy; `bindings` receives the object settings to resolve.
    std::unique_ptr<Task> Instantiate(std::vector<ObjectBinding>& bindings) const;
    /// The tree's declared variables and their starting values.
    const std::vector<std::pair<std::string, VariableValue>>& variables() const { return variables_; }
    const std::string& fileName() const { return fileName_; }

    struct Node;
    ~TreeAsset() override;

private:
    std::string fileName_;
    std::vector<std::pair<std::string, VariableValue>> variables_;
    std::shared_ptr<const Node> root_;
};

}  // namespace platform
