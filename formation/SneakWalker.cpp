/*
 * Queues the moves handed to AddMovement and replays them down the children of sneakBody.
 * moveCache holds the moves and moveProcess, at the same index, the next child for each, so the
 * two lists must grow and shrink together. One timer drives the whole queue: the first move into
 * an empty queue starts it, and each replay tick starts it again.
 */
#include "formation/SneakWalker.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <algorithm>

using namespace platform;
using Tovrin::Path::SneakWalker;

PLATFORM_COMPONENT(SneakWalker) {
    type.Field("sneakBody", &SneakWalker::sneakBody);
    type.Field("moveDelay", &SneakWalker::moveDelay);
    type.Field("maxStep", &SneakWalker::maxStep);
    type.Method("SneakMove", &SneakWalker::SneakMove);
}

void SneakWalker::OnStart() {
    brick.clear();
    if (sneakBody)
        for (Transform* child : sneakBody->children()) brick.emplace_back(child);
}

void SneakWalker::AddMovement(const Vector3& move) {
    const float length = math::Magnitude(move);
    if (length == 0) return;
    const std::size_t n = moveCache.size();
    if (maxStep > 0 && length / maxStep < 1) {
        moveCache.push_back(move);
    } else {
        // One step of critically damped smoothing from rest toward the move.
        const float T = 0.1f;
        const float dt = world().time.deltaTime;
        const Vector3 c(0), t = move, v(0, 0, 1);
        const float omega = 2.0f / std::max(0.0001f, T);
        const float x = omega * dt;
        const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        const Vector3 delta = c - t;
        const Vector3 k = (v + omega * delta) * dt;
        // At 60 frames a second e is about 0.72, so a 0.5 m sideways move is queued as about 0.022
        // m.
        Vector3 d = t + (delta + k) * e;
        if (glm::dot(t - c, d - t) > 0) d = t;
        moveCache.push_back(d);
    }
    moveProcess.push_back(0);
    // The slowdown lasts until SneakMove finds the queue empty, not just below seven moves.
    if (moveCache.size() >= 7) world().time.timeScale = 0.5f;
    if (n == 0) timer = moveDelay;
}

void SneakWalker::SneakMove() {
    if (moveCache.empty()) {
        // Only a walker that slowed the game puts it back to full speed.
        if (world().time.timeScale == 0.5f) world().time.timeScale = 1;
        return;
    }
    const float dt = world().time.deltaTime;
    if (moveDelay > 0) {
        if (timer <= 0) return;
        timer -= dt;
        if (timer > 0) return;
    } else {
        timer -= dt;
        if (timer > 0) return;
    }
    Transform* body = sneakBody.Get();
    const int children = body ? body->childCount() : 0;
    int lastFinished = -1;
    for (std::size_t i = 0; i < moveCache.size(); ++i) {
        const int p = moveProcess[i];
        if (p < children) {
            // Child 0 uses up a tick without moving. With five children a move shifts children 1
            // to 4 on ticks 2 to 5 and is dropped on tick 6.
            if (p >= 1) {
                Transform& child = *body->GetChild(p);
                child.SetLocalPosition(child.localPosition() + moveCache[i]);
            }
            moveProcess[i] = p + 1;
        } else {
            lastFinished = static_cast<int>(i);
        }
    }
    if (lastFinished >= 0) {
        // Older moves are never behind newer ones, so the entries before the last finished one are
        // finished too.
        moveCache.erase(moveCache.begin(), moveCache.begin() + lastFinished + 1);
        moveProcess.erase(moveProcess.begin(), moveProcess.begin() + lastFinished + 1);
    }
    timer = moveDelay;
}
