/*
 * Registers the types that the data tests read from JSON, tying each key to a member. The names
 * given here are the ones files must use, odd spellings included, so a change has to be made in
 * the assets and expected messages too.
 */
#include "TestTypes.h"

PLATFORM_ENUM(Grade, {"Common", 0}, {"Rare", 1}, {"Lengendary", 2});
PLATFORM_STRUCT(Slot,
                b.Field("grade", &Slot::grade).Field("value", &Slot::value).Field("holder", &Slot::holder));

PLATFORM_COMPONENT(Gauge) {
    type.Field("isOn", &Gauge::isOn);
    type.Field("count", &Gauge::count);
    type.Field("small", &Gauge::small);
    type.Field("big", &Gauge::big);
    type.Field("speed", &Gauge::speed);
    type.Field("precise", &Gauge::precise);
    type.Field("label", &Gauge::label);
    type.Field("aim", &Gauge::aim);
    type.Field("offset", &Gauge::offset);
    type.Field("turn", &Gauge::turn);
    type.Field("tint", &Gauge::tint);
    type.Field("shade", &Gauge::shade);
    type.Field("grade", &Gauge::grade);
    type.Field("fallback", &Gauge::fallback);
    type.Field("target", &Gauge::target);
    type.Field("anchor", &Gauge::anchor);
    type.Field("partner", &Gauge::partner);
    type.Field("self", &Gauge::self);
    type.Field("items", &Gauge::items);
    type.Field("slots", &Gauge::slots);
    type.Field("numbers", &Gauge::numbers);
    type.Field("picture", &Gauge::picture);
    type.Field("prefeb", &Gauge::prefeb);
    type.Field("palette", &Gauge::palette);
}

PLATFORM_COMPONENT(Needle) {
    type.Field("gauge", &Needle::gauge);
    type.Field("queueIndex", &Needle::queueIndex);
    // This key is also the plain way to name a component's type, so a file that sets the field
    // must use "$type" for the latter.
    type.Field("type", &Needle::type);
}

PLATFORM_ASSET(Palette) {
    type.Field("colours", &Palette::colours);
    type.Field("pictures", &Palette::pictures);
    type.Field("crate", &Palette::crate);
    // Lets one palette refer to another, or to itself, which the loader has to refuse.
    type.Field("next", &Palette::next);
}
