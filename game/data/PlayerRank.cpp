/*
 * Registers the three per-level lists with the platform under their field names.
 */
#include "game/data/PlayerRank.h"

#include "platform/data/DataAsset.h"

PLATFORM_ASSET(PlayerRank) {
    type.Field("levelName", &PlayerRank::levelName);
    type.Field("levelImg", &PlayerRank::levelImg);
    type.Field("levelUIImg", &PlayerRank::levelUIImg);
}
