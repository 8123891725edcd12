#pragma once
// What a pad says as it acts: when the player's leader runs over it, its sign floats up over the
// pad ("×2!") and the crowd's bubble swells with the change; when a used pad comes up again
// elsewhere, "×2 here!" floats up where it rises, so the player sees where it went.

#include "platform/core/Asset.h"
#include "platform/core/Component.h"

#include <memory>
#include <string>

class TriggerArea;

class PadCallout : public platform::Component {
public:
    /// The pad; empty takes the one on this object.
    platform::Ref<TriggerArea> pad;
    /// The floating callout: a world canvas whose first text reads the callout.
    std::shared_ptr<platform::ObjectTemplate> callout;
    /// Height over the pad where callouts start. [m]
    float height = 1.6f;

    void OnStart() override;

    /// The pad's sign as the callout reads it: "×2", "+5", "-3", "÷2".
    std::string Sign() const;

private:
    void Say(const std::string& words);
    void Used(int team, int change);
};
