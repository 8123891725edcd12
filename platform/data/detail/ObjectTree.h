#pragma once
// Inside the data layer only: a checked tree of objects read from a scene or a template file,
// ready to be built into a world any number of times.

#include "platform/core/ProjectSettings.h"
#include "platform/data/detail/Bindings.h"
#include "platform/data/detail/Reader.h"

#include <string>
#include <vector>

namespace platform {
class World;
class SceneObject;
class Transform;
}  // namespace platform

namespace platform::data {

struct ComponentEntry {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    /// Written with "$type": the loader's keys are "$type", "$id" and "$enabled".
    bool ownKeys = false;
    std::vector<std::pair<const FieldInfo*, Setter>> fields;
    /// Its events bound to other components' methods, in file order.
    std::vector<BindingEntry> bindings;
};

struct ObjectEntry {
    std::string name = "Object";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1};
    /// Index of the parent in the tree's list; -1 for a root. Parents come before children.
    int parent = -1;
    std::vector<ComponentEntry> components;
};

class ObjectTree {
public:
    std::vector<ObjectEntry> objects;

    /// Reads the list of root objects `roots` found at `pointer`; tags and layers are checked
    /// against `project`. False after failing the reader (nothing is built either way).
    static bool Read(const Json& roots, const std::string& pointer, const ProjectSettings& project,
                     Reader& reader, ObjectTree& out);
    /// The same for a tree with a single root object (a template).
    static bool ReadOne(const Json& root, const std::string& pointer, const ProjectSettings& project,
                        Reader& reader, ObjectTree& out);

    /// Builds the tree into `world` inside one creation batch, its roots under `parent`; returns
    /// the roots in file order.
    std::vector<SceneObject*> Build(World& world, Transform* parent) const;
};

}  // namespace platform::data
