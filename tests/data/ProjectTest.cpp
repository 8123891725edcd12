/*
 * Checks how project settings are read from JSON: first from the game's own project.json on disk,
 * then from a table of short faulty texts. The table goes straight to ReadProjectSettings under
 * the name "p.json", which the error lines then carry. Each faulty text must be refused with one
 * log line of exact wording, and the settings passed in must stay as they were.
 */
#include "DataTest.h"

using namespace platform;

TEST(ProjectSettingsFile, GameProjectGivesTagsLayersCollisionsAndBuildOrder) {
    ProjectSettings s;
    ASSERT_TRUE(LoadProjectSettings(std::string(CROWD_ASSETS_DIR) + "/project.json", s));
    EXPECT_TRUE(s.HasTag("Collector1"));
    EXPECT_TRUE(s.HasTag("unGrabbed"));
    EXPECT_EQ(s.NameToLayer("GrabItem"), 7);
    // A layer number without a name reads back as an empty text.
    EXPECT_EQ(s.LayerToName(3), "");
    const int stickman = s.NameToLayer("Stickman");
    EXPECT_FALSE(s.LayersCollide(stickman, stickman));
    EXPECT_FALSE(s.LayersCollide(s.NameToLayer("Leader"), stickman));
    EXPECT_TRUE(s.LayersCollide(s.NameToLayer("Ground"), stickman));
    EXPECT_EQ(s.workerThreads, 4);
}

TEST(ProjectSettingsFile, RefusedSettingsNameThePathAndChangeNothing) {
    struct Case {
        const char* json;
        const char* message;
    };
    // A message gives the source name, the JSON path of the faulty value, what was expected and
    // mostly what was found: in ["Player", 3] the 3 sits at index 1, hence /tags/1 and "got 3".
    // Thread counts are tried just outside both ends of 0..64, and 2.5 is in range but not whole.
    const Case cases[] = {
        {R"({"layers": {"32": "Deep"}})", "p.json: /layers/32: expected a layer number 0..31, got \"32\""},
        {R"({"layers": {"x": "Deep"}})", "p.json: /layers/x: expected a layer number 0..31, got \"x\""},
        {R"({"tags": ["Player", 3]})", "p.json: /tags/1: expected a non-empty text, got 3"},
        {R"({"ignoreCollisions": [["Default", "Nowhere"]]})",
         "p.json: /ignoreCollisions/0/1: expected a layer name, got \"Nowhere\""},
        {R"({"ignoreCollisions": [["Default"]]})",
         "p.json: /ignoreCollisions/0: expected a pair of layer names, got a list"},
        {R"({"buildScene": []})",
         "p.json: /buildScene: expected one of tags, layers, ignoreCollisions, buildScenes, "
         "navigationMaxCells, workerThreads, menuModes, got \"buildScene\""},
        {R"({"buildScenes": ["a"], "menuModes": [{"label": "Run", "scene": "b"}]})",
         "p.json: /menuModes/0/scene: expected a scene of buildScenes, got \"b\""},
        {R"({"menuModes": [{"label": "Run", "scene": "kept", "colour": "#fff"}]})",
         "p.json: /menuModes/0/colour: expected one of label, scene, color, got \"colour\""},
        {R"({"menuModes": [{"scene": "kept"}]})", "p.json: /menuModes/0: expected a label and a scene"},
        {R"({"navigationMaxCells": 0})",
         "p.json: /navigationMaxCells: expected a whole number of cells from 1 to 268435456, got 0"},
        {R"({"navigationMaxCells": 1e12})",
         "p.json: /navigationMaxCells: expected a whole number of cells from 1 to 268435456, got "
         "1000000000000.0"},
        {R"({"workerThreads": -1})",
         "p.json: /workerThreads: expected a whole number of threads from 0 to 64, got -1"},
        {R"({"workerThreads": 65})",
         "p.json: /workerThreads: expected a whole number of threads from 0 to 64, got 65"},
        {R"({"workerThreads": 2.5})",
         "p.json: /workerThreads: expected a whole number of threads from 0 to 64, got 2.5"},
    };
    for (const Case& c : cases) {
        ProjectSettings s;
        // Set before the read, so that a refusal which had already cleared or replaced something
        // would show.
        s.buildScenes = {"kept"};
        LogCapture log;
        EXPECT_FALSE(ReadProjectSettings(c.json, "p.json", s)) << c.json;
        // Must stop the test on failure, because the next line indexes the first log line.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].text, c.message);
        EXPECT_EQ(s.buildScenes, std::vector<std::string>{"kept"});
        EXPECT_EQ(s.NameToLayer("Default"), 0);
    }
}
