/*
 * Moves a label up by its own step each frame and keeps it apart from its siblings. OnStart makes
 * room first, then schedules the fade and the removal on the same lifetime. Labels share no list:
 * MakeRoom finds the others through the common parent and shifts their local positions directly.
 */
#include "crowd/RisingLabel.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"

#include <algorithm>
#include <vector>

using namespace platform;

PLATFORM_COMPONENT(RisingLabel) {
    type.Field("lifetime", &RisingLabel::lifetime);
    type.Field("speed", &RisingLabel::speed);
    type.Field("clearance", &RisingLabel::clearance);
    type.Field("fade", &RisingLabel::fade);
}

void RisingLabel::MakeRoom() {
    // The labels already in the air, lowest first: each is kept a clearance above the one below.
    if (Transform* parent = transform().parent()) {
        std::vector<Transform*> above;
        for (Transform* t : parent->children())
            if (t != &transform() && t->sceneObject().GetComponent<RisingLabel>()) above.push_back(t);
        // The order matters because each label's final height becomes the floor for the next.
        std::sort(above.begin(), above.end(),
                  [](Transform* a, Transform* b) { return a->localPosition().y < b->localPosition().y; });
        float floor = transform().localPosition().y;
        for (Transform* t : above) {
            Vector3 at = t->localPosition();
            // With clearance 80 and this label at 0, others at 30, 100 and 400 end at 80, 160 and
            // 400: the last already has room and stays.
            if (at.y < floor + clearance) {
                at.y = floor + clearance;
                t->SetLocalPosition(at);
            }
            floor = at.y;
        }
    }
}

void RisingLabel::OnStart() {
    const float life = std::max(0.01f, lifetime);
    MakeRoom();
    if (fade) {
        // Its texts and the plates under them fade together.
        const float half = life * 0.5f;
        // Walks the whole subtree with an explicit stack. For a lifetime of 1 each fade waits 0.5
        // and lasts 0.5, ending as the object is destroyed.
        std::vector<Transform*> open{&transform()};
        while (!open.empty()) {
            Transform* t = open.back();
            open.pop_back();
            if (auto* text = t->sceneObject().GetComponent<Text>())
                UiTweens::Fade(*text, 0, half).SetDelay(half);
            if (auto* image = t->sceneObject().GetComponent<Image>())
                UiTweens::Fade(*image, 0, half).SetDelay(half);
            for (Transform* c : t->children()) open.push_back(c);
        }
    }
    world().Destroy(sceneObject(), life);
}

void RisingLabel::OnFrame() {
    const float dt = world().time.deltaTime;
    Vector3 at = transform().localPosition();
    // The step is added to the current height, not to a remembered start, so a lift from a newer
    // label's MakeRoom is kept. Labels of equal speed keep their gaps.
    at.y += speed * dt;
    transform().SetLocalPosition(at);
}
