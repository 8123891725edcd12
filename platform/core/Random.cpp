/*
 * Produces a repeatable stream of numbers: SetSeed expands one seed into four state words, and
 * every draw advances them through Next. All draws share that state, so a replay must make the
 * same calls in the same order.
 */
#include "platform/core/Random.h"

#include <cmath>

namespace platform {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::SetSeed(std::uint64_t seed) {
    seed_ = seed;
    std::uint64_t x = seed;
    // The mixing fills the state even for seed 0; from an all-zero state Next would return zero
    // forever.
    for (auto& s : state_) s = SplitMix(x);
}

// xoshiro256**: fast, and the same numbers on every compiler and standard library.
std::uint64_t Random::Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened before subtracting, so even the full int range does not overflow. Range(-2, 3) has
    // span 5 and gives -2 to 2.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(Next() % span));
}

float Random::value() {
    // 24 bits: every float in [0, 1] with 1 reachable.
    return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

Vector2 Random::insideUnitCircle() {
    const float angle = value() * 2.0f * math::kPi;
    // The square root keeps the spread even: a quarter of the draws lie below 0.25, giving radii
    // below 0.5, which bound a quarter of the area.
    const float r = std::sqrt(value());
    return {r * std::cos(angle), r * std::sin(angle)};
}

Vector3 Random::insideUnitSphere() {
    // Points of the cube outside the ball are redrawn, so the number of draws used varies.
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (math::SqrMagnitude(p) <= 1.0f) return p;
    }
}

}  // namespace platform
