// A stick figure on a puppet is drawn with the puppet's body: it fills the torso capsule as the
// body leans, lies or stands, and reaches for where the hands really are.
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"
#include "platform/view/StickFigure.h"
#include "platform/view/ViewModule.h"

#include <glm/gtc/matrix_transform.hpp>

namespace platform {

namespace {

void PoseFromPuppet(World&, const StickFigure& figure, FigureFrame& frame) {
    const Puppet* puppet = figure.GetComponent<Puppet>();
    if (!puppet || !puppet->torso()) return;
    const Transform& torso = puppet->torso()->transform();
    if (puppet->height > 0) frame.height = puppet->height;
    frame.feet = torso.position() - torso.up() * (0.5f * frame.height);
    frame.placement = glm::translate(Matrix4(1), frame.feet) * glm::mat4_cast(torso.rotation());
    if (const RigidBody* hand = puppet->leftHand()) frame.handLeft = hand->transform().position();
    if (const RigidBody* hand = puppet->rightHand()) frame.handRight = hand->transform().position();
}

[[maybe_unused]] const bool registered = ViewModule::RegisterFigurePoser(PoseFromPuppet);

}  // namespace

}  // namespace platform
