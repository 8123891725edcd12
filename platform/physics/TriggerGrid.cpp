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

// Cells are columns over the ground: crowds stand on it, so hashing height as well would put
// nearly everything that stands on the floor into two cells (below and above y = 0) and make
// every query look through both. Height is sorted out by the bounds test.
void TriggerGrid::CellRange(const Vector3& mn, const Vector3& mx, int lo[2], int hi[2]) const {
    // Broken (NaN) bounds span everything, so the proxy counts as large and is still met.
    lo[0] = CellOf(mn.x, -1e6f);
    hi[0] = CellOf(mx.x, 1e6f);
    lo[1] = CellOf(mn.z, -1e6f);
    hi[1] = CellOf(mx.z, 1e6f);
}

void TriggerGrid::Add(const Proxy& p) {
    Cells c;
    CellRange(p.mn, p.mx, c.mn, c.mx);
    c.large = TriggerGridCellCount(c.mn, c.mx) > kLargeCells;
    proxies_.push_back(p);
    cells_.push_back(c);
}

void TriggerGrid::Fill(Bucket& g) {
    g.built = true;
    g.large.clear();
    g.layerBits = 0;
    std::size_t entries = 0;
    for (std::uint32_t i : g.members) {
        g.layerBits |= proxies_[i].layerBit;
        if (cells_[i].large) g.large.push_back(i);
        else entries += static_cast<std::size_t>(TriggerGridCellCount(cells_[i].mn, cells_[i].mx));
    }
    // At least a slot for every entry: a crowd puts several parts in each cell, so slots
    // outnumber occupied cells and few cells share one.
    std::uint32_t slots = 64;
    while (slots < entries) slots <<= 1;
    g.mask = slots - 1;
    g.start.assign(slots + 1, 0);
    // A proxy's slots, each once: two of its cells that hash alike list it once, and the first
    // shared cell of a query still reports it once.
    auto slotsOf = [&](const Cells& c) {
        scratch_.clear();
        for (int x = c.mn[0]; x <= c.mx[0]; ++x)
            for (int z = c.mn[1]; z <= c.mx[1]; ++z) {
                const std::uint32_t h = TriggerGridCellHash(x, z) & g.mask;
                if (std::find(scratch_.begin(), scratch_.end(), h) == scratch_.end()) scratch_.push_back(h);
            }
    };
    for (std::uint32_t i : g.members) {
        const Cells& c = cells_[i];
        if (c.large) continue;
        if (c.mn[0] == c.mx[0] && c.mn[1] == c.mx[1]) {
            ++g.start[(TriggerGridCellHash(c.mn[0], c.mn[1]) & g.mask) + 1];
            continue;
        }
        slotsOf(c);
        for (std::uint32_t h : scratch_) ++g.start[h + 1];
    }
    for (std::uint32_t i = 0; i < slots; ++i) g.start[i + 1] += g.start[i];
    g.entries.resize(g.start[slots]);
    std::vector<std::uint32_t> fill(g.start.begin(), g.start.end() - 1);
    for (std::uint32_t i : g.members) {
        const Cells& c = cells_[i];
        if (c.large) continue;
        const Entry e = EntryOf(i);
        if (c.mn[0] == c.mx[0] && c.mn[1] == c.mx[1]) {
            g.entries[fill[TriggerGridCellHash(c.mn[0], c.mn[1]) & g.mask]++] = e;
            continue;
        }
        slotsOf(c);
        for (std::uint32_t h : scratch_) g.entries[fill[h]++] = e;
    }
}

void TriggerGrid::EnsureSolid(std::uint32_t layers) {
    for (layers &= solidLayers_; layers; layers &= layers - 1) {
        Bucket& g = solid_[std::countr_zero(layers)];
        if (!g.built) Fill(g);
    }
}

void TriggerGrid::Finish() {
    for (auto& g : solid_) g.members.clear(), g.built = false;
    for (auto& g : triggers_) g.members.clear(), g.built = false;
    pushables_.members.clear();
    pushables_.built = false;
    volumes_.clear();
    bool probes = false;
    std::uint32_t sensed = 0;  // layers some volume senses
    for (std::uint32_t i = 0; i < proxies_.size(); ++i) {
        const Proxy& p = proxies_[i];
        if (p.layerBit) (p.trigger ? triggers_ : solid_)[std::countr_zero(p.layerBit)].members.push_back(i);
        if (p.trigger) {
            volumes_.push_back(i);
            sensed |= p.mask;
        }
        if (p.pushable && !p.trigger) pushables_.members.push_back(i);
        probes = probes || p.probe;
    }
    solidLayers_ = triggerLayers_ = 0;
    for (int layer = 0; layer < 32; ++layer) {
        if (!solid_[layer].members.empty()) solidLayers_ |= 1u << layer;
        if (!triggers_[layer].members.empty()) {
            triggerLayers_ |= 1u << layer;
            Fill(triggers_[layer]);
        }
    }
    // Solid layers no volume senses (a crowd's hands) wait for a query that asks for them.
    EnsureSolid(sensed);
    if (probes) Fill(pushables_);  // else nothing looks for them
    valid_ = true;
}

}  // namespace platform::physics_detail
