/*
 * Turns resource paths into shared assets, reading each file once and answering later requests
 * from memory. A load normalizes its path to a key, looks the key up among cached, refused and
 * currently read paths, finds the file under the root, and hands it to a caller's format, the
 * picture reader or the generic field-by-field JSON reader. The outcome is remembered either way:
 * an asset goes into the cache, a failure into the refused set. The root folder and these sets
 * live in one process-wide store, so changing the root also empties the cache and the refusals.
 */
#include "platform/data/Resources.h"

#include "platform/data/DataAsset.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Texture.h"
#include "platform/data/detail/JsonTemplate.h"
#include "platform/data/detail/Loading.h"
#include "platform/data/detail/Reader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace platform {

namespace {

// `cache`, `refused` and `reading` hold normalized keys, not file names, so "Data//Default.json"
// and "Data/Default" meet in one entry. A key is relative to `root` and means nothing under
// another one.
struct Store {
    std::string root = "assets";
    std::map<std::string, std::shared_ptr<Asset>> cache;
    // Files that were missing or refused: reported once, not once per user.
    std::set<std::string> refused;
    // Paths being read right now: an asset whose fields lead back to itself is refused, not
    // read forever.
    std::set<std::string> reading;
};

// Built on first call, so a load made while other globals are still being initialized finds it
// ready.
Store& TheStore() {
    static Store s;
    return s;
}

const char* const kLeaves = "the path leaves the assets folder";

// The dot has to come after the last slash: "textures/skin0.png" has an extension, while in
// "v1.2/Follower" the dot (at 2) precedes the slash (at 4) and belongs to the folder.
bool HasExtension(const std::string& key) {
    const auto slash = key.rfind('/');
    const auto dot = key.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Reads an asset whose own file names its type. Each failure leaves through one logged message and
// a null result; fields the file does not mention keep the values `make` gave them.
std::shared_ptr<Asset> ReadJsonAsset(const std::string& file, const std::string& shown) {
    data::Reader reader(shown);
    std::string text;
    if (!ReadTextFile(file, text)) {
        reader.Fail("", "expected a readable file");
        Log::Error("{}", reader.Message());
        return nullptr;
    }
    data::Json json;
    if (!data::ParseJson(text, json, reader)) {
        Log::Error("{}", reader.Message());
        return nullptr;
    }
    if (!json.is_object()) {
        reader.Fail("", "expected an object, got " + data::Describe(json));
        Log::Error("{}", reader.Message());
        return nullptr;
    }
    // "$type" leaves "type" free for a field of the asset; "type" alone names the asset's type.
    const std::string typeKey = json.contains("$type") ? "$type" : "type";
    auto type = json.find(typeKey);
    if (type == json.end() || !type->is_string()) {
        reader.Fail(data::Child("", typeKey),
                    "expected the name of the asset's type, got " +
                        (type == json.end() ? std::string("nothing") : data::Describe(*type)));
        Log::Error("{}", reader.Message());
        return nullptr;
    }
    const std::string& typeName = type->get_ref<const std::string&>();
    // Object templates are not registered asset types; they have their own reader, so this name is
    // taken before the type lookup.
    if (typeName == "ObjectTemplate") {
        auto t = data::JsonTemplate::Read(json, reader);
        if (!t) Log::Error("{}", reader.Message());
        return t;
    }
    const AssetTypeInfo* info = assets::FindType(typeName);
    if (!info) {
        reader.Fail(data::Child("", typeKey),
                    "expected a data-asset type or ObjectTemplate, got " + data::Describe(*type));
        Log::Error("{}", reader.Message());
        return nullptr;
    }
    // Values are checked into a fresh asset that is dropped if any of them is refused.
    std::shared_ptr<Asset> asset = info->make();
    // A data asset stands outside any scene, so there is no object to bind a reference to and each
    // request is turned down.
    struct None : data::Targets {
        bool Bind(const ValueType&, void*, const data::RefTarget&) const override { return false; }
    } none;
    for (auto it = json.begin(); it != json.end(); ++it) {
        // Only the key that named the type is skipped. With "$type" present, "type" goes through
        // the field lookup like any other key.
        if (it.key() == typeKey) continue;
        const std::string at = data::Child("", it.key());
        const FieldInfo* field = info->FindField(it.key());
        if (!field) {
            reader.Fail(at, "expected a field of " + info->name + ", got \"" + it.key() + "\"");
            break;
        }
        data::Setter set;
        // Two steps that can each refuse: compiling checks the JSON against the field's type, then
        // the setter writes into the new asset. The loop stops at the first refusal, which the
        // check after it turns into a null result.
        if (!data::CompileValue(*field->type, it.value(), at, reader, set)) break;
        data::Failure f;
        if (!set(field->address(asset.get()), none, f)) {
            reader.Fail(f);
            break;
        }
    }
    if (reader.failed()) {
        Log::Error("{}", reader.Message());
        return nullptr;
    }
    return asset;
}

/// Loads `path` (a typed file through `format` when given); `log` says whether a missing or
/// refused path is logged here or left to the caller.
std::shared_ptr<Asset> LoadAsset(std::string_view path, std::string& why, bool log,
                                 data::JsonFormat format = nullptr) {
    Store& s = TheStore();
    const std::string key = Resources::Normalize(path, why);
    // A path that gives no key cannot be remembered as refused, so it is reported on each call
    // that asks for logging.
    if (key.empty()) {
        if (log) Log::Error("resource \"{}\": {}", std::string(path), why);
        return nullptr;
    }
    // The cache is keyed by path alone: once an asset is in, it is returned whatever `format` this
    // call brings. The typed Load checks the type afterwards.
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
    if (s.refused.count(key)) {
        why = "the file was refused";
        return nullptr;
    }
    // Reached when reading an asset asks for the same asset again further down. The key is not
    // marked refused here; the outer load, still running, decides that when it finishes.
    if (s.reading.count(key)) {
        why = "it refers back to itself";
        return nullptr;
    }
    const std::string file = Resources::FileOf(key, ".json", why);
    if (file.empty()) {
        if (log)
            Log::Error("{}: {}", Resources::Shown(s.root + "/" + (HasExtension(key) ? key : key + ".json")),
                       why);
        s.refused.insert(key);
        return nullptr;
    }
    std::shared_ptr<Asset> asset;
    const std::string shown = Resources::Shown(file);
    if (format) {
        std::string text;
        if (!ReadTextFile(file, text)) {
            Log::Error("{}: /: expected a readable file", shown);
        } else {
            // The key stays in `reading` just while the file is parsed, since that is when nested
            // loads can arrive.
            s.reading.insert(key);
            asset = data::ReadJsonText(text, shown, format);
            s.reading.erase(key);
        }
        if (!asset) s.refused.insert(key);
    } else if (fs::path(file).extension() == ".png") {
        asset = Texture::FromFile(file, why);
        if (!asset) Log::Error("{}: {}", shown, why);
        if (!asset) s.refused.insert(key);
    } else {
        s.reading.insert(key);
        asset = ReadJsonAsset(file, shown);
        s.reading.erase(key);
        // Said once: every template or scene that uses the asset after this hears it was refused.
        if (!asset) s.refused.insert(key);
    }
    if (!asset) {
        why = "the file was refused";
        return nullptr;
    }
    // The asset carries its normalized key, not the spelling the caller used, and has it before
    // anyone else can get it from the cache.
    asset->resourcePath = key;
    s.cache[key] = asset;
    return asset;
}

}  // namespace

namespace data {
// Passes `log` as false: a bad or missing path comes back in `why` for the referring file's own
// message. Errors inside a file that does exist are still logged.
std::shared_ptr<Asset> LoadReferenced(const std::string& path, std::string& why) {
    return LoadAsset(path, why, false);
}
}  // namespace data

// `out` is written only on success. The regular-file test keeps out folders, which some platforms
// let a stream open, and binary mode keeps the bytes as they are on disk. An empty file succeeds
// with an empty text.
bool ReadTextFile(const std::string& file, std::string& out) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

std::shared_ptr<Asset> data::ReadJsonText(std::string_view text, const std::string& file, JsonFormat format) {
    Reader reader(file);
    std::shared_ptr<Asset> asset;
    try {
        Json json;
        if (ParseJson(text, json, reader)) asset = format(json, reader);
    } catch (const std::exception& e) {
        // A conversion the format did not foresee: the file is refused, the game goes on.
        reader.Fail("", std::string("expected a readable asset, got an error (") + e.what() + ")");
    }
    // Both signals count: an asset returned after the reader failed is dropped, and a null without
    // a reported reason gets a general one, so a refusal is logged in either case.
    if (reader.failed() || !asset) {
        if (!reader.failed()) reader.Fail("", "expected an asset");
        Log::Error("{}", reader.Message());
        return nullptr;
    }
    return asset;
}

std::shared_ptr<Asset> Resources::Load(std::string_view path) {
    std::string why;
    return LoadAsset(path, why, true);
}

std::shared_ptr<Asset> Resources::Load(std::string_view path, data::JsonFormat format) {
    std::string why;
    return LoadAsset(path, why, true, format);
}

// `reading` is left alone because it belongs to loads still in progress, which remove their own
// keys.
void Resources::Clear() {
    TheStore().cache.clear();
    TheStore().refused.clear();
}

// Hands the old asset to the caller so that a failed reload can give it back through Restore.
std::shared_ptr<Asset> Resources::Evict(std::string_view path) {
    std::string why;
    const std::string key = Normalize(path, why);
    if (key.empty()) return nullptr;
    Store& s = TheStore();
    s.refused.erase(key);
    const auto it = s.cache.find(key);
    if (it == s.cache.end()) return nullptr;
    std::shared_ptr<Asset> old = std::move(it->second);
    s.cache.erase(it);
    return old;
}

// A null `asset` empties the entry instead of caching null. The refusal is dropped in both cases,
// so after a null the next Load tries the file again.
void Resources::Restore(std::string_view path, std::shared_ptr<Asset> asset) {
    std::string why;
    const std::string key = Normalize(path, why);
    if (key.empty()) return;
    Store& s = TheStore();
    s.refused.erase(key);
    if (asset) s.cache[key] = std::move(asset);
    else s.cache.erase(key);
}

std::size_t Resources::loadedCount() { return TheStore().cache.size(); }

const std::string& Resources::Root() { return TheStore().root; }

void Resources::SetRoot(std::string directory) {
    TheStore().root = std::move(directory);
    Clear();
}

// Backslashes become slashes first, so the checks below see one separator. "Data//Default.json"
// splits into "Data", "" and "Default.json"; the empty segment is skipped and the ending cut,
// giving "Data/Default".
std::string Resources::Normalize(std::string_view path, std::string& why) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.empty()) {
        why = "expected a resource path, got an empty text";
        return {};
    }
    // Refuses absolute paths, drive prefixes such as "C:", and embedded zero characters, at which
    // a system call would end the name early.
    if (p[0] == '/' || (p.size() > 1 && p[1] == ':') || p.find('\0') != std::string::npos) {
        why = kLeaves;
        return {};
    }
    std::string key;
    std::size_t start = 0;
    while (start <= p.size()) {
        const std::size_t slash = std::min(p.find('/', start), p.size());
        const std::string segment = p.substr(start, slash - start);
        start = slash + 1;
        if (segment.empty() || segment == ".") continue;
        // Refused even where it would stay inside: "Data/../trees/rival" is not folded to
        // "trees/rival".
        if (segment == "..") {
            why = kLeaves;
            return {};
        }
        if (!key.empty()) key += '/';
        key += segment;
    }
    // Only ".json" is cut, so "textures/skin0.png" keeps its ending and FileOf looks for exactly
    // that name. The size test leaves a bare ".json" as it is.
    if (key.size() > 5 && key.compare(key.size() - 5, 5, ".json") == 0) key.resize(key.size() - 5);
    if (key.empty()) why = "expected a resource path, got \"" + std::string(path) + "\"";
    return key;
}

std::string Resources::FileOf(std::string_view path, const std::string& extension, std::string& why) {
    const std::string key = Normalize(path, why);
    if (key.empty()) return {};
    const fs::path root(Root());
    const fs::path file = root / (HasExtension(key) ? key : key + extension);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        why = "no such file";
        return {};
    }
    // A link inside the folder may still point out of it.
    const fs::path realRoot = fs::canonical(root, ec);
    const fs::path realFile = fs::canonical(file, ec);
    if (ec) {
        why = "no such file";
        return {};
    }
    // Compared after links are resolved: a target outside the root gives a relative path that
    // starts with "..", and one with no relative path at all comes out empty.
    const fs::path rel = realFile.lexically_relative(realRoot);
    if (rel.empty() || *rel.begin() == "..") {
        why = kLeaves;
        return {};
    }
    return file.string();
}

// Keeps just the root's last folder name: with root "/opt/game/assets",
// "/opt/game/assets/Data/Default.json" is shown as "assets/Data/Default.json". A file not under
// the root is returned unchanged.
std::string Resources::Shown(const std::string& file) {
    fs::path root = fs::path(Root()).lexically_normal();
    // A root written with a trailing slash has an empty last part; its parent is the same folder
    // without the slash.
    if (root.filename().empty()) root = root.parent_path();
    const fs::path rel = fs::path(file).lexically_normal().lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return file;
    return (root.filename() / rel).generic_string();
}

}  // namespace platform
