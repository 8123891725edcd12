/*
 * Builds and tests the tags that tell the teams apart, each a fixed word followed by the team
 * index in decimal digits.
 */
#include "crowd/TeamTags.h"

#include <charconv>

namespace TeamTags {

namespace {
std::string WithIndex(std::string_view word, int index) {
    std::string out(word);
    char digits[16];
    // A 32-bit int needs at most 11 characters with its sign, so the buffer suffices and the error
    // code can be ignored.
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, index);
    (void)ec;
    out.append(digits, end);
    return out;
}
}  // namespace

std::string PuppetTag(int queueIndex) { return WithIndex(kPuppet, queueIndex); }
std::string CollectorTag(int queueIndex) { return WithIndex(kCollector, queueIndex); }

bool IsPuppetTag(std::string_view tag) { return tag.starts_with(kPuppet); }

bool IsRivalPuppetTag(std::string_view tag, int ownQueueIndex) {
    if (!IsPuppetTag(tag)) return false;
    // Compare the digits in place: this runs for every sensed neighbour every physics step.
    const std::string_view rest = tag.substr(kPuppet.size());
    if (rest.empty()) return true;
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, ownQueueIndex);
    (void)ec;
    // The whole remainder is compared: for own index 1, a remainder of 12 is a rival.
    return rest != std::string_view(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace TeamTags
