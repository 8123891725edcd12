#pragma once
// Canvas: the root of a UI tree. A screen canvas covers the window and scales its reference
// resolution to it; a world-space canvas hangs in the level (score labels over a car, faces over
// a stickman).
//
// Scaling: scale = width / reference width when matchWidthOrHeight is 0, height / reference
// height when it is 1, blended in log space in between. The game's canvases match the width
// (the default), so a portrait phone of any height shows the same horizontal layout.
// A screen canvas places its own transform at the window's centre with that scale, so every
// element's world x and y are screen pixels (origin bottom-left, y up).

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Rect.h"

#include <cstdint>
#include <vector>

namespace platform {

class Graphic;
class RectTransform;

enum class CanvasMode { ScreenSpace, WorldSpace };

class Canvas : public Component {
public:
    CanvasMode renderMode = CanvasMode::ScreenSpace;
    /// Screen canvases: the layout's size in reference pixels. [> 0]
    Vector2 referenceResolution{1080, 1920};
    /// 0 scales to the window's width, 1 to its height. [0, 1]
    float matchWidthOrHeight = 0;
    /// Screen canvases draw, and take the pointer, in this order (higher on top).
    int sortingOrder = 0;

    ~Canvas() override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;

    /// Screen pixels per canvas unit (1 on a world-space canvas). [> 0]
    float scaleFactor() const;
    /// No other canvas above it (learnt once, then again after any reparenting or canvas change).
    bool isRootCanvas() const;
    /// Active, enabled images and texts in draw order: parents before children, siblings in order.
    std::vector<Graphic*> DrawList() const;
    /// Lays out every element of this canvas (once per frame by the UI system).
    void Layout();

    /// Places one element against its parent's already laid out rectangle; its own rectangle.
    static Rect LayoutElement(RectTransform& element, const Rect& parentRect);
    /// LayoutElement for an element below this canvas's root, whose parent's kind is known.
    static Rect LayoutBelowCanvas(RectTransform& element, const Rect& parentRect, bool parentIsElement);

private:
    friend class RectTransform;
    /// A screen canvas drives its own rectangle and placement.
    void PlaceOnScreen(RectTransform& own);

    mutable std::uint64_t rootEpoch_ = 0;  // the hierarchy epoch isRoot_ was learnt at, 0: never
    mutable bool isRoot_ = true;
};

}  // namespace platform
