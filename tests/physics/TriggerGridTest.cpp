// The trigger grid on its own: what a query visits and which pairs a step considers, each checked
// against a brute-force pass over the same proxies.

#include "platform/physics/TriggerGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>

using platform::Vector3;
using platform::physics_detail::TriggerGrid;

namespace {

// Touching faces count as meeting, because the comparisons include equality.
bool BoundsMeet(const TriggerGrid::Proxy& p, const Vector3& mn, const Vector3& mx) {
    return p.mn.x <= mx.x && mn.x <= p.mx.x && p.mn.y <= mx.y && mn.y <= p.mx.y && p.mn.z <= mx.z &&
           mn.z <= p.mx.z;
}

// A crowd-like scatter: small moving parts, a few static volumes, some long walls and floors
// (large for the grid), owners shared by a few parts, layers 0..5.
std::vector<TriggerGrid::Proxy> Scatter(unsigned seed, int count, float cell) {
    // A fixed seed makes the scatter repeat from run to run, so a failing proxy index can be
    // looked up again.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-30, 30), size(0.05f, 1.5f), unit(0, 1);
    std::vector<TriggerGrid::Proxy> out;
    // Only the addresses matter, as identities for owners and bodies. The array is static so that
    // they stay valid after the function returns.
    static int owners[64];
    for (int i = 0; i < count; ++i) {
        TriggerGrid::Proxy p;
        // Heights are squeezed to a tenth, giving a flat world 60 wide and about 6 high, where
        // many bounds meet.
        const Vector3 c(pos(rng), pos(rng) * 0.1f, pos(rng));
        Vector3 h(size(rng), size(rng), size(rng));
        // About one proxy in twenty becomes 24 cells wide along x and z.
        if (unit(rng) < 0.05f) h.x = h.z = cell * 12;  // wider than the grid's "large" limit
        p.mn = c - h;
        p.mx = c + h;
        p.layerBit = 1u << (rng() % 6);
        // Any subset of the six layers can come up, including 0, which senses nothing.
        p.mask = static_cast<std::uint32_t>(rng() % 64);
        // Serials rise with the index, so comparing serials here gives the same order as comparing
        // indices.
        p.serial = static_cast<std::uint32_t>(i + 1);
        p.trigger = unit(rng) < 0.4f;
        p.moving = unit(rng) < 0.7f;
        p.owner = &owners[rng() % 64];
        p.body = unit(rng) < 0.5f ? &owners[rng() % 64] : nullptr;
        // Only solid proxies get a role: about 40% probe, 40% pushable and the rest neither. No
        // proxy is both.
        if (!p.trigger) {
            const float kind = unit(rng);
            p.probe = kind < 0.4f;                     // a standing stickman's part, out of Bullet
            p.pushable = kind >= 0.4f && kind < 0.8f;  // a good in it
        }
        out.push_back(p);
    }
    return out;
}

// Proxies go in between Begin and Finish, and in list order, because the callbacks report the
// position at which a proxy was added.
TriggerGrid Built(const std::vector<TriggerGrid::Proxy>& proxies, float cell) {
    TriggerGrid g;
    g.Begin(cell);
    for (const auto& p : proxies) g.Add(p);
    g.Finish();
    return g;
}

}  // namespace

TEST(TriggerGrid, QueryVisitsEveryProxyWhoseBoundsMeetOnceAndOnlyOnItsLayers) {
    // The same kind of scatter is tried with fine, middling and coarse cells, since a proxy may
    // span many cells or share one with many others.
    for (float cell : {0.5f, 2.0f, 7.0f}) {
        const auto proxies = Scatter(7, 400, cell);
        TriggerGrid g = Built(proxies, cell);
        ASSERT_EQ(g.size(), proxies.size());
        std::mt19937 rng(3);
        // Query centres reach 35 while proxy centres stop at 30, so some queries lie partly or
        // wholly off the crowd.
        std::uniform_real_distribution<float> pos(-35, 35), size(0, 6);
        for (int q = 0; q < 200; ++q) {
            const Vector3 c(pos(rng), 0, pos(rng)), h(size(rng), size(rng), size(rng));
            const std::uint32_t mask = static_cast<std::uint32_t>(rng() % 64);
            const bool triggers = q % 2 == 0;
            std::map<std::uint32_t, int> seen;
            g.Query(c - h, c + h, mask, triggers, [&](std::uint32_t i) { ++seen[i]; });
            // A visited proxy need not meet the query box, so extra candidates are accepted here.
            // Layer, trigger choice and a single visit are strict.
            for (auto [i, n] : seen) {
                EXPECT_EQ(n, 1) << "proxy " << i << " visited twice";
                EXPECT_TRUE(proxies[i].layerBit & mask);
                EXPECT_TRUE(triggers || !proxies[i].trigger);
            }
            // The other direction: a proxy that passes the filters and meets the box must have
            // been visited.
            for (std::uint32_t i = 0; i < proxies.size(); ++i) {
                const auto& p = proxies[i];
                if (!(p.layerBit & mask) || (p.trigger && !triggers) || !BoundsMeet(p, c - h, c + h))
                    continue;
                EXPECT_TRUE(seen.count(i)) << "cell " << cell << ", query " << q << " missed proxy " << i;
            }
        }
    }
}

TEST(TriggerGrid, PairsAreExactlyTheVolumesCandidatesOfABruteForcePass) {
    const float cell = 1.5f;
    const auto proxies = Scatter(11, 500, cell);
    TriggerGrid g = Built(proxies, cell);
    // A multiset keeps repeats, so a pair reported twice would not equal the brute-force result.
    std::multiset<std::pair<std::uint32_t, std::uint32_t>> got;
    std::uint32_t lastVolume = 0;
    g.ForEachPair([&](std::uint32_t t, std::uint32_t o) {
        EXPECT_GE(t, lastVolume) << "volumes come in proxy order";
        lastVolume = t;
        got.insert({t, o});
    });
    std::multiset<std::pair<std::uint32_t, std::uint32_t>> want;
    for (std::uint32_t t = 0; t < proxies.size(); ++t) {
        const auto& tp = proxies[t];
        if (!tp.trigger) continue;
        for (std::uint32_t o = 0; o < proxies.size(); ++o) {
            const auto& op = proxies[o];
            // Two volumes form one pair, led by the lower serial: with serials 3 and 8 only (3, 8)
            // is wanted. Pairs in which neither side moves are dropped.
            if (o == t || (op.trigger && op.serial < tp.serial) || (!tp.moving && !op.moving)) continue;
            // Only the volume's mask is consulted. The other side's mask plays no part, unlike for
            // probe pairs.
            if (!(tp.mask & op.layerBit) || !BoundsMeet(op, tp.mn, tp.mx)) continue;
            // The null check matters: two proxies without a body do not share one, and must still
            // be able to pair.
            if (tp.owner == op.owner || (tp.body && tp.body == op.body)) continue;
            want.insert({t, o});
        }
    }
    // Without this, a scatter that produced no pairs would let two empty sets agree.
    EXPECT_GT(want.size(), 50u) << "the scatter should make real work";
    EXPECT_EQ(got, want);
}

TEST(TriggerGrid, ProbePairsAreExactlyTheTouchesBulletCannotSee) {
    const float cell = 1.0f;
    const auto proxies = Scatter(5, 900, cell);
    TriggerGrid g = Built(proxies, cell);
    std::multiset<std::pair<std::uint32_t, std::uint32_t>> got, want;
    g.ForEachProbePair([&](std::uint32_t p, std::uint32_t o) { got.insert({p, o}); });
    for (std::uint32_t p = 0; p < proxies.size(); ++p) {
        const auto& pp = proxies[p];
        if (!pp.probe) continue;
        for (std::uint32_t o = 0; o < proxies.size(); ++o) {
            const auto& op = proxies[o];
            // Both masks must accept the other side's layer. No check for p == o is needed, since
            // a probe is never pushable.
            if (!op.pushable || !(pp.mask & op.layerBit) || !(op.mask & pp.layerBit)) continue;
            if (!BoundsMeet(op, pp.mn, pp.mx) || pp.owner == op.owner || (pp.body && pp.body == op.body))
                continue;
            want.insert({p, o});
        }
    }
    EXPECT_GT(want.size(), 20u);
    EXPECT_EQ(got, want);
}

TEST(TriggerGrid, BuildStartsAfreshAndSurvivesHugeAndTinyInput) {
    TriggerGrid g;
    int hits = 0;
    g.Query(Vector3(-1), Vector3(1), ~0u, true, [&](std::uint32_t) { ++hits; });
    EXPECT_EQ(hits, 0) << "an unbuilt grid answers nothing";

    TriggerGrid::Proxy floor;
    floor.mn = Vector3(-1e30f, -1, -1e30f);  // beyond the grid's range: clamped, not overflowed
    floor.mx = Vector3(1e30f, 0, 1e30f);
    floor.layerBit = 1;
    TriggerGrid::Proxy volume;
    // The volume lies about 500 out in x and z, where the clamped floor must still reach it.
    volume.mn = Vector3(499, -0.5f, 499);
    volume.mx = Vector3(501, 0.5f, 501);
    volume.layerBit = 2, volume.mask = 1, volume.trigger = true, volume.moving = true, volume.serial = 2;
    int owner[2];
    // Different owners are needed, because a shared owner would rule the pair out.
    floor.owner = &owner[0], volume.owner = &owner[1];
    g.Begin(0);  // clamped to a sane cell
    EXPECT_GT(g.cellSize(), 0.0f);
    // The grid counts as not valid between Begin and Finish.
    EXPECT_FALSE(g.valid());
    g.Add(floor);
    g.Add(volume);
    g.Finish();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    g.ForEachPair([&](std::uint32_t t, std::uint32_t o) { pairs.push_back({t, o}); });
    // Indices follow the order of adding: the floor is 0 and the volume 1, and the volume comes
    // first in the pair.
    EXPECT_EQ(pairs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}}));

    // Rebuilt without the floor: only the volume is left.
    g.Begin(2);
    g.Add(volume);
    g.Finish();
    EXPECT_EQ(g.size(), 1u);
    hits = 0;
    // The volume is now index 0. Counting only that index would expose a leftover from the earlier
    // build, where the floor held it and the volume was 1.
    g.Query(Vector3(-1e6f), Vector3(1e6f), ~0u, true, [&](std::uint32_t i) { hits += i == 0; });
    EXPECT_EQ(hits, 1);
    pairs.clear();
    g.ForEachPair([&](std::uint32_t t, std::uint32_t o) { pairs.push_back({t, o}); });
    // A volume on its own must not pair with itself.
    EXPECT_TRUE(pairs.empty());
}
