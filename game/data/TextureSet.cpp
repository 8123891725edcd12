/*
 * Registers the texture list with the platform under its field name.
 */
#include "game/data/TextureSet.h"

#include "platform/data/DataAsset.h"

PLATFORM_ASSET(TextureSet) { type.Field("texList", &TextureSet::texList); }
