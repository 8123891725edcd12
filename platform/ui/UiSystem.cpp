#include "platform/ui/UiSystem.h"

#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace platform {

UiSystem::UiSystem(World& world) : world_(world) { world.Module<Input>(); }

void UiSystem::Add(Canvas& canvas) {
    for (const auto& c : canvases_)
        if (c.Get() == &canvas) return;
    canvases_.emplace_back(&canvas);
}

void UiSystem::Remove(Canvas& canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; });
}

std::vector<Canvas*> UiSystem::ScreenCanvases() const {
    std::vector<Canvas*> out;
    for (const auto& ref : canvases_) {
        Canvas* c = ref.Get();
        if (c && c->isActiveAndEnabled() && c->renderMode == CanvasMode::ScreenSpace && c->isRootCanvas())
            out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

std::vector<Canvas*> UiSystem::WorldCanvases() const {
    std::vector<Canvas*> out;
    for (const auto& ref : canvases_) {
        Canvas* c = ref.Get();
        if (c && c->isActiveAndEnabled() && c->renderMode == CanvasMode::WorldSpace && c->isRootCanvas())
            out.push_back(c);
    }
    return out;
}

void UiSystem::Layout() {
    for (Canvas* c : ScreenCanvases()) c->Layout();
    // An empty world canvas (a stickman's face before it shows one, on every stickman of a
    // crowd) has nothing to lay out: it is passed over before anything is looked up.
    for (const auto& ref : canvases_) {
        Canvas* c = ref.Get();
        if (!c || c->transform().children().empty()) continue;
        if (c->isActiveAndEnabled() && c->renderMode == CanvasMode::WorldSpace && c->isRootCanvas())
            c->Layout();
    }
}

// No layout pass here: every query an element answers lays out its own chain of parents first,
// so a window resized since the last frame is already taken into account.
void UiSystem::BeginFrame() { Dispatch(); }

void UiSystem::LateFrame(float) { Layout(); }

namespace {
void PreOrder(Transform& t, std::vector<SceneObject*>& out) {
    if (!t.sceneObject().activeInHierarchy()) return;
    out.push_back(&t.sceneObject());
    for (Transform* c : t.children()) PreOrder(*c, out);
}

bool TakesPointer(Component& c) {
    if (!c.enabled()) return false;
    if (auto* g = dynamic_cast<Graphic*>(&c)) return g->raycastTarget;
    return dynamic_cast<PointerReceiver*>(&c) != nullptr;
}
}  // namespace

Component* UiSystem::Raycast(Vector2 screen) const {
    const auto canvases = ScreenCanvases();
    std::vector<SceneObject*> objects;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        objects.clear();
        PreOrder((*it)->transform(), objects);
        // Drawn last is on top.
        for (auto o = objects.rbegin(); o != objects.rend(); ++o) {
            RectTransform* rt = (*o)->GetComponent<RectTransform>();
            if (!rt) continue;
            for (const auto& c : (*o)->components()) {
                if (!TakesPointer(*c)) continue;
                if (rt->ContainsScreenPoint(screen)) return c.get();
                break;
            }
        }
    }
    // Below the screen's UI, the labels hanging in the level: the nearest along the finger's
    // ray wins; on one face, the one drawn last.
    Component* best = nullptr;
    float bestDistance = 0;
    for (Canvas* canvas : WorldCanvases()) {
        objects.clear();
        PreOrder(canvas->transform(), objects);
        for (auto o = objects.rbegin(); o != objects.rend(); ++o) {
            RectTransform* rt = (*o)->GetComponent<RectTransform>();
            if (!rt) continue;
            for (const auto& c : (*o)->components()) {
                if (!TakesPointer(*c)) continue;
                float distance = 0;
                if (rt->HitByScreenPoint(screen, &distance) && (!best || distance < bestDistance - 1e-4f)) {
                    best = c.get();
                    bestDistance = distance;
                }
                break;
            }
        }
    }
    return best;
}

PointerReceiver* UiSystem::ReceiverOf(Component* hit, Component** owner) {
    if (!hit) return nullptr;
    for (Transform* t = &hit->transform(); t; t = t->parent()) {
        SceneObject& o = t->sceneObject();
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* r = dynamic_cast<PointerReceiver*>(c.get())) {
                *owner = c.get();
                return r;
            }
        }
        if (o.GetComponent<Canvas>() && o.GetComponent<Canvas>()->isRootCanvas()) break;
    }
    return nullptr;
}

void UiSystem::Dispatch() {
    const Input& in = world_.Module<Input>();
    const Vector2 p = in.pointerPosition();
    if (in.GetPointerDown()) {
        pressed_.Reset();
        Component* owner = nullptr;
        if (PointerReceiver* r = ReceiverOf(Raycast(p), &owner)) {
            pressed_.Reset(owner);
            world_.Guard(owner, "pointer press", [&] { r->OnPointerPress(p); });
        }
    } else if (in.GetPointerHeld()) {
        if (Component* c = pressed_.Get(); c && c->isActiveAndEnabled())
            world_.Guard(c, "pointer drag", [&] { dynamic_cast<PointerReceiver*>(c)->OnPointerDrag(p); });
    }
    if (in.GetPointerUp()) {
        Component* c = pressed_.Get();
        pressed_.Reset();
        // An element switched off mid-press has already let go (its OnDisabled).
        if (c && c->isActiveAndEnabled())
            world_.Guard(c, "pointer release",
                         [&] { dynamic_cast<PointerReceiver*>(c)->OnPointerRelease(p); });
    }
}

}  // namespace platform
