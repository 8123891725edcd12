#pragma once
// Resources: data assets, object templates and pictures loaded once by resource path and
// shared. "Data/FemaleConf2" names assets/Data/FemaleConf2.json; "textures/skin0.png" a PNG;
// "templates/Follower" an object template. A path that would leave the assets folder is refused.

#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace platform {

class Resources {
public:
    /// The asset at `path`, loaded on first use and shared afterwards; nullptr (and one logged
    /// error naming the file, the JSON path and what was expected) when it cannot be loaded.
    static std::shared_ptr<Asset> Load(std::string_view path);
    /// The asset at `path` if it is a T; nullptr (logged) when missing, refused or of another type.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path);

    /// Forgets every loaded asset (holders keep theirs); the next Load reads the file again.
    static void Clear();
    /// Number of assets loaded and remembered.
    static std::size_t loadedCount();

    /// The assets folder: CROWD_ASSETS_DIR when this library is compiled with it, else
    /// $CROWDRACE_ASSETS, else ./assets.
    static const std::string& Root();
    /// Uses another assets folder from now on (and forgets what was loaded from the old one).
    static void SetRoot(std::string directory);

    /// The file a resource path names under the root ("Data/Default" -> ".../Data/Default.json"),
    /// with `extension` used when the path has none. Empty (and `why` set) when the path is
    /// refused or no such file exists.
    static std::string FileOf(std::string_view path, const std::string& extension, std::string& why);
    /// The cache key of a path ("Data//Default.json" -> "Data/Default"); empty when refused.
    static std::string Normalize(std::string_view path, std::string& why);
    /// How messages name a file under the root: "assets/Data/Default.json".
    static std::string Shown(const std::string& file);
};

/// Reads a whole file; false when it cannot be opened.
bool ReadTextFile(const std::string& file, std::string& out);

template <class T>
std::shared_ptr<T> Resources::Load(std::string_view path) {
    std::shared_ptr<Asset> a = Load(path);
    if (!a) return nullptr;
    auto t = std::dynamic_pointer_cast<T>(a);
    if (!t) {
        const Asset& got = *a;
        Log::Warning("{}: expected {}, got {}", std::string(path), ShortTypeName(typeid(T)), ShortTypeName(typeid(got)));
    }
    return t;
}

}  // namespace platform
