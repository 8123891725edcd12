#pragma once
// UiSystem: the world's UI. It lays out every canvas once per frame and hands the primary
// pointer to the element it lands on: a press goes to the topmost element under it (later
// canvases and later siblings are on top), and that element follows the drag and gets the
// release, wherever the pointer is by then. Elements on world-space canvases take the pointer
// too, hit where the main camera's ray through it crosses them, below every screen canvas.

#include "platform/core/Math.h"
#include "platform/core/World.h"

#include <vector>

namespace platform {

class Canvas;
class Component;

/// A UI element that the pointer can press: buttons, toggles, the on-screen stick.
class PointerReceiver {
public:
    virtual ~PointerReceiver() = default;
    /// The pointer went down on this element (screen pixels, y up).
    virtual void OnPointerPress(Vector2 screen) { (void)screen; }
    /// The pointer that pressed this element is held, at `screen`, on a later frame.
    virtual void OnPointerDrag(Vector2 screen) { (void)screen; }
    /// The pointer that pressed this element went up at `screen`.
    virtual void OnPointerRelease(Vector2 screen) { (void)screen; }
};

class UiSystem : public WorldModule {
public:
    explicit UiSystem(World& world);
    /// After input (it reads the snapshot) and after tweens (they move elements).
    int Order() const override { return 100; }
    void BeginFrame() override;
    void LateFrame(float dt) override;

    /// Screen canvases in draw order (sortingOrder, then creation order).
    std::vector<Canvas*> ScreenCanvases() const;
    std::vector<Canvas*> WorldCanvases() const;
    /// Lays out every canvas now.
    void Layout();
    /// The topmost element a press at `screen` would land on (a graphic that takes the pointer
    /// or a receiver): screen canvases first, then the nearest on a world canvas; nullptr when none.
    Component* Raycast(Vector2 screen) const;
    /// The element holding the pointer since its press, nullptr when none.
    Component* pressed() const { return pressed_.Get(); }

    void Add(Canvas& canvas);
    void Remove(Canvas& canvas);

private:
    void Dispatch();
    static PointerReceiver* ReceiverOf(Component* hit, Component** owner);

    World& world_;
    std::vector<Ref<Canvas>> canvases_;
    Ref<Component> pressed_;
};

}  // namespace platform
