/*
 * Keeps a pile of wood filled and turns trigger contacts into calls on the arena. The spawner lays
 * its first fill in batches, then tops up on a timer; a piece counts as free while it is still the
 * spawner's child, so a carrier takes it off the count by reparenting it. The two trigger
 * components keep no state: they look up the carrier from the collider and then the arena, and do
 * nothing when either is missing.
 */
#include "controllers/ArenaPieces.h"

#include "controllers/BaseController.h"
#include "controllers/DeckArena.h"
#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/Missing.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>

using namespace platform;

PLATFORM_COMPONENT(Tovrin::WoodSpawner) {
    type.Field("wood", &Tovrin::WoodSpawner::wood);
    type.Field("count", &Tovrin::WoodSpawner::count);
    type.Field("interval", &Tovrin::WoodSpawner::interval);
    type.Field("x_len", &Tovrin::WoodSpawner::x_len);
    type.Field("z_len", &Tovrin::WoodSpawner::z_len);
    type.Field("keepOut", &Tovrin::WoodSpawner::keepOut);
}
PLATFORM_COMPONENT(Tovrin::DeliveryZone) {}
PLATFORM_COMPONENT(Tovrin::OceanPool) {}

namespace Tovrin {

namespace {
// The touching collider may sit on a child of the carrier, so the search goes up through the
// parents; null means something else touched.
BaseController* CarrierOf(Collider& c) { return c.sceneObject().GetComponentInParent<BaseController>(); }
}  // namespace

int WoodSpawner::FreeCount() const {
    int n = 0;
    for (const auto& p : pieces)
        if (p && p->transform().parent() == &transform()) ++n;
    return n;
}

bool WoodSpawner::SpawnOne() {
    if (!Present(*this, wood, "wood")) return false;
    const Vector3 centre = transform().position();
    // The number of tries is bounded so that a rectangle covered by keep-out shapes ends in false
    // instead of an endless loop.
    for (int attempt = 0; attempt < 30; ++attempt) {
        const Vector3 at(centre.x + world().random.Range(-x_len, x_len), centre.y + 0.3f,
                         centre.z + world().random.Range(-z_len, z_len));
        bool blocked = false;
        for (const auto& k : keepOut) {
            if (!k) continue;
            const ColliderShape s = k->worldShape();
            // The test uses the shape's bounding box widened by 0.6 on x and z and ignores height:
            // a box from 2 to 4 on x blocks from 1.4 to 4.6.
            blocked = blocked || (at.x > s.boundsMin.x - 0.6f && at.x < s.boundsMax.x + 0.6f &&
                                  at.z > s.boundsMin.z - 0.6f && at.z < s.boundsMax.z + 0.6f);
        }
        if (blocked) continue;
        const Quaternion turn = math::Euler(0, world().random.Range(0.0f, 180.0f), 0);
        SceneObject* piece = world().Instantiate(*wood, at, turn, &transform());
        if (!piece) return false;
        // References to destroyed pieces are dropped here, or the list would grow with each piece
        // ever laid.
        std::erase_if(pieces, [](const Ref<SceneObject>& p) { return !p; });
        pieces.emplace_back(piece);
        return true;
    }
    return false;
}

void WoodSpawner::OnStart() {
    if (count > kMostPieces || count < 0) {
        Log::Warning("{}: count is {}, expected 0 to {}; the pile holds {}", DebugName(), count, kMostPieces,
                     std::clamp(count, 0, kMostPieces));
        count = std::clamp(count, 0, kMostPieces);
    }
    filling_ = count;
    Fill();
    nextSpawn = interval;
}

void WoodSpawner::Fill() {
    // A big pile is laid over a few frames, so its first frame does not stall the game.
    for (int i = 0; i < kPiecesPerFrame && filling_ > 0; ++i, --filling_) SpawnOne();
}

void WoodSpawner::OnFrame() {
    if (filling_ > 0) {
        Fill();
        // The spawn timer stands still during the first fill.
        return;
    }
    nextSpawn -= world().time.deltaTime;
    if (nextSpawn > 0) return;
    // The timer restarts even when the pile is full, so a piece taken just after this check may
    // wait a whole interval for its replacement.
    nextSpawn = interval;
    if (FreeCount() < count) SpawnOne();
}

void DeliveryZone::OnTriggerStay(Collider& other) {
    BaseController* carrier = CarrierOf(other);
    // Contact is reported again while the carrier stays inside, so Deliver can be called
    // repeatedly for as long as the deck list is not empty.
    if (!carrier || carrier->GetDeckCount() == 0) return;
    if (DeckArena* arena = DeckArena::Find(world())) arena->Deliver(*carrier, transform());
}

void OceanPool::OnTriggerBegin(Collider& other) {
    BaseController* carrier = CarrierOf(other);
    if (!carrier) return;
    if (DeckArena* arena = DeckArena::Find(world())) arena->Drown(*carrier);
}

}  // namespace Tovrin
