/*
 * Keeps the data-asset types in a map by name, which RegisterAsset fills and loaders search.
 */
#include "platform/data/DataAsset.h"

#include <map>

namespace platform {

namespace {
std::map<std::string, AssetTypeInfo*>& Registry() {
    // Built on first use, because PLATFORM_ASSET blocks register during static initialisation, in
    // no fixed order across files.
    static std::map<std::string, AssetTypeInfo*> r;
    return r;
}
}  // namespace

const FieldInfo* AssetTypeInfo::FindField(const std::string& fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

namespace assets {

const AssetTypeInfo* FindType(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

std::vector<const AssetTypeInfo*> AllTypes() {
    std::vector<const AssetTypeInfo*> out;
    for (auto& [name, info] : Registry()) out.push_back(info);
    return out;
}

// Stores only the address, so info must outlive the registry; a repeated name replaces the earlier
// entry.
void AddToRegistry(AssetTypeInfo& info) { Registry()[info.name] = &info; }

}  // namespace assets
}  // namespace platform
