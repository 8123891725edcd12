#pragma once
// The one fingerprint of a world's state the golden and determinism tests compare: FNV-1a over
// every object's name, active flag, world position and rotation and local scale, in hierarchy
// order, and whatever a test mixes in after.
//
//   WorldHash h;
//   h.MixObjects(world);
//   h.Mix(world.time.frameCount);
//   EXPECT_EQ(h.value, 0x...ull);

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct WorldHash {
    std::uint64_t value = 1469598103934665603ull;

    void Mix(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void Mix(const T& plain) {
        static_assert(std::is_trivially_copyable_v<T>, "mix the bytes of plain values only");
        Mix(&plain, sizeof plain);
    }
    void MixObjects(const platform::World& world) {
        for (const platform::Transform* r : world.roots()) MixTree(*r);
    }

private:
    void MixTree(const platform::Transform& t) {
        const platform::SceneObject& o = t.sceneObject();
        Mix(o.name.data(), o.name.size());
        Mix(o.activeSelf());
        Mix(t.position());
        Mix(t.rotation());
        Mix(t.localScale());
        for (const platform::Transform* c : t.children()) MixTree(*c);
    }
};
