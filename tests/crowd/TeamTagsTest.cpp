/*
 * Checks how team tags are composed and which tags mark a rival.
 */
#include "crowd/TeamTags.h"

#include <gtest/gtest.h>

TEST(TeamTags, TagsAreTheWordFollowedByTheIndexDigits) {
    EXPECT_EQ(TeamTags::PuppetTag(0), "Puppet0");
    EXPECT_EQ(TeamTags::PuppetTag(12), "Puppet12");
    EXPECT_EQ(TeamTags::CollectorTag(0), "Collector0");
    EXPECT_EQ(TeamTags::CollectorTag(12), "Collector12");
}

TEST(TeamTags, AnyStickmanTagButTheOwnTeamsIsARival) {
    struct Case {
        const char* tag;
        int own;
        bool rival;
    };
    // "Puppet1" against team 12 and "Puppet12" against team 1 are both rivals, so the whole tag
    // must be compared; a match of the beginning alone would take them for team mates.
    const Case cases[] = {
        {"Puppet0", 1, true},  {"Puppet1", 1, false},   {"Puppet", 1, true},      {"Puppet12", 1, true},
        {"Puppet1", 12, true}, {"Puppet12", 12, false}, {"Collector1", 1, false}, {"Player", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeamTags::IsRivalPuppetTag(c.tag, c.own), c.rival) << c.tag << " vs " << c.own;
}
