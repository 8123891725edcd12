#pragma once
// The deck arena's pieces: the wood that keeps coming back, the castle where wood is delivered,
// and the water that takes a carrier's deck.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <memory>
#include <vector>

namespace platform {
class Collider;
class ObjectTemplate;
}  // namespace platform

namespace Tovrin {

/// Keeps `count` free wood pieces lying in a rectangle round its object, one new piece every
/// `interval` seconds while there are fewer.
class WoodSpawner : public platform::Component {
public:
    std::shared_ptr<platform::ObjectTemplate> wood;
    /// Most pieces a pile may hold; a bigger count is logged and cut to it.
    static constexpr int kMostPieces = 1000;
    /// Most pieces laid in one frame while the pile is first filled.
    static constexpr int kPiecesPerFrame = 32;
    /// [0, kMostPieces]
    int count = 12;
    /// [> 0] seconds
    float interval = 1.5f;
    /// Half the rectangle's size along world x and z. [metres]
    float x_len = 8, z_len = 8;
    /// Pieces are not dropped inside these (the water, the castle).
    std::vector<platform::Ref<platform::Collider>> keepOut;

    /// Pieces lying free (not carried, not gone).
    int FreeCount() const;
    /// Drops one piece at a free spot; false when no spot was found or there is no template.
    bool SpawnOne();

    void OnStart() override;
    void OnFrame() override;

private:
    void Fill();

    std::vector<platform::Ref<platform::SceneObject>> pieces;
    float nextSpawn = 0;
    /// Pieces of the first fill still to lay.
    int filling_ = 0;
};

/// The castle's trigger volume: a carrier standing in it hands its deck in.
class DeliveryZone : public platform::Component {
public:
    void OnTriggerStay(platform::Collider& other) override;
};

/// A pool of water ("Ocean"): a carrier that runs in loses its deck and starts over.
class OceanPool : public platform::Component {
public:
    void OnTriggerBegin(platform::Collider& other) override;
};

}  // namespace Tovrin
