#pragma once
// A small yard for the character controllers on the test world: a "Ground" floor, deck carriers
// built in code with the game's own animator (anim/Character), and wood pieces.

#include "tests/common/GameTestWorld.h"

#include "controllers/BaseController.h"
#include "crowd/EmojiBase.h"
#include "kit/AnimEvent.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/bt/BehaviourTree.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

struct DeckStage : GameTestWorld {
    explicit DeckStage(bool ground = true) {
        world.Module<platform::Input>();
        if (ground) Floor(false);
    }

    platform::Input& input() { return world.Module<platform::Input>(); }

    /// A carrier standing at `at`: body, capsule, animator with its relay, a deck anchor on its
    /// back and a face; `ai` adds an (empty) behaviour tree.
    Tovrin::BaseController& Carrier(const std::string& name, const platform::Vector3& at, bool ai = false) {
        using namespace platform;
        World::CreationBatch batch(world);
        SceneObject& o = world.CreateObject(name);
        o.tag = "Player";
        o.transform().SetPosition(at);
        FaceChild(o);
        SceneObject& deckPoint = world.CreateObject("Deck", &o.transform());
        deckPoint.transform().SetLocalPosition({0, 2.5f, 0});  // clear of its own capsule
        auto* body = o.AddComponent<RigidBody>();
        body->constraints = FreezeAxes::Rotation;
        auto* capsule = o.AddComponent<CapsuleCollider>();
        capsule->radius = 0.4f;
        capsule->height = 1.6f;
        capsule->center = {0, 0.8f, 0};
        auto* animator = o.AddComponent<Animator>();
        animator->controller = "anim/Character";
        o.AddComponent<Tovrin::Tool::AnimEvent>();
        auto* emoji = o.AddComponent<EmojiBase>();
        emoji->emojiList = Faces();
        if (ai) o.AddComponent<BehaviourTree>()->treeText = R"({"root": {"type": "Wait", "waitTime": 100}})";
        auto* carrier = o.AddComponent<Tovrin::BaseController>();
        carrier->deckPoint.Reset(&deckPoint.transform());
        carrier->collection = "Respawn";
        carrier->animator.Reset(animator);
        return *carrier;
    }

    static std::vector<std::string> Faces() {
        return {"evil.png", "big.png", "sad.png", "smile.png", "angry.png", "cry.png"};
    }

    /// A world canvas as first child, with the face image one level below it.
    platform::Image& FaceChild(platform::SceneObject& o) {
        using namespace platform;
        SceneObject& canvas = world.CreateObject("FaceCanvas", &o.transform());
        canvas.transform().SetLocalPosition({0, 2.6f, 0});
        canvas.AddComponent<Canvas>()->renderMode = CanvasMode::WorldSpace;
        SceneObject& face = world.CreateObject("Face", &canvas.transform());
        return *face.AddComponent<Image>();
    }

    /// A wood piece (box body, tag "Respawn") of `size` resting at `at`.
    platform::SceneObject& Wood(const platform::Vector3& at, const platform::Vector3& size = {1, 1, 1}) {
        using namespace platform;
        World::CreationBatch batch(world);
        SceneObject& w = world.CreateObject("Wood" + std::to_string(++woods));
        w.tag = "Respawn";
        w.transform().SetPosition(at);
        w.AddComponent<BoxCollider>()->size = size;
        w.AddComponent<RigidBody>();
        return w;
    }

    int woods = 0;
};
