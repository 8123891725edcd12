#pragma once
// Inside the data layer only: an object template read from a JSON file.

#include "platform/core/Asset.h"
#include "platform/data/detail/ObjectTree.h"

namespace platform::data {

class JsonTemplate : public ObjectTemplate {
public:
    /// Reads {"type": "ObjectTemplate", "root": {...}} ("$type" also); nullptr after failing the reader.
    static std::shared_ptr<JsonTemplate> Read(const Json& file, Reader& reader);

    SceneObject* Build(World& world, Transform* parent) const override;
    std::string RootName() const override;

private:
    ObjectTree tree_;
};

}  // namespace platform::data
