#pragma once
// TriggerGrid: the physics module's own broadphase for trigger volumes and overlap queries.
// Every collider's world bounds are hashed into columns over the ground, rebuilt each step.
// Solid colliders and trigger volumes hash apart by layer, and volumes apart from solids, so a
// sensing volume that looks for one layer never walks through the hands, or the sensing volumes,
// of a crowd it cannot sense; a layer that no volume senses is only hashed when a query asks for
// it.
//
// Each hash bucket lists its entries flat, with their bounds beside them, so a volume's pass over
// its cells reads one run of memory per cell and touches no proxy until the bounds meet. A proxy
// over several cells is listed in each of them and reported from one only: the first cell its
// cells and the query's have in common. Queries change nothing, so the volumes' pair passes may
// run side by side.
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
    /// [mn, mx] (and for every large one): solid colliders, then (when `triggers`) volumes.
    /// Bounds are not tested exactly.
    template <class F>
    void Query(const Vector3& mn, const Vector3& mx, std::uint32_t mask, bool triggers, F&& f);

    /// The trigger volumes, as proxy indices in proxy order.
    const std::vector<std::uint32_t>& volumes() const { return volumes_; }

    /// Calls `f(volume, other)` for every pair the trigger volume `volume` may report this step:
    /// their bounds meet, the volume senses the other's layer, something moves, they are not
    /// parts of one owner, and two volumes are reported once (by the lower serial). Reads the
    /// grid only, so volumes may be passed on several threads at once.
    template <class F>
    void PairsOf(std::uint32_t volume, F&& f) const;

    /// PairsOf every volume, in proxy order.
    template <class F>
    void ForEachPair(F&& f) const {
        for (std::uint32_t ti : volumes_) PairsOf(ti, f);
    }

    /// Calls `f(probe, other)` for every solid collider outside Bullet's world and every dynamic
    /// one in it whose bounds meet, whose layers collide both ways and that are not parts of one
    /// owner: the touches Bullet cannot see. Probes in proxy order.
    template <class F>
    void ForEachProbePair(F&& f) const;

private:
    struct Cells {
        int mn[2], mx[2];  // columns: x, then z
        bool large;
    };
    // A proxy as its cells list it: bounds first, so a pass rejects most entries on them alone.
    struct Entry {
        float mnx, mnz, mxx, mxz, mny, mxy;
        std::uint32_t index;  // the proxy
        // A volume's serial (which of two volumes reports their pair); a solid's layer bit.
        std::uint32_t key;
    };
    struct Bucket {
        std::vector<std::uint32_t> start;  // per hash slot, into entries
        std::vector<Entry> entries;
        std::vector<std::uint32_t> members;  // each proxy once, in proxy order
        std::vector<std::uint32_t> large;    // too big for cells: tested by every query
        std::uint32_t mask = 0;
        std::uint32_t layerBits = 0;  // layers of what it holds
        bool built = false;
    };
    void Fill(Bucket& g);
    Entry EntryOf(std::uint32_t i) const {
        const Proxy& p = proxies_[i];
        return {p.mn.x, p.mn.z, p.mx.x, p.mx.z, p.mn.y, p.mx.y, i, p.trigger ? p.serial : p.layerBit};
    }
    /// Solid buckets are hashed when something first asks for them.
    void EnsureSolid(std::uint32_t layers);
    void CellRange(const Vector3& mn, const Vector3& mx, int lo[2], int hi[2]) const;
    int CellOf(float v, float whenNaN) const;
    /// Every entry of `g` whose cells meet [lo, hi] (and every large one), once, that
    /// `meet(entry)` lets through: `f(entry)`.
    template <class Meet, class F>
    void QueryBucket(const Bucket& g, const int lo[2], const int hi[2], Meet&& meet, F&& f) const;

    std::vector<Proxy> proxies_;
    std::vector<Cells> cells_;
    std::vector<std::uint32_t> volumes_;
    Bucket solid_[32];
    std::uint32_t solidLayers_ = 0;  // layers that have solid colliders this step
    Bucket triggers_[32];
    std::uint32_t triggerLayers_ = 0;  // layers that have a volume bucket this step
    // Solid colliders of dynamic bodies once more, apart: the few goods and fallen bodies that
    // the many parts outside Bullet look for.
    Bucket pushables_;
    std::vector<std::uint32_t> scratch_;  // a proxy's hash slots while it is listed
    float cellSize_ = 2;
    float inverseCellSize_ = 0.5f;
    bool valid_ = false;
};

// ---- inline: the hot loops ----

inline std::uint32_t TriggerGridCellHash(int x, int z) {
    return static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 83492791u;
}

inline long long TriggerGridCellCount(const int mn[2], const int mx[2]) {
    return static_cast<long long>(mx[0] - mn[0] + 1) * (mx[1] - mn[1] + 1);
}

// Bounds within ±1e6, a NaN taken as `whenNaN`; then floor without the library call.
inline int TriggerGrid::CellOf(float v, float whenNaN) const {
    const float c = v >= -1e6f ? (v <= 1e6f ? v : 1e6f) : (v < -1e6f ? -1e6f : whenNaN);
    const float x = c * inverseCellSize_;
    const int i = static_cast<int>(x);
    return x < static_cast<float>(i) ? i - 1 : i;
}

template <class Meet, class F>
void TriggerGrid::QueryBucket(const Bucket& g, const int lo[2], const int hi[2], Meet&& meet, F&& f) const {
    if (TriggerGridCellCount(lo, hi) > static_cast<long long>(g.members.size()) + kLargeCells) {
        // More cells than proxies: every proxy once, straight from the list.
        for (std::uint32_t i : g.members) {
            if (cells_[i].large) continue;  // below, with the others
            if (const Entry e = EntryOf(i); meet(e)) f(e);
        }
    } else {
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int z = lo[1]; z <= hi[1]; ++z) {
                const std::uint32_t h = TriggerGridCellHash(x, z) & g.mask;
                const Entry* e = g.entries.data() + g.start[h];
                const Entry* end = g.entries.data() + g.start[h + 1];
                for (; e != end; ++e) {
                    if (!meet(*e)) continue;
                    // Listed in every one of its cells: reported from the first cell it shares
                    // with the query. A slot also holds other cells' entries; those share none.
                    const Cells& c = cells_[e->index];
                    const int fx = c.mn[0] > lo[0] ? c.mn[0] : lo[0];
                    const int fz = c.mn[1] > lo[1] ? c.mn[1] : lo[1];
                    if (fx != x || fz != z || c.mx[0] < x || c.mx[1] < z) continue;
                    f(*e);
                }
            }
    }
    for (std::uint32_t i : g.large)
        if (const Entry e = EntryOf(i); meet(e)) f(e);
}

template <class F>
void TriggerGrid::Query(const Vector3& mn, const Vector3& mx, std::uint32_t mask, bool triggers, F&& f) {
    if (!valid_) return;
    int lo[2], hi[2];
    CellRange(mn, mx, lo, hi);
    EnsureSolid(mask & solidLayers_);
    auto any = [](const Entry&) { return true; };
    auto visit = [&](const Entry& e) { f(e.index); };
    for (std::uint32_t layers = mask & solidLayers_; layers; layers &= layers - 1)
        QueryBucket(solid_[std::countr_zero(layers)], lo, hi, any, visit);
    if (!triggers) return;
    for (std::uint32_t layers = mask & triggerLayers_; layers; layers &= layers - 1)
        QueryBucket(triggers_[std::countr_zero(layers)], lo, hi, any, visit);
}

template <class F>
void TriggerGrid::PairsOf(std::uint32_t ti, F&& f) const {
    const Proxy& tp = proxies_[ti];
    const Cells& tc = cells_[ti];
    auto meet = [mnx = tp.mn.x, mnz = tp.mn.z, mxx = tp.mx.x, mxz = tp.mx.z, mny = tp.mn.y,
                 mxy = tp.mx.y](const Entry& e) {
        return mnx <= e.mxx && e.mnx <= mxx && mnz <= e.mxz && e.mnz <= mxz && mny <= e.mxy && e.mny <= mxy;
    };
    auto consider = [&](const Entry& e) {
        const Proxy& cp = proxies_[e.index];
        // Nothing moves on either side: such pairs never change, and level geometry under a
        // volume is not news to the game.
        if (!tp.moving && !cp.moving) return;
        if (tp.owner == cp.owner || (tp.body && tp.body == cp.body)) return;
        f(ti, e.index);
    };
    // The volume's layers were hashed when the grid was built.
    for (std::uint32_t layers = tp.mask & solidLayers_; layers; layers &= layers - 1)
        QueryBucket(solid_[std::countr_zero(layers)], tc.mn, tc.mx, meet, consider);
    // Of two volumes, the one with the lower serial reports their pair.
    auto meetVolume = [&](const Entry& e) { return e.key > tp.serial && meet(e); };
    for (std::uint32_t layers = tp.mask & triggerLayers_; layers; layers &= layers - 1)
        QueryBucket(triggers_[std::countr_zero(layers)], tc.mn, tc.mx, meetVolume, consider);
}

template <class F>
void TriggerGrid::ForEachProbePair(F&& f) const {
    if (!pushables_.built) return;
    for (std::uint32_t pi = 0; pi < proxies_.size(); ++pi) {
        const Proxy& pp = proxies_[pi];
        if (!pp.probe || !(pp.mask & pushables_.layerBits)) continue;
        auto meet = [mask = pp.mask, mn = pp.mn, mx = pp.mx](const Entry& e) {
            return (mask & e.key) && mn.x <= e.mxx && e.mnx <= mx.x && mn.z <= e.mxz && e.mnz <= mx.z &&
                   mn.y <= e.mxy && e.mny <= mx.y;
        };
        auto consider = [&](const Entry& e) {
            const Proxy& cp = proxies_[e.index];
            if (!(cp.mask & pp.layerBit)) return;
            if (pp.owner == cp.owner || (pp.body && pp.body == cp.body)) return;
            f(pi, e.index);
        };
        QueryBucket(pushables_, cells_[pi].mn, cells_[pi].mx, meet, consider);
    }
}

}  // namespace platform::physics_detail
