/*
 * Tests how animator controllers are read from JSON text and from the assets folder. The parsing
 * tests feed small documents straight to Parse and check the result and the log; the loading tests
 * set the resource root first and go through Load, which also shares controllers and checks paths.
 * Each LogCapture covers only its own scope, so the counts belong to the calls made while it
 * lives.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace platform;

// Each case must return null and log exactly one error that holds both the file name and the
// pointer to the faulty value.
TEST(AnimatorController, RefusesBadFilesNamingTheJsonPointer) {
    struct Case {
        const char* json;
        const char* where;  // JSON pointer the error must name
    };
    // Indices in the pointers count from zero, so the duplicate name is reported at states/1, the
    // second of the two, and not at the first.
    const Case cases[] = {
        {R"({"layers": [ { "states": [ {"name": "A", "length": 1} ] } )",
         "/: expected JSON text, got a syntax error"},
        {R"({"layers": []})", "/layers: expected"},
        {R"({"layers": [ { "states": [ {"length": 1} ] } ]})", "/layers/0/states/0/name: expected"},
        {R"({"layers": [ { "states": [ {"name": "A", "length": 0} ] } ]})",
         "/layers/0/states/0/length: expected"},
        {R"({"layers": [ { "states": [ {"name": "A"}, {"name": "A"} ] } ]})",
         "/layers/0/states/1/name: expected"},
        {R"({"layers": [ { "defaultState": "B", "states": [ {"name": "A"} ] } ]})",
         "/layers/0/defaultState: expected"},
        {R"({"layers": [ { "states": [ {"name": "A", "length": 1, "events": [ {"time": 2, "method": "X"} ]} ] } ]})",
         "/layers/0/states/0/events/0/time: expected"},
        {R"({"layers": [ { "states": [ {"name": "A", "transitions": [ {"to": "Z", "exitTime": 1} ]} ] } ]})",
         "/layers/0/states/0/transitions/0/to: expected"},
        {R"({"layers": [ { "states": [ {"name": "A", "transitions": [ {"to": "A"} ]} ] } ]})",
         "/layers/0/states/0/transitions/0: expected"},
        {R"({"parameters": [ {"name": "f", "type": "float"} ],
             "layers": [ { "states": [ {"name": "A"} ], "anyState": [ {"to": "A",
               "conditions": [ {"parameter": "f", "mode": "equals", "threshold": 1} ]} ] } ]})",
         "/layers/0/anyState/0/conditions/0/mode: expected"},
        {R"({"parameters": [ {"name": "t", "type": "trigger"} ],
             "layers": [ { "states": [ {"name": "A", "transitions": [ {"to": "A", "conditions": [ {"parameter": "u"} ]} ]} ] } ]})",
         "/layers/0/states/0/transitions/0/conditions/0/parameter: expected"},
        {R"({"parameters": [ {"name": "i", "type": "integer"} ], "layers": [ { "states": [ {"name": "A"} ] } ]})",
         "/parameters/0/type: expected"},
        {R"({"layers": [ { "weight": 2, "states": [ {"name": "A"} ] } ]})", "/layers/0/weight: expected"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps earlier errors out of the count.
        LogCapture log;
        EXPECT_EQ(AnimatorController::Parse(c.json, "anim/Bad.json"), nullptr) << c.json;
        // Stops the test when nothing was logged, since the last check's message reads the first
        // log line.
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.json;
        EXPECT_TRUE(log.Contains("anim/Bad.json")) << c.json;
        EXPECT_TRUE(log.Contains(c.where)) << log.Lines()[0].text;
    }
}

// The misspelt key costs a warning but not the controller, and the length keeps its default of 1.
// State A names B before B is declared, so targets can only be resolved once all the states are
// known; B ends up as index 1.
TEST(AnimatorController, UnknownKeysAreWarnedAndTransitionsMayPointForward) {
    LogCapture log;
    auto c = AnimatorController::Parse(R"({"layers": [ { "states": [
        {"name": "A", "lenght": 3, "transitions": [ {"to": "B", "exitTime": 1} ]}, {"name": "B"} ] } ]})",
                                       "anim/Typo.json");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "/layers/0/states/0/lenght"), 1);
    EXPECT_FLOAT_EQ(c->layers[0].states[0].length, 1.0f);
    EXPECT_EQ(c->layers[0].states[0].transitions[0].to, 1);
}

TEST(AnimatorController, EveryShippedControllerLoadsCleanly) {
    // Load resolves its paths against this root, so it has to be set before the first call.
    Resources::SetRoot(CROWD_ASSETS_DIR);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CROWD_ASSETS_DIR) + "/anim")) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        LogCapture log;
        // Resource paths are written without the extension, hence the stem.
        const std::string path = "anim/" + entry.path().stem().string();
        auto c = AnimatorController::Load(path);
        EXPECT_NE(c, nullptr) << path;
        // The message is evaluated only on failure, when there is a line to index.
        EXPECT_TRUE(log.Lines().empty()) << path << ": " << log.Lines()[0].text;
        if (c) {
            EXPECT_EQ(c->resourcePath, path);
        }
        EXPECT_EQ(AnimatorController::Load(path), c);  // loaded once, shared
    }
    // Without this, an empty folder would pass because the loop checked nothing.
    EXPECT_GE(files, 2);
}

// The refused paths cover climbing out at once, an absolute path, climbing out from inside a
// subfolder and a drive letter.
TEST(AnimatorController, ResourcePathsStayInsideTheAssetsFolder) {
    Resources::SetRoot(CROWD_ASSETS_DIR);
    for (const char* path : {"../CMakeLists", "/etc/passwd", "anim/../../README", "C:anim"}) {
        LogCapture log;
        EXPECT_EQ(AnimatorController::Load(path), nullptr) << path;
        EXPECT_EQ(log.Count(LogLevel::Error, "leaves the assets folder"), 1) << path;
    }
    // Doubled slashes name the same file as scenes read it.
    EXPECT_EQ(AnimatorController::Load("anim//Stickman"), AnimatorController::Load("anim/Stickman"));
    LogCapture log;
    EXPECT_EQ(AnimatorController::Load("anim/NoSuchController"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "anim/NoSuchController.json: no such file"), 1);
    // The second failure still returns null but adds no error, so a missing file asked for
    // repeatedly does not flood the log.
    EXPECT_EQ(AnimatorController::Load("anim/NoSuchController"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);  // reported once
}
