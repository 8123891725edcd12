/*
 * Registers the colour asset's two fields under their own names.
 */
#include "formation/ColoredMaterial.h"

#include "platform/data/DataAsset.h"

PLATFORM_ASSET(ColoredMaterial) {
    type.Field("linkedMat", &ColoredMaterial::linkedMat);
    type.Field("colorList", &ColoredMaterial::colorList);
}
