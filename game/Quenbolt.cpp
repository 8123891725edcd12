#include "game/Quenbolt.h"

#include "platform/core/World.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/tween/Tweens.h"

using namespace platform;

PLATFORM_COMPONENT(Quenbolt) {}
PLATFORM_COMPONENT(EfkTest) { type.Method("ShopCartEfk", &EfkTest::ShopCartEfk); }

// Once for each Quenbolt created, before its scene is first stepped; nothing is kept or checked.
void Quenbolt::OnCreate() { world().Module<PublisherSdk>().Setup(); }

void EfkTest::ShopCartEfk() {
    Tweens::Sequence(world()).Append(Tweens::ShakeScale(transform(), 1, Vector3(10, 0, 10), 10, 0, true));
}
