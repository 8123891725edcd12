#include "platform/physics/TriggerGrid.h"

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {

void TriggerGrid::Begin(float cellSize) {
    cellSize_ = std::max(0.05f, cellSize);
    inverseCellSize_ = 1.0f / cellSize_;
    proxies_.clear();
    cells_.clear();
    valid_ = false;
}

namespace {
// Bounds within ±1e6, a NaN taken as `whenNaN`; then floor without the library call.
int CellOf(float v, float whenNaN, float inverseCellSize) {
    const float c = v >= -1e6f ? (v <= 1e6f ? v : 1e6f) : (v < -1e6f ? -1e6f : whenNaN);
    const float x = c * inverseCellSize;
    const int i = static_cast<int>(x);
    return x < static_cast<float>(i) ? i - 1 : i;
}
}  // namespace

// Cells are columns over the ground: crowds stand on it, so hashing height as well would put
// nearly everything that stands on the floor into two cells (below and above y = 0) and make
// every query look through both. Height is sorted out by the bounds test.
void TriggerGrid::CellRange(const Vector3& mn, const Vector3& mx, int lo[3], int hi[3]) const {
    // Broken (NaN) bounds span everything, so the proxy counts as large and is still met.
    for (int i = 0; i < 3; i += 2) {
        lo[i] = CellOf(mn[i], -1e6f, inverseCellSize_);
        hi[i] = CellOf(mx[i], 1e6f, inverseCellSize_);
    }
    lo[1] = hi[1] = 0;
}

void TriggerGrid::Add(const Proxy& p) {
    Cells c;
    CellRange(p.mn, p.mx, c.mn, c.mx);
    c.large = TriggerGridCellCount(c.mn, c.mx) > kLargeCells;
    proxies_.push_back(p);
    cells_.push_back(c);
}

void TriggerGrid::Fill(Bucket& g, const std::vector<std::uint32_t>& members) {
    g.large.clear();
    g.layerBits = 0;
    std::size_t entries = 0;
    for (std::uint32_t i : members) {
        g.layerBits |= proxies_[i].layerBit;
        if (cells_[i].large) g.large.push_back(i);
        else entries += static_cast<std::size_t>(TriggerGridCellCount(cells_[i].mn, cells_[i].mx));
    }
    std::uint32_t buckets = 64;
    // About one bucket for every two entries: a crowd puts several parts in each cell, so buckets
    // still outnumber occupied cells, and the counts stay small enough to sit in the cache.
    while (buckets * 2 < entries) buckets <<= 1;
    g.mask = buckets - 1;
    g.start.assign(buckets + 1, 0);
    auto each = [&](const Cells& c, auto&& f) {
        for (int x = c.mn[0]; x <= c.mx[0]; ++x)
            for (int y = c.mn[1]; y <= c.mx[1]; ++y)
                for (int z = c.mn[2]; z <= c.mx[2]; ++z) f(TriggerGridCellHash(x, y, z) & g.mask);
    };
    for (std::uint32_t i : members)
        if (!cells_[i].large) each(cells_[i], [&](std::uint32_t h) { ++g.start[h + 1]; });
    for (std::uint32_t i = 0; i < buckets; ++i) g.start[i + 1] += g.start[i];
    g.items.assign(entries, 0);
    g.bits.assign(entries, 0);
    std::vector<std::uint32_t> fill(g.start.begin(), g.start.end() - 1);
    for (std::uint32_t i : members) {
        if (cells_[i].large) continue;
        const std::uint32_t bit = proxies_[i].layerBit;
        each(cells_[i], [&](std::uint32_t h) {
            g.bits[fill[h]] = bit;
            g.items[fill[h]++] = i;
        });
    }
}

void TriggerGrid::Finish() {
    stamps_.assign(proxies_.size(), 0);
    stamp_ = 0;
    for (auto& m : members_) m.clear();
    pushableMembers_.clear();
    bool probes = false;
    for (std::uint32_t i = 0; i < proxies_.size(); ++i) {
        const Proxy& p = proxies_[i];
        if (p.layerBit) members_[std::countr_zero(p.layerBit) + (p.trigger ? 32 : 0)].push_back(i);
        if (p.pushable && !p.trigger) pushableMembers_.push_back(i);
        probes = probes || p.probe;
    }
    if (!probes) pushableMembers_.clear();  // nothing looks for them
    solidLayers_ = triggerLayers_ = 0;
    for (int layer = 0; layer < 32; ++layer) {
        if (!members_[layer].empty()) {
            solidLayers_ |= 1u << layer;
            Fill(solid_[layer], members_[layer]);
        }
        if (!members_[layer + 32].empty()) {
            triggerLayers_ |= 1u << layer;
            Fill(triggers_[layer], members_[layer + 32]);
        }
    }
    Fill(pushables_, pushableMembers_);
    valid_ = true;
}

}  // namespace platform::physics_detail
