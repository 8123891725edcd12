#pragma once
// Seedable randomness of the world: a seed and a list of frame times replay a race exactly.

#include "platform/core/Math.h"

#include <cstdint>

namespace platform {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { SetSeed(seed); }
    void SetSeed(std::uint64_t seed);
    std::uint64_t seed() const { return seed_; }

    /// Whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// Float in the closed range [min, max].
    float Range(float min, float max);
    /// Float in [0, 1].
    float value();
    /// A point inside the unit disc (length <= 1), uniformly spread.
    Vector2 insideUnitCircle();
    /// A point inside the unit ball.
    Vector3 insideUnitSphere();
    /// Raw 64 random bits.
    std::uint64_t Next();

private:
    std::uint64_t seed_ = 1;
    std::uint64_t state_[4] = {};
};

}  // namespace platform
