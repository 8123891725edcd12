/*
 * Turns the JSON of a scene or template into a checked flat list of objects, then builds that list
 * into a world as often as asked. Reading takes three passes over one TreeReader: objects with
 * their names, ids and component types come first, then component fields and event bindings, then
 * a trial run of the field setters on scratch components. The order matters because a reference
 * may name an object further down the file. Objects and components are known by index throughout,
 * and Build relies on parents standing before their children.
 */
#include "platform/data/detail/ObjectTree.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/detail/Scratch.h"

#include <map>

namespace platform::data {

namespace {

// The root counts as depth 0, so a child at depth 64 is still read and one at depth 65 is refused.
// The limit bounds the recursion of ReadObject.
constexpr int kMaxDepth = 64;

/// Where a component's JSON sits, for the second reading step.
struct PendingComponent {
    // Indices are kept instead of pointers because the lists of objects and components still grow
    // while the file is being read.
    int object;
    int component;
    // Points into the caller's JSON, which must stay alive and unchanged until ReadComponents has
    // finished.
    const Json* json;
    std::string pointer;
};

// Holds what is needed only while one file is read. ReadObject must have run for the whole tree
// before ReadComponents, and CheckReferences runs the setters that ReadComponents made. One reader
// serves all roots of a file, so ids and paths reach across them.
class TreeReader {
public:
    TreeReader(const ProjectSettings& project, Reader& reader, ObjectTree& tree)
        : project_(project), reader_(reader), tree_(tree) {}

    bool ReadObject(const Json& j, const std::string& ptr, int parent, int depth);
    bool ReadComponents();
    bool CheckReferences();
    bool Resolve(const std::string& text, RefTarget& out, std::string& why) const;

private:
    // Converts a value and writes it at once, for settings such as name or position that hold no
    // reference. The setter gets targets that refuse to bind, so a reference could not slip
    // through here before the objects are known.
    template <class V>
    bool ReadPlain(const Json& j, const std::string& ptr, V& out) {
        Setter set;
        if (!CompileValue(ValueTypeOf<V>(), j, ptr, reader_, set)) return false;
        Failure f;
        struct None : Targets {
            bool Bind(const ValueType&, void*, const RefTarget&) const override { return false; }
        } none;
        return set(&out, none, f) || reader_.Fail(f);
    }
    bool AddId(const Json& j, const std::string& ptr, RefTarget target);

    const ProjectSettings& project_;
    Reader& reader_;
    ObjectTree& tree_;
    // In reading order: an object's own components come before those of its children.
    std::vector<PendingComponent> pending_;
    // Objects and components share this one set of ids; a target with component -1 means the
    // object itself.
    std::map<std::string, RefTarget> ids_;
    // Runs parallel to the tree's object list: entry i holds the indices of object i's direct
    // children in file order, which saves Resolve a search through all objects.
    std::vector<std::vector<int>> children_;
};

bool TreeReader::AddId(const Json& j, const std::string& ptr, RefTarget target) {
    if (!j.is_string() || j.get_ref<const std::string&>().empty())
        return reader_.Fail(ptr, "expected a non-empty text, got " + Describe(j));
    // The emplace leaves an existing entry alone and reports it, so a repeated id fails the file
    // instead of silently moving earlier references to another target.
    if (!ids_.emplace(j.get<std::string>(), target).second)
        return reader_.Fail(ptr, "expected an id not used before in this file, got " + Describe(j));
    return true;
}

// Appends the object before going down into its children, which gives each parent a lower index
// than its descendants. A root A with children B and C, where B has a child D, is stored as A, B,
// D, C.
bool TreeReader::ReadObject(const Json& j, const std::string& ptr, int parent, int depth) {
    if (depth > kMaxDepth) return reader_.Fail(ptr, "expected objects nested at most 64 deep");
    if (!j.is_object()) return reader_.Fail(ptr, "expected an object, got " + Describe(j));
    const int index = static_cast<int>(tree_.objects.size());
    tree_.objects.emplace_back();
    children_.emplace_back();
    if (parent >= 0) children_[parent].push_back(index);
    tree_.objects[index].parent = parent;
    const Json* components = nullptr;
    const Json* children = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        const std::string at = Child(ptr, key);
        ObjectEntry& o = tree_.objects[index];  // re-taken: children below grow the list
        if (key == "name") {
            if (!ReadPlain(v, at, o.name)) return false;
        } else if (key == "id") {
            if (!AddId(v, at, {index, -1})) return false;
        } else if (key == "tag") {
            if (!ReadPlain(v, at, o.tag)) return false;
            if (!project_.HasTag(o.tag))
                return reader_.Fail(at, "expected a tag of the project, got " + Describe(v));
        } else if (key == "layer") {
            // Stays -1 unless a name or a number supplies a layer, so other kinds of value end in
            // the same refusal. 31 is accepted; 32 and 3.0 are not, the latter because it is no
            // integer in JSON.
            int layer = -1;
            if (v.is_string()) layer = project_.NameToLayer(v.get<std::string>());
            if (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() < 32)
                layer = static_cast<int>(v.get<std::int64_t>());
            if (layer < 0)
                return reader_.Fail(
                    at, "expected a layer name of the project or a number 0..31, got " + Describe(v));
            o.layer = layer;
        } else if (key == "active") {
            if (!ReadPlain(v, at, o.active)) return false;
        } else if (key == "position") {
            if (!ReadPlain(v, at, o.position)) return false;
        } else if (key == "rotation") {
            if (!ReadPlain(v, at, o.rotation)) return false;
        } else if (key == "scale") {
            if (!ReadPlain(v, at, o.scale)) return false;
        } else if (key == "components") {
            if (!v.is_array()) return reader_.Fail(at, "expected a list, got " + Describe(v));
            // Only remembered here. Components and children are read after the key loop, so the
            // order in which the keys appear does not matter and the object list does not grow
            // while `o` is in use.
            components = &v;
        } else if (key == "children") {
            if (!v.is_array()) return reader_.Fail(at, "expected a list, got " + Describe(v));
            children = &v;
        } else {
            return reader_.Fail(at,
                                "expected one of name, id, tag, layer, active, position, rotation, scale, "
                                "components, children, got \"" +
                                    key + "\"");
        }
    }
    if (components) {
        const std::string at = Child(ptr, "components");
        for (std::size_t i = 0; i < components->size(); ++i) {
            const Json& c = (*components)[i];
            const std::string cptr = Child(at, i);
            if (!c.is_object()) return reader_.Fail(cptr, "expected an object, got " + Describe(c));
            // "$type" frees every plain key for fields (a component may have a field named "type");
            // the short form takes "type", "id" and "enabled" as the loader's own keys.
            const bool dollar = c.contains("$type");
            const std::string prefix = dollar ? "$" : "";
            auto type = c.find(prefix + "type");
            if (type == c.end()) return reader_.Fail(cptr, "expected a \"type\" naming the component type");
            const std::string tptr = Child(cptr, prefix + "type");
            if (!type->is_string())
                return reader_.Fail(tptr, "expected a component type, got " + Describe(*type));
            const TypeInfo* info = reflection::FindType(type->get<std::string>());
            if (!info) return reader_.Fail(tptr, "expected a component type, got " + Describe(*type));
            if (!info->add)
                return reader_.Fail(tptr,
                                    "expected a component type that data can add, got " + Describe(*type));
            ComponentEntry entry;
            entry.type = info;
            // The index the entry will have once it is pushed below; the id is registered with it
            // beforehand.
            const int ci = static_cast<int>(tree_.objects[index].components.size());
            if (auto id = c.find(prefix + "id");
                id != c.end() && !AddId(*id, Child(cptr, prefix + "id"), {index, ci}))
                return false;
            if (auto en = c.find(prefix + "enabled");
                en != c.end() && !ReadPlain(*en, Child(cptr, prefix + "enabled"), entry.enabled))
                return false;
            entry.ownKeys = dollar;
            tree_.objects[index].components.push_back(std::move(entry));
            // The fields wait for ReadComponents, since a reference in them may name an object
            // that has not been read yet.
            pending_.push_back({index, ci, &c, cptr});
        }
    }
    if (children) {
        const std::string at = Child(ptr, "children");
        for (std::size_t i = 0; i < children->size(); ++i)
            if (!ReadObject((*children)[i], Child(at, i), index, depth + 1)) return false;
    }
    return true;
}

// Finds the target of a reference, written either as "#id" or as a path of names. `why` is filled
// before the search, so it means something only when the result is false.
bool TreeReader::Resolve(const std::string& text, RefTarget& out, std::string& why) const {
    why = "expected an object or component of this file, got \"" + text + "\"";
    if (!text.empty() && text[0] == '#') {
        auto it = ids_.find(text.substr(1));
        if (it == ids_.end()) return false;
        out = it->second;
        return true;
    }
    // "Level/Car/Volume" from a root's name down, with an optional ":Type" for one component.
    std::string path = text;
    std::string componentType;
    // A colon counts as the type separator only when no slash follows it. "Level/Car:Volume" gives
    // the path "Level/Car" and the type "Volume", while in "A:B/C" the colon belongs to the name
    // "A:B". With nothing after the colon, the target is the object itself.
    const auto colon = path.rfind(':');
    if (colon != std::string::npos && path.find('/', colon) == std::string::npos) {
        componentType = path.substr(colon + 1);
        path.resize(colon);
    }
    int current = -1;
    std::size_t start = 0;
    // The end position is included so that the last segment is handled too. For "Level/Car" (size
    // 9) start goes 0, 6, 10 and the loop stops. A trailing slash, as in "Level/", asks for a
    // child with an empty name.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, slash - start);
        int next = -1;
        if (current < 0) {
            // Among roots of the same name the first in the file wins, and the same holds for
            // children below. The search does not go back to try a later namesake when the rest of
            // the path fails.
            for (std::size_t i = 0; i < tree_.objects.size() && next < 0; ++i)
                if (tree_.objects[i].parent < 0 && tree_.objects[i].name == segment)
                    next = static_cast<int>(i);
        } else {
            for (int c : children_[current])
                if (next < 0 && tree_.objects[c].name == segment) next = c;
        }
        if (next < 0) return false;
        current = next;
        start = slash + 1;
    }
    if (current < 0) return false;
    out = {current, -1};
    if (!componentType.empty()) {
        const auto& comps = tree_.objects[current].components;
        // Compares the exact type name, so the name of a base type does not match. Of several
        // components of that type the first is taken.
        for (std::size_t i = 0; i < comps.size() && out.component < 0; ++i)
            if (comps[i].type->name == componentType) out.component = static_cast<int>(i);
        if (out.component < 0) return false;
    }
    return true;
}

// Second pass: turns the remaining keys of each component into setters or bindings. By now the
// whole object list exists, so references resolve forwards as well as backwards.
bool TreeReader::ReadComponents() {
    reader_.resolveRef = [this](const std::string& text, RefTarget& out, std::string& why) {
        return Resolve(text, out, why);
    };
    for (const auto& p : pending_) {
        ComponentEntry& entry = tree_.objects[p.object].components[p.component];
        for (auto it = p.json->begin(); it != p.json->end(); ++it) {
            const std::string& key = it.key();
            const std::string prefix = entry.ownKeys ? "$" : "";
            if (key == prefix + "type" || key == prefix + "id" || key == prefix + "enabled") continue;
            const std::string at = Child(p.pointer, key);
            // The loader's own keys were skipped above, so a key that still starts with "$" is
            // refused in both forms. In a component written with plain "type", for example, "$id"
            // ends here.
            if (!key.empty() && key[0] == '$')
                return reader_.Fail(at, "expected " + prefix + "type, " + prefix + "id, " + prefix +
                                            "enabled or a field, got \"" + key + "\"");
            // Fields are looked up before events, so a field hides an event of the same name.
            const FieldInfo* field = entry.type->FindField(key);
            if (!field) {
                if (const EventInfo* event = entry.type->FindEvent(key)) {
                    if (!ReadBindings(*event, it.value(), at, tree_.objects, reader_, entry.bindings))
                        return false;
                    continue;
                }
                bool hasEvents = false;
                // Looks through the base types as well, and serves only to decide whether the
                // message mentions events.
                for (const TypeInfo* t = entry.type; t; t = t->Base())
                    hasEvents = hasEvents || !t->events.empty();
                return reader_.Fail(at, std::string("expected a field ") + (hasEvents ? "or an event " : "") +
                                            "of " + entry.type->name + ", got \"" + key + "\"");
            }
            Setter set;
            if (!CompileValue(*field->type, it.value(), at, reader_, set)) return false;
            // The setter keeps the converted value, so it can run once on a scratch component and
            // again for each build without the JSON.
            entry.fields.emplace_back(field, std::move(set));
        }
    }
    reader_.resolveRef = nullptr;
    // Has to wait until the bindings of all components are read, because a loop may pass through a
    // component that comes later in the file.
    return CheckBindingLoops(tree_.objects, reader_);
}

/// Stand-ins for the file's objects while it is checked: a reference fits a built object
/// exactly when it fits the never-created components of the same types.
class ProbeTargets : public Targets {
public:
    explicit ProbeTargets(const ObjectTree& tree) : tree_(tree) {}
    // Tries the named component first, then a bare object, then each component type on the target
    // object. A field that wants a component can thus be satisfied by a reference to the object
    // that carries it.
    bool Bind(const ValueType& type, void* dest, const RefTarget& t) const override {
        const auto& comps = tree_.objects[t.object].components;
        if (t.component >= 0 &&
            type.bind(dest, nullptr, const_cast<Component*>(Prototype(*comps[t.component].type))))
            return true;
        if (type.bind(dest, &EmptyProbe(), nullptr)) return true;
        for (const auto& c : comps)
            if (type.bind(dest, nullptr, const_cast<Component*>(Prototype(*c.type)))) return true;
        return false;
    }

private:
    const ObjectTree& tree_;
};

bool TreeReader::CheckReferences() {
    ProbeTargets probe(tree_);
    for (const auto& o : tree_.objects) {
        for (const auto& c : o.components) {
            if (c.fields.empty()) continue;
            Component* scratch = Scratch(*c.type);
            Failure f;
            bool ok = true;
            for (const auto& [field, set] : c.fields) {
                if (!set(field->address(scratch), probe, f)) {
                    ok = false;
                    // Leaves the loop instead of returning, so the scratch component is reset on
                    // failure too and carries no values into the next check of its type.
                    break;
                }
            }
            ResetScratch(*c.type);
            if (!ok) return reader_.Fail(f);
        }
    }
    return true;
}

// Binds references to the objects of one build. It keeps references to Build's local lists, so it
// must not outlive that call.
class BuiltTargets : public Targets {
public:
    BuiltTargets(const std::vector<SceneObject*>& objects,
                 const std::vector<std::vector<Component*>>& components)
        : objects_(objects), components_(components) {}
    bool Bind(const ValueType& type, void* dest, const RefTarget& t) const override {
        if (t.component >= 0) return type.bind(dest, nullptr, components_[t.object][t.component]);
        return type.bind(dest, objects_[t.object], nullptr);
    }

private:
    const std::vector<SceneObject*>& objects_;
    const std::vector<std::vector<Component*>>& components_;
};

}  // namespace

// An empty list is valid and gives an empty tree. After a failure `out` may hold the objects read
// so far, so it must be used only when the result is true.
bool ObjectTree::Read(const Json& roots, const std::string& pointer, const ProjectSettings& project,
                      Reader& reader, ObjectTree& out) {
    out.objects.clear();
    if (!roots.is_array()) return reader.Fail(pointer, "expected a list of objects, got " + Describe(roots));
    TreeReader r(project, reader, out);
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (!r.ReadObject(roots[i], Child(pointer, i), -1, 0)) return false;
    // The short circuit keeps CheckReferences from running on a tree whose setters are incomplete.
    return r.ReadComponents() && r.CheckReferences();
}

bool ObjectTree::ReadOne(const Json& root, const std::string& pointer, const ProjectSettings& project,
                         Reader& reader, ObjectTree& out) {
    out.objects.clear();
    TreeReader r(project, reader, out);
    return r.ReadObject(root, pointer, -1, 0) && r.ReadComponents() && r.CheckReferences();
}

std::vector<SceneObject*> ObjectTree::Build(World& world, Transform* parent) const {
    // Lives until the function returns, so the components' moments wait until fields, bindings and
    // flags are in place.
    World::CreationBatch batch(world);
    std::vector<SceneObject*> built(objects.size());
    std::vector<std::vector<Component*>> components(objects.size());
    std::vector<SceneObject*> roots;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ObjectEntry& entry = objects[i];
        // The parent's index is lower than i, so its entry in `built` is already filled. Only
        // roots go under the `parent` passed in.
        SceneObject& o =
            world.CreateObject(entry.name, entry.parent >= 0 ? &built[entry.parent]->transform() : parent);
        o.tag = entry.tag;
        o.layer = entry.layer;
        o.transform().SetLocalPosition(entry.position);
        o.transform().SetLocalRotation(entry.rotation);
        o.transform().SetLocalScale(entry.scale);
        built[i] = &o;
        if (entry.parent < 0) roots.push_back(&o);
    }
    // Adds components in entry order, so that components[i][k] is the one a target {i, k} means.
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (const auto& c : objects[i].components) components[i].push_back(built[i]->AddComponent(*c.type));
    // Fields are written once every object and component exists, so references can point
    // anywhere in the tree.
    BuiltTargets targets(built, components);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        for (std::size_t k = 0; k < objects[i].components.size(); ++k) {
            Component* c = components[i][k];
            for (const auto& [field, set] : objects[i].components[k].fields) {
                // A failure here is logged and the build goes on: that field is reported, while
                // the other fields and components are still set.
                Failure f;
                if (!set(field->address(c), targets, f))
                    Log::Error("{}: field '{}' could not be set: {}", c->DebugName(), field->name, f.what);
            }
            MakeBindings(*c, objects[i].components[k].bindings, components);
            // Comes after the component's own fields and bindings are written; true needs no call,
            // as only the departure from the default is applied.
            if (!objects[i].components[k].enabled) c->SetEnabled(false);
        }
    }
    // Sets only the object's own flag, once all components have been added and filled. Children of
    // an inactive object keep the flag their own entry gives.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (!objects[i].active) built[i]->SetActive(false);
    return roots;
}

}  // namespace platform::data
