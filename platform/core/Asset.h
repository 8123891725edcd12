#pragma once
// Data assets: records authored as files and loaded once by resource path ("Data/FemaleConf2").
// Object templates are assets too: a tree of objects that Instantiate clones into a world.

#include <memory>
#include <string>

namespace platform {

class World;
class SceneObject;
class Transform;

class Asset {
public:
    virtual ~Asset() = default;
    /// The resource path it was loaded from ("Data/FemaleConf2"), empty for assets made in code.
    std::string resourcePath;
};

class ObjectTemplate : public Asset {
public:
    /// Builds a fresh copy of the template's object tree in `world` under `parent` (or as a root),
    /// with its creation moments run. nullptr when it could not be built (the reason is logged).
    virtual SceneObject* Build(World& world, Transform* parent) const = 0;
    /// The name the template's root object carries.
    virtual std::string RootName() const = 0;
};

}  // namespace platform
