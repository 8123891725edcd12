// The controller's utilities beside the race: the end-of-run lipstick routine, segment
// intersection, quarter-turn rotation, the world point under the pointer, the time-scale fade and
// self-removing effects.
#include "formation/GroupManager.h"
#include "game/GameLogicController.h"
#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/tween/Tweens.h"
#include "platform/view/Camera.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using Tovrin::Game::GameLogicController;
using Tovrin::Group::GroupManager;

Routine GameLogicController::LipstickUsed(Ref<GroupManager> group) {
    co_await Tovrin::Group::TakeRowsAway(world(), group, Ref<Transform>(&transform()));
    GameSuccess();
}

int GameLogicController::GetIntersection(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Vector2& intersection) {
    const float ab = std::abs(b.y - a.y) + std::abs(b.x - a.x);
    const float cd = std::abs(d.y - c.y) + std::abs(d.x - c.x);
    if (ab + cd == 0) {
        // Both segments are single points (only their x is compared).
        Log::Info("{}", c.x - a.x != 0 ? "AB是一个点，CD是一个点，且AC不同！" : "ABCD是同一个点！");
        return 0;
    }
    if (ab == 0) {
        const float k = (a.x - d.x) * (c.y - d.y) - (a.y - d.y) * (c.x - d.x);
        Log::Info("{}", k != 0 ? "A、B是一个点，且不在CD线段上！" : "A、B是一个点，且在CD线段上！");
        return 0;
    }
    if (cd == 0) {
        const float k = (a.y - b.y) * (d.x - b.x) - (a.x - b.x) * (d.y - b.y);
        Log::Info("{}", k != 0 ? "C、D是一个点，且不在AB线段上！" : "C、D是一个点，且在AB线段上！");
    }
    const float dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - d.x, dy2 = c.y - d.y;
    const float D = dy1 * dx2 - dx1 * dy2;
    if (D == 0) return 0;
    const float x = (a.x * dy1 * dx2 + (c.y - a.y) * dx1 * dx2 - c.x * dx1 * dy2) / D;
    const float y = (a.y * dx1 * dy2 + (c.x - a.x) * dy1 * dy2 - c.y * dy1 * dx2) / (dx1 * dy2 - dy1 * dx2);
    intersection = Vector2(x, y);
    if ((x - a.x) * (x - b.x) <= 0 && (x - c.x) * (x - d.x) <= 0 && (y - a.y) * (y - b.y) <= 0 &&
        (y - c.y) * (y - d.y) <= 0)
        return 1;
    return -1;
}

Vector2 GameLogicController::RotateVector2ByAngle(float angle, Vector2 curDirect) {
    const double radians = static_cast<double>(angle) * (3.14159265358979323846 / 180.0);
    // Whole sines and cosines, an exact half going to the even neighbour.
    const float s = static_cast<float>(std::nearbyint(std::sin(radians)));
    const float c = static_cast<float>(std::nearbyint(std::cos(radians)));
    return {curDirect.x * c + curDirect.y * s, curDirect.y * c - curDirect.x * s};
}

Vector3 GameLogicController::GetMouseInScene() {
    Camera* cam = Camera::main(world());
    if (!cam) {
        Log::Warning("{}: GetMouseInScene needs a main camera; it returns (0, 0, 0)", DebugName());
        return Vector3(0);
    }
    const Vector2 p = world().Module<Input>().pointerPosition();
    return cam->ScreenToWorldPoint(Vector3(p.x, p.y, 0));
}

void GameLogicController::FadeTimeScale(float value, float seconds) {
    if (seconds == 0) {
        world().time.timeScale = 0;
        originScale = 0;
        return;
    }
    if (value < 0 || seconds < 0) {
        Log::Warning("duration || value = > FadeTimeScale，参数小于0，无法生效");
        return;
    }
    originScale = world().time.timeScale;
    targetScale = value;
    duration = seconds;
    isTimeFade = true;
    // Each fade runs its own length: one armed after another has finished starts from the start.
    fadeTimer = 0;
}

void GameLogicController::TimeScaleFade() {
    if (!isTimeFade) return;
    // The scaled step shrinks with the time scale, so a fade toward 0 slows as it goes.
    fadeTimer += world().time.deltaTime;
    if (fadeTimer > duration) {
        fadeTimer = duration;
        isTimeFade = false;
    }
    const float t = std::clamp(fadeTimer / duration, 0.0f, 1.0f);
    world().time.timeScale = std::max(0.0f, originScale + (targetScale - originScale) * t);
}

namespace {
// A copy of `effect` that removes itself after `delay` seconds; nullptr (logged) when the effect
// is not set.
SceneObject* SpawnSelfRemovingEffect(World& world, const std::shared_ptr<ObjectTemplate>& effect,
                                     float delay) {
    if (!effect) {
        Log::Error("特效材质丢失！！请查看属性窗口");
        return nullptr;
    }
    SceneObject* copy = world.Instantiate(*effect);
    if (copy) world.Destroy(*copy, delay);
    return copy;
}
}  // namespace

void GameLogicController::ActiveEffect(Transform& pos, const std::shared_ptr<ObjectTemplate>& effect,
                                       float delay, Vector3 localOffset, Vector3 scale) {
    SceneObject* copy = SpawnSelfRemovingEffect(world(), effect, delay);
    if (!copy) return;
    copy->transform().SetParent(&pos, true);
    copy->transform().SetLocalScale(scale);
    copy->transform().SetLocalPosition(localOffset);
}

void GameLogicController::ActiveEffect(Vector3 pos, const std::shared_ptr<ObjectTemplate>& effect,
                                       float delay, Vector3 localOffset, Vector3 scale) {
    SceneObject* copy = SpawnSelfRemovingEffect(world(), effect, delay);
    if (!copy) return;
    copy->transform().SetPosition(pos + localOffset);
    copy->transform().SetLocalScale(scale);
}
