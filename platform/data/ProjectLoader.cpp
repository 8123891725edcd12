/*
 * Turns the project's JSON settings text into a ProjectSettings. The loaders fetch the text,
 * ReadProjectSettings parses it and hands it to Read, which checks and stores one key after
 * another on a working copy. The first fault stops the reading and is logged with its JSON
 * pointer, and the caller's settings change only when the whole file was accepted. Keys the file
 * leaves out keep the values the caller passed in.
 */
#include "platform/data/ProjectLoader.h"

#include "platform/core/Jobs.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/detail/Reader.h"

#include <algorithm>

namespace platform {

namespace {

// Replaces `out` with the list, so an empty list clears it. On a bad entry `out` is left partly
// filled, which does no harm because Read works on a copy that is dropped on failure.
bool ReadNames(const data::Json& j, const std::string& ptr, data::Reader& reader,
               std::vector<std::string>& out) {
    if (!j.is_array()) return reader.Fail(ptr, "expected a list of texts, got " + data::Describe(j));
    out.clear();
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_string() || j[i].get_ref<const std::string&>().empty())
            return reader.Fail(data::Child(ptr, i), "expected a non-empty text, got " + data::Describe(j[i]));
        out.push_back(j[i].get<std::string>());
    }
    return true;
}

// Fills `s` in place and may leave it half changed when it returns false, so callers must pass a
// copy they can throw away.
bool Read(const data::Json& json, data::Reader& reader, ProjectSettings& s) {
    if (!json.is_object()) return reader.Fail("", "expected an object, got " + data::Describe(json));
    // Layers first: the collision pairs name them.
    if (auto layers = json.find("layers"); layers != json.end()) {
        if (!layers->is_object())
            return reader.Fail("/layers",
                               "expected an object of layer numbers, got " + data::Describe(*layers));
        // A "layers" object replaces the whole table: numbers it does not mention end up without a
        // name.
        s.layers.fill("");
        for (auto it = layers->begin(); it != layers->end(); ++it) {
            const std::string at = data::Child("/layers", it.key());
            int index = -1;
            try {
                std::size_t used = 0;
                index = std::stoi(it.key(), &used);
                // stoi stops at the first character that is no digit: "7x" gives 7 with used = 1
                // of 2 characters, so it is refused here instead of naming layer 7.
                if (used != it.key().size()) index = -1;
            } catch (const std::exception&) {
                // stoi throws for text without a number and for numbers beyond int; both become -1
                // and get the same message as an index out of range.
                index = -1;
            }
            if (index < 0 || index > 31)
                return reader.Fail(at, "expected a layer number 0..31, got \"" + it.key() + "\"");
            if (!it.value().is_string())
                return reader.Fail(at, "expected a layer name, got " + data::Describe(it.value()));
            s.layers[index] = it.value().get<std::string>();
        }
    }
    // The JSON library walks object keys in sorted order, not file order, so "ignoreCollisions"
    // comes before "layers" here; that is why the layers were read ahead of this loop.
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const std::string at = data::Child("", key);
        const data::Json& v = it.value();
        if (key == "layers") continue;
        if (key == "tags") {
            if (!ReadNames(v, at, reader, s.tags)) return false;
        } else if (key == "buildScenes") {
            if (!ReadNames(v, at, reader, s.buildScenes)) return false;
        } else if (key == "navigationMaxCells") {
            // Past 2^28 cells a build would take gigabytes before it could fail.
            constexpr std::int64_t kMost = std::int64_t(1) << 28;
            // The integer test comes first, so 4.0 is refused as well as text. A number past the
            // signed 64-bit range turns negative in the conversion and fails the lower bound.
            if (!v.is_number_integer() || v.get<std::int64_t>() < 1 || v.get<std::int64_t>() > kMost)
                return reader.Fail(at, "expected a whole number of cells from 1 to " + std::to_string(kMost) +
                                           ", got " + data::Describe(v));
            s.navigationMaxCells = v.get<std::int64_t>();
        } else if (key == "workerThreads") {
            if (!v.is_number_integer() || v.get<std::int64_t>() < 0 ||
                v.get<std::int64_t>() > Jobs::kMostThreads)
                return reader.Fail(at, "expected a whole number of threads from 0 to " +
                                           std::to_string(Jobs::kMostThreads) + ", got " + data::Describe(v));
            // The range check above comes before the narrowing to int, so a huge value is reported
            // rather than cut down to some small one.
            s.workerThreads = int(v.get<std::int64_t>());
        } else if (key == "menuModes") {
            if (!v.is_array())
                return reader.Fail(at, "expected a list of menu entries, got " + data::Describe(v));
            s.menuModes.clear();
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::string entry = data::Child(at, i);
                if (!v[i].is_object())
                    return reader.Fail(
                        entry, "expected an object with label, scene and color, got " + data::Describe(v[i]));
                MenuMode m;
                for (auto f = v[i].begin(); f != v[i].end(); ++f) {
                    const std::string field = data::Child(entry, f.key());
                    // Picks the member that the key fills; nullptr marks an unknown key, so a
                    // misspelt one is reported instead of ignored.
                    std::string* into = f.key() == "label"   ? &m.label
                                        : f.key() == "scene" ? &m.scene
                                        : f.key() == "color" ? &m.color
                                                             : nullptr;
                    if (!into)
                        return reader.Fail(field,
                                           "expected one of label, scene, color, got \"" + f.key() + "\"");
                    if (!f.value().is_string() || f.value().get<std::string>().empty())
                        return reader.Fail(field, "expected a text, got " + data::Describe(f.value()));
                    *into = f.value().get<std::string>();
                }
                // Empty texts were refused above, so an empty label or scene here means its key
                // was left out. The color may be missing.
                if (m.label.empty() || m.scene.empty())
                    return reader.Fail(entry, "expected a label and a scene");
                s.menuModes.push_back(std::move(m));
            }
        } else if (key == "ignoreCollisions") {
            if (!v.is_array())
                return reader.Fail(at, "expected a list of layer pairs, got " + data::Describe(v));
            // Starts again from every layer colliding with every other, so the listed pairs are
            // the only exceptions and pairs from earlier settings are not carried over.
            s.collisionMask.fill(0xFFFFFFFFu);
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::string pair = data::Child(at, i);
                if (!v[i].is_array() || v[i].size() != 2)
                    return reader.Fail(pair, "expected a pair of layer names, got " + data::Describe(v[i]));
                int layer[2];
                for (std::size_t k = 0; k < 2; ++k) {
                    const data::Json& name = v[i][k];
                    // Anything but a text counts as an unknown layer, so both cases share the
                    // message below, with a pointer such as /ignoreCollisions/2/1 for the second
                    // name of the third pair.
                    layer[k] = name.is_string() ? s.NameToLayer(name.get<std::string>()) : -1;
                    if (layer[k] < 0)
                        return reader.Fail(data::Child(pair, k),
                                           "expected a layer name, got " + data::Describe(name));
                }
                s.SetLayersCollide(layer[0], layer[1], false);
            }
        } else {
            return reader.Fail(at,
                               "expected one of tags, layers, ignoreCollisions, buildScenes, "
                               "navigationMaxCells, workerThreads, "
                               "menuModes, "
                               "got \"" +
                                   key + "\"");
        }
    }
    // Runs after all keys are read, so it sees the final buildScenes. It also covers menu entries
    // kept from the caller's settings: a file that sets only buildScenes fails if it drops a scene
    // they use.
    for (std::size_t i = 0; i < s.menuModes.size(); ++i)
        if (std::find(s.buildScenes.begin(), s.buildScenes.end(), s.menuModes[i].scene) ==
            s.buildScenes.end())
            return reader.Fail(data::Child(data::Child("/menuModes", i), "scene"),
                               "expected a scene of buildScenes, got \"" + s.menuModes[i].scene + "\"");
    return true;
}

}  // namespace

bool ReadProjectSettings(std::string_view text, const std::string& file, ProjectSettings& out) {
    data::Reader reader(file);
    data::Json json;
    // Starting from the caller's values is what lets a file set just some keys; `out` is assigned
    // only after Read succeeds.
    ProjectSettings s = out;
    if (data::ParseJson(text, json, reader) && Read(json, reader, s)) {
        out = s;
        return true;
    }
    Log::Error("{}", reader.Message());
    return false;
}

bool LoadProjectSettings(const std::string& file, ProjectSettings& out) {
    std::string text;
    if (!ReadTextFile(file, text)) {
        // Written by hand in the form of the reader's messages, with "/" for the root, since no
        // reader exists yet at this point.
        Log::Error("{}: /: expected a readable file", Resources::Shown(file));
        return false;
    }
    return ReadProjectSettings(text, Resources::Shown(file), out);
}

// Reads into default settings rather than the current global ones, so nothing from an earlier load
// lingers. On failure the global settings stay as they were.
bool LoadGlobalProjectSettings() {
    ProjectSettings s;
    if (!LoadProjectSettings(Resources::Root() + "/project.json", s)) return false;
    ProjectSettings::SetGlobal(s);
    return true;
}

}  // namespace platform
