#pragma once
// Copies of live objects: the game clones objects already in the world as it clones templates.

#include "platform/core/Asset.h"
#include "platform/core/Object.h"

namespace platform {

class SceneObject;
class Transform;
class World;

/// A copy of `source` and everything under it in the same world, under `parent` (nullptr: a
/// root), with the source's local placement, tags, layers, active flags and every reflected
/// field; references into the copied tree point into the copy, others stay as they were.
/// Components of types unknown to reflection are left out (logged).
SceneObject* Clone(SceneObject& source, Transform* parent = nullptr);

/// A live object used as an object template (world.Instantiate(LiveTemplate(object))).
class LiveTemplate : public ObjectTemplate {
public:
    explicit LiveTemplate(SceneObject& source);
    /// nullptr (logged) when the source is gone or lives in another world.
    SceneObject* Build(World& world, Transform* parent) const override;
    std::string RootName() const override;

private:
    Ref<SceneObject> source_;
    std::string name_;
};

}  // namespace platform
