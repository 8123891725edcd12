/*
 * Keeps one pair of components per requested type in a private world: one holds the defaults, the
 * other is written into during a check. The pair is made on the first request and found again by
 * the type's address. A reset copies the reflected fields from the first to the second, so values
 * from one check do not reach the next.
 */
#include "platform/data/detail/Scratch.h"

#include "platform/core/World.h"

#include <map>

namespace platform::data {

namespace {

struct Stand {
    Component* prototype = nullptr;
    Component* scratch = nullptr;
};

struct ScratchWorld {
    // Deliberately never freed: freeing would run the stand-ins' destruction moments, and the
    // batch must stay open so that none of them is ever created.
    World* world = new World();
    World::CreationBatch* batch = new World::CreationBatch(*world);
    std::map<const TypeInfo*, Stand> stands;
    SceneObject* empty = &world->CreateObject("probe");
};

ScratchWorld& The() {
    static ScratchWorld* s = new ScratchWorld();
    return *s;
}

// A failed pair is not stored, so the next call tries again.
Stand* StandFor(const TypeInfo& type) {
    if (!type.add) return nullptr;
    auto& s = The();
    auto it = s.stands.find(&type);
    if (it != s.stands.end()) return &it->second;
    Stand stand;
    stand.prototype = s.world->CreateObject(type.name + " (defaults)").AddComponent(type);
    stand.scratch = s.world->CreateObject(type.name + " (check)").AddComponent(type);
    if (!stand.prototype || !stand.scratch) return nullptr;
    // Map nodes keep their address, so this pointer outlives later insertions.
    return &(s.stands[&type] = stand);
}

}  // namespace

const Component* Prototype(const TypeInfo& type) {
    Stand* s = StandFor(type);
    return s ? s->prototype : nullptr;
}

Component* Scratch(const TypeInfo& type) {
    Stand* s = StandFor(type);
    return s ? s->scratch : nullptr;
}

void ResetScratch(const TypeInfo& type) {
    Stand* s = StandFor(type);
    if (!s) return;
    for (const FieldInfo* f : type.AllFields())
        f->type->copy(f->address(static_cast<Component*>(s->scratch)),
                      f->address(static_cast<Component*>(s->prototype)));
}

SceneObject& EmptyProbe() { return *The().empty; }

}  // namespace platform::data
