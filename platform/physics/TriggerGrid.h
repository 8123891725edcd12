#pragma once
// TriggerGrid: the physics module's own broadphase for trigger volumes and overlap queries.
// Every collider's world bounds are hashed into columns over the ground, rebuilt each step.
// Solid colliders and trigger volumes hash apart by layer, and volumes apart from solids, so a
// sensing volume that looks for one layer never walks through the hands, or the sensing volumes,
// of a crowd it cannot sense.
//
// The grid knows nothing of Bullet or of components: it holds packed proxies (bounds, filter
// bits, serial, owner) and answers which of them may meet. Exact shape tests and ignore pairs are
// the caller's.

#include "platform/core/Math.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace platform::physics_detail {

class TriggerGrid {
public:
    struct Proxy {
        Vector3 mn{0}, mx{0};        // world bounds
        std::uint32_t layerBit = 0;  // the collider's layer as a bit (0: no layer)
        std::uint32_t mask = 0;      // layers a volume senses
        std::uint32_t serial = 0;    // creation serial: orders pairs and reports each once
        bool trigger = false;
        bool moving = false;    // attached to a body or a controller
        bool ignores = false;   // in some ignore pair: only then is the ignore set asked
        bool probe = false;     // solid, on a body outside Bullet: meets pushables here
        bool pushable = false;  // solid, on a dynamic body in Bullet's world
        void* user = nullptr;   // the caller's record
        const void* owner =
            nullptr;  // the collider's object and its rigid body: parts of one owner never meet
        const void* body = nullptr;
    };

    /// Cells over this many columns make a proxy "large": it is tested by every query.
    static constexpr int kLargeCells = 64;

    /// Starts a new build with cells of `cellSize` units (clamped to at least 0.05).
    void Begin(float cellSize);
    void Add(const Proxy& p);
    /// Hashes what was added; the grid answers queries until the next Begin.
    void Finish();

    bool valid() const { return valid_; }
    float cellSize() const { return cellSize_; }
    std::size_t size() const { return proxies_.size(); }
    const Proxy& proxy(std::uint32_t i) const { return proxies_[i]; }

    /// Calls `f(index)` once for every proxy on a layer of `mask` whose cells meet the box
    /// [mn, mx]: solid colliders, then (when `triggers`) volumes. Bounds are not tested exactly.
    template <class F>
    void Query(const Vector3& mn, const Vector3& mx, std::uint32_t mask, bool triggers, F&& f);

    /// Calls `f(volume, other)` for every pair a trigger volume may report this step: their
    /// bounds meet, the volume senses the other's layer, something moves, they are not parts of
    /// one owner, and two volumes are reported once (by the lower serial). Volumes in proxy order.
    template <class F>
    void ForEachPair(F&& f);

    /// Calls `f(probe, other)` for every solid collider outside Bullet's world and every dynamic
    /// one in it whose bounds meet, whose layers collide both ways and that are not parts of one
    /// owner: the touches Bullet cannot see. Probes in proxy order.
    template <class F>
    void ForEachProbePair(F&& f);

private:
    struct Cells {
        int mn[3], mx[3];
        bool large;
    };
    struct Bucket {
        std::vector<std::uint32_t> start;
        std::vector<std::uint32_t> items;
        std::vector<std::uint32_t> bits;   // each item's layer bit, beside it: a query sorts out
                                           // layers it cannot meet without touching the proxy
        std::vector<std::uint32_t> large;  // too big for cells: tested by every query
        std::uint32_t mask = 0;
        std::uint32_t layerBits = 0;  // layers of what it holds
    };
    void Fill(Bucket& g, const std::vector<std::uint32_t>& members);
    void CellRange(const Vector3& mn, const Vector3& mx, int lo[3], int hi[3]) const;
    template <class F>
    void QueryBucket(const Bucket& g, std::uint32_t stamp, const int lo[3], const int hi[3],
                     std::uint32_t mask, F& f);

    std::vector<Proxy> proxies_;
    std::vector<Cells> cells_;
    std::vector<std::uint32_t> stamps_;
    Bucket solid_[32];
    std::uint32_t solidLayers_ = 0;  // layers that have a solid bucket this step
    std::vector<std::uint32_t>
        members_[64];  // scratch: proxies of each solid layer, then of each volume layer
    Bucket triggers_[32];
    std::uint32_t triggerLayers_ = 0;  // layers that have a volume bucket this step
    // Solid colliders of dynamic bodies once more, apart: the few goods and fallen bodies that
    // the many parts outside Bullet look for.
    Bucket pushables_;
    std::vector<std::uint32_t> pushableMembers_;
    float cellSize_ = 2;
    float inverseCellSize_ = 0.5f;
    std::uint32_t stamp_ = 0;
    bool valid_ = false;
};

// ---- inline: the hot loops ----

inline std::uint32_t TriggerGridCellHash(int x, int y, int z) {
    return static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
           static_cast<std::uint32_t>(z) * 83492791u;
}

inline long long TriggerGridCellCount(const int mn[3], const int mx[3]) {
    return static_cast<long long>(mx[0] - mn[0] + 1) * (mx[1] - mn[1] + 1) * (mx[2] - mn[2] + 1);
}

template <class F>
void TriggerGrid::QueryBucket(const Bucket& g, std::uint32_t stamp, const int lo[3], const int hi[3],
                              std::uint32_t mask, F& f) {
    auto visit = [&](std::uint32_t i) {
        if (stamps_[i] == stamp) return;
        stamps_[i] = stamp;
        f(i);
    };
    if (TriggerGridCellCount(lo, hi) > static_cast<long long>(g.items.size()) + kLargeCells) {
        for (std::size_t k = 0; k < g.items.size(); ++k)
            if (g.bits[k] & mask) visit(g.items[k]);
    } else {
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z) {
                    const std::uint32_t h = TriggerGridCellHash(x, y, z) & g.mask;
                    for (std::uint32_t k = g.start[h]; k < g.start[h + 1]; ++k)
                        if (g.bits[k] & mask) visit(g.items[k]);
                }
    }
    for (std::uint32_t i : g.large)
        if (proxies_[i].layerBit & mask) visit(i);
}

template <class F>
void TriggerGrid::Query(const Vector3& mn, const Vector3& mx, std::uint32_t mask, bool triggers, F&& f) {
    if (!valid_) return;
    const std::uint32_t stamp = ++stamp_;
    int lo[3], hi[3];
    CellRange(mn, mx, lo, hi);
    for (std::uint32_t layers = mask & solidLayers_; layers; layers &= layers - 1)
        QueryBucket(solid_[std::countr_zero(layers)], stamp, lo, hi, mask, f);
    if (!triggers) return;
    for (std::uint32_t layers = mask & triggerLayers_; layers; layers &= layers - 1)
        QueryBucket(triggers_[std::countr_zero(layers)], stamp, lo, hi, mask, f);
}

template <class F>
void TriggerGrid::ForEachPair(F&& f) {
    for (std::uint32_t ti = 0; ti < proxies_.size(); ++ti) {
        const Proxy tp = proxies_[ti];
        if (!tp.trigger) continue;
        auto consider = [&](std::uint32_t ci) {
            const Proxy& cp = proxies_[ci];
            if (ci == ti) return;
            if (cp.trigger && cp.serial < tp.serial) return;  // that volume reports the pair itself
            // Nothing moves on either side: such pairs never change, and level geometry under a
            // volume is not news to the game.
            if (!tp.moving && !cp.moving) return;
            if (!(tp.mask & cp.layerBit)) return;
            if (!(tp.mn.x <= cp.mx.x && cp.mn.x <= tp.mx.x && tp.mn.z <= cp.mx.z && cp.mn.z <= tp.mx.z &&
                  tp.mn.y <= cp.mx.y && cp.mn.y <= tp.mx.y))
                return;
            if (tp.owner == cp.owner || (tp.body && tp.body == cp.body)) return;
            f(ti, ci);
        };
        Query(tp.mn, tp.mx, tp.mask, true, consider);
    }
}

template <class F>
void TriggerGrid::ForEachProbePair(F&& f) {
    for (std::uint32_t pi = 0; pi < proxies_.size(); ++pi) {
        const Proxy pp = proxies_[pi];
        if (!pp.probe) continue;
        auto consider = [&](std::uint32_t ci) {
            const Proxy& cp = proxies_[ci];
            if (!cp.pushable || !(cp.mask & pp.layerBit)) return;
            if (!(pp.mn.x <= cp.mx.x && cp.mn.x <= pp.mx.x && pp.mn.z <= cp.mx.z && cp.mn.z <= pp.mx.z &&
                  pp.mn.y <= cp.mx.y && cp.mn.y <= pp.mx.y))
                return;
            if (pp.owner == cp.owner || (pp.body && pp.body == cp.body)) return;
            f(pi, ci);
        };
        if (!(pp.mask & pushables_.layerBits)) continue;
        int lo[3], hi[3];
        CellRange(pp.mn, pp.mx, lo, hi);
        QueryBucket(pushables_, ++stamp_, lo, hi, pp.mask, consider);
    }
}

}  // namespace platform::physics_detail
