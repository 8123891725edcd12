/*
 * Copies a live object tree within its world in passes that must keep their order. Clone lists the
 * source tree, then creates the objects and components while filling a CloneMap from each original
 * to its copy. Only then does it copy field values and event bindings, with Remap turning
 * references into the tree towards the copies. Inactive flags come last. LiveTemplate wraps Clone
 * as an object template that first checks its source still exists and lives in the requested
 * world.
 */
#include "platform/data/Clone.h"

#include "platform/core/World.h"
#include "platform/data/detail/Reader.h"

#include <unordered_map>

namespace platform {

namespace {

// Keys are originals, values their copies. A null component value means the original was in the
// tree but got no copy, which differs from having no entry: that is a target outside the tree.
struct CloneMap {
    std::unordered_map<const Object*, SceneObject*> objects;
    std::unordered_map<const Object*, Component*> components;
};

/// Points references that lead into the copied tree at the matching copy.
void Remap(const ValueType& type, void* value, const CloneMap& map) {
    switch (type.kind) {
        case ValueKind::Ref: {
            const Object* target = type.getRef(value);
            if (!target) return;
            // A target found in neither map lies outside the copied tree, so the value keeps the
            // reference it was copied with.
            if (auto it = map.components.find(target); it != map.components.end()) {
                if (it->second) {
                    type.bind(value, nullptr, it->second);
                } else {
                    type.clearRef(value);  // its component was left out of the copy
                }
            } else if (auto o = map.objects.find(target); o != map.objects.end()) {
                type.bind(value, o->second, nullptr);
            }
            return;
        }
        case ValueKind::List: {
            if (!data::HoldsRefs(*type.element)) return;
            const std::size_t n = type.size(value);
            for (std::size_t i = 0; i < n; ++i) Remap(*type.element, type.at(value, i), map);
            return;
        }
        case ValueKind::Struct:
            for (const auto& f : type.fields)
                if (data::HoldsRefs(*f.type)) Remap(*f.type, f.address(value), map);
            return;
        default: return;
    }
}

}  // namespace

SceneObject* Clone(SceneObject& source, Transform* parent) {
    World& world = source.world();
    // The source tree is listed first: the copy may be placed inside it.
    std::vector<SceneObject*> sources;
    std::vector<int> parents;
    // Each entry pairs an object with its parent's index in sources; -1 marks the root.
    std::vector<std::pair<SceneObject*, int>> stack{{&source, -1}};
    while (!stack.empty()) {
        auto [o, p] = stack.back();
        stack.pop_back();
        const int index = static_cast<int>(sources.size());
        sources.push_back(o);
        parents.push_back(p);
        const auto& kids = o->transform().children();
        // Pushed in reverse so they pop in order: children A, B go on as B, A, and A's whole
        // subtree is listed before B. Parents therefore precede their children, and
        // copies[parents[i]] below is already filled.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.emplace_back(&(*it)->sceneObject(), index);
    }

    // Lives until the function returns, so it spans creation, field copying and the enabled and
    // active flags.
    World::CreationBatch batch(world);
    CloneMap map;
    std::vector<SceneObject*> copies(sources.size());
    std::vector<std::vector<std::pair<Component*, Component*>>> pairs(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SceneObject& from = *sources[i];
        SceneObject& to =
            world.CreateObject(from.name, parents[i] >= 0 ? &copies[parents[i]]->transform() : parent);
        to.tag = from.tag;
        to.layer = from.layer;
        to.transform().SetLocalPosition(from.transform().localPosition());
        to.transform().SetLocalRotation(from.transform().localRotation());
        to.transform().SetLocalScale(from.transform().localScale());
        copies[i] = &to;
        map.objects[&from] = &to;
        for (Component* c : from.GetComponents<Component>()) {  // destroyed ones are not copied
            Component* copy = c->typeInfo().add ? to.AddComponent(c->typeInfo()) : nullptr;
            if (!copy) Log::Warning("{}: left out of the copy: its type is not registered", c->DebugName());
            // Recorded even when null, so that Remap clears references to it instead of leaving
            // them on the original.
            map.components[c] = copy;
            if (copy) pairs[i].emplace_back(c, copy);
        }
    }
    // Starts only once the map is complete, since a field of the first object may refer to a
    // component of the last.
    for (auto& list : pairs) {
        for (auto [from, to] : list) {
            for (const FieldInfo* f : from->typeInfo().AllFields()) {
                void* dest = f->address(to);
                // The plain copy still refers to the originals; Remap then corrects it in place,
                // so it has to run second.
                f->type->copy(dest, f->address(from));
                if (data::HoldsRefs(*f->type)) Remap(*f->type, dest, map);
            }
            // Bindings into the copied tree call the copy; those leading out of it stay.
            for (const TypeInfo* t = &from->typeInfo(); t; t = t->Base()) {
                for (const EventInfo& e : t->events) {
                    // Taken by value: changing the target below leaves the source's own binding
                    // alone.
                    for (EventBinding b : e.bindings(*from)) {
                        if (auto it = map.components.find(b.target.Get()); it != map.components.end()) {
                            if (!it->second) continue;  // its component was left out of the copy
                            b.target.Reset(it->second);
                        }
                        e.bind(*to, b);
                    }
                }
            }
            if (!from->enabled()) to->SetEnabled(false);
        }
    }
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (!sources[i]->activeSelf()) copies[i]->SetActive(false);
    return copies.front();
}

// The name is copied now, so error messages and RootName still work after the source is destroyed.
LiveTemplate::LiveTemplate(SceneObject& source) : source_(source), name_(source.name) {}

SceneObject* LiveTemplate::Build(World& world, Transform* parent) const {
    SceneObject* source = source_.Get();
    if (!source) {
        Log::Error("template '{}': its object was destroyed", name_);
        return nullptr;
    }
    // Clone creates in the source's own world, so the copy would otherwise land in a world the
    // caller did not ask for.
    if (&source->world() != &world) {
        Log::Error("template '{}': its object lives in another world", name_);
        return nullptr;
    }
    return Clone(*source, parent);
}

std::string LiveTemplate::RootName() const { return name_; }

}  // namespace platform
