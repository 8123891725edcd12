#pragma once
// A good lying in the level: stickmen grab it and carry it to their car, which scores its value.

#include "platform/core/Asset.h"
#include "platform/core/Component.h"

#include <vector>

enum class GoodType { Poor = 0, Common = 1, Uncommon = 2, Rare = 3, Epic = 4, Lengendary = 5, Heirloom = 6 };

class Goods : public platform::Component {
public:
    GoodType type = GoodType::Common;
    /// Points the good scores at its car (half at the end of the race).
    int value = 100;
};

/// Pairs grades with values, for levels that set their goods from one table.
class GoodsValue : public platform::Asset {
public:
    std::vector<GoodType> types;
    std::vector<int> value;
};
