#include "crowd/Goods.h"

#include "platform/core/SceneObject.h"
#include "platform/data/DataAsset.h"

PLATFORM_ENUM(GoodType, {"Poor", 0}, {"Common", 1}, {"Uncommon", 2}, {"Rare", 3}, {"Epic", 4},
              {"Lengendary", 5}, {"Heirloom", 6});

PLATFORM_COMPONENT(Goods) {
    type.Field("type", &Goods::type);
    // Data files name a component's class with "type", so they write the grade as "grade".
    type.Field("grade", &Goods::type);
    type.Field("value", &Goods::value);
}

PLATFORM_ASSET(GoodsValue) {
    type.Field("types", &GoodsValue::types);
    type.Field("value", &GoodsValue::value);
}
