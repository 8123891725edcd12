#pragma once
// What the player sees and hears of the formation along the run: a lipstick joining, a row filling
// up, and every loss marked where it happens (a "−3" rising over the obstacle, door post or lips
// that took them, and a puff), each loss counted by what caused it.

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <memory>
#include <vector>

namespace platform {
class Collider;
class Text;
}  // namespace platform
namespace Tovrin::Group {
class GroupManager;
}
class Lips;

class RunnerFeedback : public platform::Component {
public:
    /// What a loss was caused by.
    enum class Cause { Obstacle, Door, Lips };

    platform::Ref<Tovrin::Group::GroupManager> group;
    /// The posts of the level's doors: losses to them count as "to doors", not "to obstacles".
    std::vector<platform::Ref<platform::Collider>> doorPosts;
    /// The rising mark: a world-space canvas whose first Text child gets the number.
    std::shared_ptr<platform::ObjectTemplate> markPrefeb;
    /// A small puff dropped where each lipstick was lost (optional).
    std::shared_ptr<platform::ObjectTemplate> puffPrefeb;
    /// Losses to the same thing within this time add up on one mark. [seconds >= 0]
    float mergeSeconds = 0.6f;
    /// How long a mark rises before it is gone, and how far. [seconds > 0, metres]
    float markSeconds = 1.1f;
    float markRise = 1.4f;

    int lostTo(Cause cause) const { return lost_[static_cast<int>(cause)]; }

    void OnStart() override;
    void OnFrame() override;

private:
    struct Mark {
        const void* source = nullptr;
        platform::Ref<platform::Text> text;
        int count = 0;
        double at = 0;
    };
    void Lost(platform::Transform& item);
    void ShowMark(const void* source, const platform::Vector3& where);
    std::vector<platform::Ref<platform::Transform>> Members() const;

    std::vector<platform::Ref<platform::Transform>> members_;
    std::vector<Mark> marks_;
    int lost_[3] = {0, 0, 0};
    int lastJoined_ = 0;
    int lastFullRows_ = 0;
    bool lostThisFrame_ = false;
};
