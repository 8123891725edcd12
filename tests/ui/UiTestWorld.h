#pragma once
// A small world with a screen canvas and one-frame pointer gestures, for the UI tests.

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <string>

namespace uitest {

using namespace platform;

struct UiTestWorld {
    World world;
    Canvas* canvas = nullptr;

    explicit UiTestWorld(int width = 1080, int height = 1920) {
        world.screen = {width, height};
        canvas = world.CreateObject("Canvas").AddComponent<Canvas>();
    }

    /// An element under `parent` (the canvas by default) anchored at a point of its parent.
    RectTransform& Element(const std::string& name, Vector2 anchor, Vector2 position, Vector2 size,
                           Transform* parent = nullptr) {
        auto& o = world.CreateObject(name, parent ? parent : &canvas->transform());
        auto* rt = o.AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return *rt;
    }

    Input& input() { return world.Module<Input>(); }
    void Frame() { world.Tick(1.0f / 60.0f); }
    void Pointer(PointerPhase phase, Vector2 screen) {
        input().ScriptPointer(phase, screen, world.time.unscaledTime);
        Frame();
    }
    void Press(Vector2 p) { Pointer(PointerPhase::Down, p); }
    void Drag(Vector2 p) { Pointer(PointerPhase::Move, p); }
    void Release(Vector2 p) { Pointer(PointerPhase::Up, p); }
    void Tap(Vector2 p) {
        Press(p);
        Release(p);
    }
};

}  // namespace uitest
