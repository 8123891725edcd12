#pragma once
// The platform's demo scene, shown until the race exists: a ground, a leader that runs where the
// finger points with a crowd of stick figures behind it and a trail, crates turning on a routine,
// a dancer and a score line on the screen.

#include "platform/core/World.h"

#include <nlohmann/json_fwd.hpp>

namespace crowdrace {

/// Builds the demo into `world` (its camera, ground, figures and overlay).
void BuildDemo(platform::World& world);
/// What the demo did, for the run's summary.
void DescribeDemo(const platform::World& world, nlohmann::json& out);

}  // namespace crowdrace
