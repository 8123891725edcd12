#pragma once
// RectTransform: where a UI element sits inside its parent's rectangle.
//
// Units are canvas units: reference pixels (1080 x 1920) on a screen canvas, the canvas's own
// units on a world-space canvas. The layout writes the element's transform (local x and y; z is
// left alone), so moving or tweening the transform moves the element: a local position changed
// by code is taken back into anchoredPosition at the next layout. An element whose parent is
// not a UI element (a world canvas, a label hung under a plain object) is placed by its
// transform alone; the layout only gives it its size.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Rect.h"

#include <array>

namespace platform {

class Canvas;

class RectTransform : public Component {
public:
    /// Corners of the anchor box as fractions of the parent's rectangle. [0, 1]
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    /// Offset of the pivot from its anchor point, canvas units.
    Vector2 anchoredPosition{0, 0};
    /// Size minus the anchor box's size, canvas units (the size itself when the anchors meet).
    Vector2 sizeDelta{100, 100};
    /// The point the element turns and scales about, as a fraction of its own size. [0, 1]
    Vector2 pivot{0.5f, 0.5f};

    void OnCreate() override;

    /// Lays this element out now (and its parents first); queries below do it themselves.
    void Resolve();
    /// The element's rectangle in its own local units, relative to its pivot.
    Rect rect();
    /// World corners: bottom-left, top-left, top-right, bottom-right. On a screen canvas, world
    /// x and y are screen pixels (origin bottom-left, y up).
    std::array<Vector3, 4> GetWorldCorners();
    /// Screen pixels covered (the box round the corners) on a screen canvas.
    Rect screenRect();
    /// Whether a screen point (pixels, y up) falls inside the element, turned and scaled as it is;
    /// on a world-space canvas, where the main camera's ray through the point crosses it (false
    /// without a camera).
    bool ContainsScreenPoint(Vector2 screen);
    /// ContainsScreenPoint, also giving how far along the camera's ray the element was hit (world
    /// metres; 0 on a screen canvas).
    bool HitByScreenPoint(Vector2 screen, float* distance);
    /// Moves the element by a distance in screen pixels.
    void MoveByScreenPixels(Vector2 delta);
    /// The outermost canvas above (or on) this element, nullptr when there is none.
    Canvas* rootCanvas() const;

private:
    friend class UiSystem;
    friend class Canvas;
    /// Lays out against an already resolved parent rectangle.
    void ResolveIn(const Rect& parentRect);
    /// ResolveIn for an element under a canvas, whose parent is known to be (or not be) an element.
    void ResolveBelowCanvas(const Rect& parentRect, bool parentIsElement);
    void Place(const Rect& parentRect);
    RectTransform* ParentElement() const;
    /// A screen canvas or the level places this element; true when the layout has no more to do.
    bool PlacedByItsOwner();
    Rect LocalRect() const { return {-pivot.x * size_.x, -pivot.y * size_.y, size_.x, size_.y}; }

    Vector2 size_{100, 100};
    Vector2 lastAnchored_{0, 0};
    Vector2 lastLocal_{0, 0};
    bool placed_ = false;
};

}  // namespace platform
