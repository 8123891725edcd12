/*
 * Reads one root object, with everything below it, into an object tree that can then be built any
 * number of times.
 */
#include "platform/data/detail/JsonTemplate.h"

#include "platform/core/World.h"

namespace platform::data {

std::shared_ptr<JsonTemplate> JsonTemplate::Read(const Json& file, Reader& reader) {
    auto root = file.find("root");
    if (root == file.end()) {
        reader.Fail("", "expected a \"root\" object for the template");
        return nullptr;
    }
    // Other keys are refused by name; the value of the type key is not looked at here.
    for (auto it = file.begin(); it != file.end(); ++it) {
        if (it.key() != "$type" && it.key() != "type" && it.key() != "root") {
            reader.Fail(Child("", it.key()), "expected only \"type\" and \"root\", got \"" + it.key() + "\"");
            return nullptr;
        }
    }
    auto t = std::make_shared<JsonTemplate>();
    // Templates are built into many worlds; their tags and layers are those of the project.
    if (!ObjectTree::ReadOne(*root, "/root", ProjectSettings::Global(), reader, t->tree_)) return nullptr;
    return t;
}

// ReadOne reads a single root, so the first built root is the whole template.
SceneObject* JsonTemplate::Build(World& world, Transform* parent) const {
    auto roots = tree_.Build(world, parent);
    return roots.empty() ? nullptr : roots.front();
}

// A parent is listed before its children, so entry 0 is the root.
std::string JsonTemplate::RootName() const {
    return tree_.objects.empty() ? std::string() : tree_.objects[0].name;
}

}  // namespace platform::data
