#pragma once
// An axis-aligned rectangle: x, y of its bottom-left corner, then width and height.

#include "platform/core/Math.h"

namespace platform {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 size() const { return {width, height}; }
    /// Edges included, so a tap on a button's border counts.
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

}  // namespace platform
