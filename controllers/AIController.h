#pragma once
// AIController: a character-controller body moved by the "Horizontal" and "Vertical" axes, which
// can drop what it carries and jump aside. It writes the game's time scale every frame.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <string>
#include <vector>

namespace platform {
class BehaviourTree;
class CharacterController;
}  // namespace platform

namespace Tovrin {

class AIController : public platform::Component {
public:
    enum class STATE { Accept = 0, Repal = 1 };

    /// Test mode: runs diagonally whatever the input, and the whole game at a tenth of its speed.
    bool test = false;
    /// Units per second.
    float speed = 2;
    // Deck settings shared with the deck carrier; this controller never stacks anything.
    platform::Ref<platform::Transform> deckPoint;
    std::string collection;
    int row = 1;
    int col = 2;
    int lyr = -1;
    platform::Vector3 space{0};
    float force = 30;

    /// Drops every carried item where it is and jumps 3 units along world +x in 1 s.
    void ForceRepalDOJump();
    int GetDeckCount() const { return static_cast<int>(deck.size()); }
    STATE GetState() const { return state; }

    void OnCreate() override;
    void OnFrame() override;

    /// Declares the private state the debug inspector shows (and edits) beside the settings.
    static void ReflectState(platform::TypeBuilder<AIController>& type);

private:
    /// What it carries. The character itself never stacks anything; the inspector may.
    std::vector<platform::Ref<platform::SceneObject>> deck;
    platform::Ref<platform::CharacterController> cctrl;
    platform::Ref<platform::BehaviourTree> bt;
    platform::Vector3 collSize{0};
    platform::Vector3 collScale{0};
    STATE state = STATE::Accept;
};

}  // namespace Tovrin
