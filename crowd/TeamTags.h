#pragma once
// How the crowd race's objects recognise one another on contact: a team index written after a
// word makes the tag of a team's stickmen ("Puppet0") and of its car volume ("Collector12").

#include <string>
#include <string_view>

namespace TeamTags {

/// The team the player steers; the rival is team 1.
inline constexpr int kPlayerTeam = 0;

inline constexpr std::string_view kPuppet = "Puppet";
inline constexpr std::string_view kCollector = "Collector";
/// A good lying free for any hand of either team.
inline constexpr std::string_view kUnGrabbed = "unGrabbed";
/// A good held by a hand or handed to a car: no other hand takes it.
inline constexpr std::string_view kGrabbed = "Grabbed";
/// Layers of a free good and of a held or handed-over one.
inline constexpr const char* kGrabItemLayer = "GrabItem";
inline constexpr const char* kGrabbedItemLayer = "GrabbedItem";

/// "Puppet" followed by the index in decimal, no separator.
std::string PuppetTag(int queueIndex);
/// "Collector" followed by the index in decimal, no separator.
std::string CollectorTag(int queueIndex);
/// The tag starts with "Puppet" (a stickman of some team, or one with no index).
bool IsPuppetTag(std::string_view tag);
/// A stickman tag that is not the own team's: a bare "Puppet" counts as a rival too.
bool IsRivalPuppetTag(std::string_view tag, int ownQueueIndex);

}  // namespace TeamTags
