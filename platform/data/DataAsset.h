#pragma once
// Data-asset types: records authored as JSON files under assets/ and loaded once by resource
// path. Each type declares its fields once, next to its class, with the same field reflection
// that components use, and registers under its class name (the file's "type"):
//
//   PLATFORM_ASSET(TextureSet) {
//       type.Field("texList", &TextureSet::texList);
//   }

#include "platform/core/Asset.h"
#include "platform/core/Reflection.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace platform {

/// What the data layer knows of a data-asset type.
struct AssetTypeInfo {
    std::string name;
    std::type_index type{typeid(void)};
    /// A new asset with the defaults of a newly created one.
    std::function<std::shared_ptr<Asset>()> make;
    std::vector<FieldInfo> fields;

    const FieldInfo* FindField(const std::string& fieldName) const;
};

namespace assets {

/// The registered data-asset type named `name` ("TextureSet"), or nullptr.
const AssetTypeInfo* FindType(const std::string& name);
/// Every registered data-asset type, by name.
std::vector<const AssetTypeInfo*> AllTypes();
void AddToRegistry(AssetTypeInfo& info);

}  // namespace assets

/// What a PLATFORM_ASSET block uses to declare fields.
template <class T>
class AssetTypeBuilder {
public:
    explicit AssetTypeBuilder(AssetTypeInfo& info) : info_(info) {}

    /// A field that asset files may set, named as in the files.
    template <class F, class C>
    AssetTypeBuilder& Field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.fields.push_back({std::move(name), &ValueTypeOf<F>(), [member](void* o) -> void* {
                                    return &(static_cast<T*>(static_cast<Asset*>(o))->*member);
                                }});
        return *this;
    }

private:
    AssetTypeInfo& info_;
};

template <class T>
bool RegisterAsset(void (*declare)(AssetTypeBuilder<T>&)) {
    static_assert(std::is_base_of_v<Asset, T> && std::is_default_constructible_v<T>,
                  "data assets derive from platform::Asset and have a default constructor");
    static AssetTypeInfo info;
    info.name = ShortTypeName(typeid(T));
    info.type = std::type_index(typeid(T));
    info.make = [] { return std::static_pointer_cast<Asset>(std::make_shared<T>()); };
    AssetTypeBuilder<T> builder(info);
    declare(builder);
    assets::AddToRegistry(info);
    return true;
}

}  // namespace platform

#define PLATFORM_ASSET_CAT_(a, b) a##b
#define PLATFORM_ASSET_CAT(a, b) PLATFORM_ASSET_CAT_(a, b)
#define PLATFORM_ASSET_IMPL(T, id)                                                                       \
    static void id(::platform::AssetTypeBuilder<T>& type);                                               \
    [[maybe_unused]] static const bool PLATFORM_ASSET_CAT(id, Done) = ::platform::RegisterAsset<T>(&id); \
    static void id([[maybe_unused]] ::platform::AssetTypeBuilder<T>& type)
/// Registers a data-asset type under its class name so asset files can name it in "type"; the
/// block that follows declares its fields through `type`.
#define PLATFORM_ASSET(T) PLATFORM_ASSET_IMPL(T, PLATFORM_ASSET_CAT(platformRegisterAsset, __COUNTER__))
