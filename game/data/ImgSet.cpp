/*
 * Registers the sprite list with the platform under its field name.
 */
#include "game/data/ImgSet.h"

#include "platform/data/DataAsset.h"

PLATFORM_ASSET(ImgSet) { type.Field("sprList", &ImgSet::sprList); }
