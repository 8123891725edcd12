#pragma once
// Resources: every asset of the game loaded once by resource path from the one assets folder and
// shared: data assets ("Data/FemaleConf2" names assets/Data/FemaleConf2.json), object templates
// ("templates/Follower"), pictures ("textures/skin0.png"), behaviour trees ("trees/rival") and
// animator controllers ("anim/Stickman"). A path that would leave the assets folder is refused.
//
// A type whose files carry no "type" (trees, controllers) gives its own reading step:
//   static std::shared_ptr<Asset> ReadJson(const data::Json& json, data::Reader& reader);
// and Resources::Load<T> reads the file with it.

#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace platform {

namespace data {
using Json = nlohmann::json;
class Reader;
/// Reads a typed asset from its parsed file; nullptr after failing the reader.
using JsonFormat = std::shared_ptr<Asset> (*)(const Json& json, Reader& reader);
/// Reads JSON `text` with `format`; `file` names it in messages. nullptr when refused, with one
/// logged error naming the file, the JSON pointer and what was expected. Nothing it meets in the
/// text (syntax, numbers too large, a fault of the format) escapes as an exception.
std::shared_ptr<Asset> ReadJsonText(std::string_view text, const std::string& file, JsonFormat format);
}  // namespace data

template <class T>
concept HasJsonFormat = requires {
    T::ReadJson;
};

class Resources {
public:
    /// The asset at `path`, loaded on first use and shared afterwards; nullptr (and one logged
    /// error naming the file, the JSON path and what was expected) when it cannot be loaded.
    static std::shared_ptr<Asset> Load(std::string_view path);
    /// The asset at `path` if it is a T; nullptr (logged) when missing, refused or of another type.
    /// A T with its own reading step reads the file with it; a file it refused (or a missing one)
    /// is remembered, so a thousand users of it log it once.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path);
    /// The asset at `path`, its file read by `format` ("trees/rival.json" has no "type" of its own).
    static std::shared_ptr<Asset> Load(std::string_view path, data::JsonFormat format);

    /// Forgets every loaded asset (holders keep theirs); the next Load reads the file again.
    static void Clear();
    /// Forgets the asset at `path` (holders keep theirs; a refusal is forgotten too) and returns
    /// it, nullptr when none was loaded: the next Load reads the file again (live reload).
    static std::shared_ptr<Asset> Evict(std::string_view path);
    /// Puts `asset` back as the one at `path`: a reload that was refused keeps what was running.
    static void Restore(std::string_view path, std::shared_ptr<Asset> asset);
    /// Number of assets loaded and remembered.
    static std::size_t loadedCount();

    /// The assets folder: "assets" under the working folder unless set (the game sets it from
    /// where its executable is, its --assets option or $CROWDRACE_ASSETS).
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
    std::shared_ptr<Asset> a;
    if constexpr (HasJsonFormat<T>) {
        a = Load(path, &T::ReadJson);
    } else {
        a = Load(path);
    }
    if (!a) return nullptr;
    auto t = std::dynamic_pointer_cast<T>(a);
    if (!t) {
        const Asset& got = *a;
        Log::Warning("{}: expected {}, got {}", std::string(path), ShortTypeName(typeid(T)),
                     ShortTypeName(typeid(got)));
    }
    return t;
}

}  // namespace platform
