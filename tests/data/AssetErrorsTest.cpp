// Every loader of the one pipeline refuses a faulty file with the same message: the file under
// the assets folder, the JSON pointer of the fault, what was expected and what was found.
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/bt/TreeAsset.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/ProjectLoader.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "tests/common/ScratchAssets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Tests write a faulty file with Write and pass the same path to Refusal, which picks the loader
// from the leading folder: scenes/ and trees/ have their own, and any other path is read as an
// animator controller. The path must therefore be relative to the assets folder and carry its
// extension.
class AssetErrors : public ScratchAssets {
protected:
    /// Loads the file as what its folder holds; the one error line it logged.
    std::string Refusal(const std::string& path) {
        // Declared before the load so that it catches the lines the load writes, and local so that
        // the count of one error covers this file alone.
        LogCapture log;
        bool loaded = false;
        // The loaders take names without extension: "trees/bad.json" gives the stem "bad", and
        // "trees/" is put back in front of it below.
        const std::string name = fs::path(path).stem().string();
        if (path.starts_with("scenes/")) {
            World world;
            loaded = world.Module<SceneLoader>().LoadScene(name);
        } else if (path.starts_with("trees/")) {
            loaded = TreeAsset::Load("trees/" + name) != nullptr;
        } else {
            loaded = AnimatorController::Load("anim/" + name) != nullptr;
        }
        EXPECT_FALSE(loaded) << path;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << path;
        // An empty log gives an empty string instead of an access past the end, so the caller's
        // comparison fails with a readable difference. Otherwise the first line is returned
        // whatever its level, so a line logged ahead of the error would fail the comparison too.
        return log.Lines().empty() ? std::string() : log.Lines()[0].text;
    }
};

/// "assets/<folder>/<name>.json: /<pointer>: expected <what>, got <found>": lower-case folder and
/// name, a pointer without spaces, and some text on both sides of ", got".
bool HasTheOneShape(const std::string& m) {
    // Both lambdas share this cursor and move it forward over what they match. A literal that does
    // not match leaves it alone, and compare() near the end of the text reports a difference
    // rather than reading beyond it.
    std::size_t i = 0;
    const auto word = [&] {
        const std::size_t from = i;
        while (i < m.size() && m[i] >= 'a' && m[i] <= 'z') ++i;
        return i > from;
    };
    const auto literal = [&](std::string_view text) {
        if (m.compare(i, text.size(), text) != 0) return false;
        i += text.size();
        return true;
    };
    // The order of the calls is the grammar, since each one continues where the last stopped. For
    // "assets/trees/bad.json: /root" the cursor ends just behind the pointer's first slash, so the
    // bare pointer "/" of an unreadable file passes as well.
    if (!literal("assets/") || !word() || !literal("/") || !word() || !literal(".json: /")) return false;
    const std::size_t expected = m.find(": expected ", i);
    // The separator ": expected " holds its own first space one place after the colon. With a
    // pointer free of spaces, find returns expected + 1 and the test passes; a space inside the
    // pointer gives a smaller position and fails.
    if (expected == std::string::npos || m.find(' ', i) < expected) return false;
    i = expected + std::string_view(": expected ").size();
    // Searching from the end splits at the last ", got ", so the description of what was expected
    // may contain commas or even the same words.
    const std::size_t got = m.rfind(", got ");
    return got != std::string::npos && got > i && got + std::string_view(", got ").size() < m.size() &&
           m.find('\n') == std::string::npos;
}

/// A tree of `depth` inverters around one idle task.
std::string Nested(int depth) {
    // Built with loops, so a depth of 100000 costs the test itself no stack. Nested(1) gives
    // {"root":{"type":"Inverter","children":[{"type":"Idle"}]}}, which is two task nodes: the
    // result has depth + 1 of them.
    std::string text = R"({"root":)";
    for (int i = 0; i < depth; ++i) text += R"({"type":"Inverter","children":[)";
    text += R"({"type":"Idle"})";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "}";
}

}  // namespace

// Each case is written to disk and read by its own loader, and the whole message is compared, so a
// change of wording in one loader shows up here.
TEST_F(AssetErrors, EveryLoaderNamesFilePointerExpectedAndFound) {
    struct Case {
        const char* path;
        std::string text;
        const char* message;  // after "assets/"
    };
    // The numbers sit just past their type's limit: 1e39 fits a double but exceeds a float's
    // maximum of about 3.4e38, 4294967296 is 2 to the power 32, and 1e999 is beyond a double. The
    // cut-off text {"root": has 8 characters, so the syntax error is reported at column 9.
    const Case cases[] = {
        {"scenes/bad.json", R"({"objects":[{"name":"A","position":[0,"up",0]}]})",
         "scenes/bad.json: /objects/0/position: expected a 3D vector [x, y, z], got a list"},
        {"trees/bad.json",
         R"({"root":{"type":"Sequence","children":[{"type":"Idle"},{"type":"Wait","waitTime":"soon"}]}})",
         "trees/bad.json: /root/children/1/waitTime: expected a number, got \"soon\""},
        {"anim/bad.json", R"({"layers":[{"weight":"heavy","states":[{"name":"A"}]}]})",
         "anim/bad.json: /layers/0/weight: expected a weight in 0..1, got \"heavy\""},
        // Numbers a float cannot hold are named where they stand, in every loader.
        {"scenes/huge.json", R"({"objects":[{"name":"A","position":[0,1e39,0]}]})",
         "scenes/huge.json: /objects/0/position/1: expected a number within the range of a float, got 1e+39"},
        {"trees/huge.json", R"({"root":{"type":"Wait","waitTime":1e39}})",
         "trees/huge.json: /root/waitTime: expected a number within the range of a float, got 1e+39"},
        {"trees/far.json",
         R"({"root":{"type":"SetSharedVector3","variable":{"variable":"v"},"value":[0,-1e39,0]}})",
         "trees/far.json: /root/value/1: expected a number within the range of a float, got -1e+39"},
        {"trees/count.json",
         R"({"variables":{"n":{"type":"int","value":4294967296}},"root":{"type":"Idle"}})",
         "trees/count.json: /variables/n/value: expected a whole number within the range of an int, got "
         "4294967296"},
        {"anim/far.json", R"({"layers":[{"states":[{"name":"A","rootMotion":[0,0,1e39]}]}]})",
         "anim/far.json: /layers/0/states/0/rootMotion/2: expected a number within the range of a float, got "
         "1e+39"},
        // A number too large for a double stops the JSON reader itself.
        {"scenes/inf.json", R"({"objects":[{"name":"A","position":[0,1e999,0]}]})",
         "scenes/inf.json: /: expected JSON text, got a number too large to read"},
        {"trees/inf.json", R"({"root":{"type":"Wait","waitTime":1e999}})",
         "trees/inf.json: /: expected JSON text, got a number too large to read"},
        {"anim/inf.json", R"({"layers":[{"weight":1e999,"states":[{"name":"A"}]}]})",
         "anim/inf.json: /: expected JSON text, got a number too large to read"},
        {"trees/syntax.json", R"({"root":)",
         "trees/syntax.json: /: expected JSON text, got a syntax error at line 1, column 9"},
    };
    for (const Case& c : cases) {
        Write(c.path, c.text);
        const std::string message = Refusal(c.path);
        EXPECT_EQ(message, std::string("assets/") + c.message);
        // Checked in addition to the exact text, so a new case whose loader and expected message
        // agree on some other form still fails.
        EXPECT_TRUE(HasTheOneShape(message)) << message;
    }
}

// Tests the limit from both sides: 63 inverters and the idle task make exactly the 64 nodes
// allowed, while the second file goes far beyond.
TEST_F(AssetErrors, TreesNestedTooDeepAreRefusedWithoutRecursingIntoThem) {
    Write("trees/deep.json", Nested(63));  // 64 task nodes
    EXPECT_NE(TreeAsset::Load("trees/deep"), nullptr);
    // Far past what the stack could take if every level were read by recursion.
    Write("trees/deeper.json", Nested(100000));
    // The pointer names the first node over the limit. "/root" is level 1 and each "/children/0"
    // goes one deeper, so 64 of them lead to level 65.
    std::string pointer = "/root";
    for (int i = 0; i < 64; ++i) pointer += "/children/0";
    EXPECT_EQ(Refusal("trees/deeper.json"), "assets/trees/deeper.json: " + pointer +
                                                ": expected task nodes nested at most 64 deep, got deeper");
}

// Twenty Animators ask for the same faulty controller. The scene itself still loads, and the log
// must hold one line about the file and one about the field, not twenty of each.
TEST_F(AssetErrors, ABadControllerIsReadAndReportedOnceForAWholeCrowd) {
    Write("anim/bad.json", R"({"layers":[{"weight":1e39,"states":[{"name":"A"}]}]})");
    std::string objects;
    // The comma goes in front of every object except the first, where i is 0, because JSON allows
    // none after the last element.
    for (int i = 0; i < 20; ++i)
        objects += std::string(i ? "," : "") +
                   R"({"name":"Stickman","components":[{"type":"Animator","controller":"anim/bad"}]})";
    LogCapture log;
    World world;
    ASSERT_TRUE(world.Module<SceneLoader>().LoadSceneText(R"({"objects":[)" + objects + "]}", "crowd.json"));
    world.Tick(1 / 60.f);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "assets/anim/bad.json: /layers/0/weight: expected a weight in 0..1, got 1e+39"),
              1);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "Stickman: Animator: field 'controller': \"anim/bad\" could not be loaded"),
              1);
    // With the two lines above counted once each, a total of 2 shows that no other error was
    // logged by the load or the tick.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(world.caughtErrors(), 0);
}

// A refused template or data asset is said once, however many objects ask for it.
TEST_F(AssetErrors, ARefusedAssetIsReportedOnceForAllItsUsers) {
    Write("templates/bad.json", R"({"type":"ObjectTemplate","root":{"name":3}})");
    LogCapture log;
    // Each of the five loads must return null, including the later ones that log nothing; a caller
    // can't tell from the log alone that its own request failed.
    for (int user = 0; user < 5; ++user) EXPECT_EQ(Resources::Load("templates/bad"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "assets/templates/bad.json: /root/name:"), 1);
}

// Bindings that would call back into the event that calls them never load: the loop is named
// from the binding that closes it. A chain that ends loads.
TEST_F(AssetErrors, BindingsThatLoopBackIntoTheirEventAreRefusedAtLoad) {
    struct Case {
        const char* what;
        const char* objects;
        const char* message;  // empty: the scene loads
    };
    // The second case shows where a loop is reported: A clicks B and B clicks A, and the fault
    // lies at /objects/1, the binding that leads back, not at the first button. The last case has
    // the same first binding but B has none, so its empty message means that the scene must load.
    const Case cases[] = {
        {"a button that clicks itself",
         R"({"name": "Play", "id": "play", "components": [{"type": "Button",
             "onClick": [{"target": "#play", "method": "Click"}]}]})",
         "loop.json: /objects/0/components/0/onClick/0/method: expected a method that does not raise onClick "
         "again, got \"Click\" (onClick -> Play:Button.Click -> onClick)"},
        {"two buttons that click each other",
         R"({"name": "A", "id": "a", "components": [{"type": "Button", "onClick": [{"target": "#b", "method": "Click"}]}]},
            {"name": "B", "id": "b", "components": [{"type": "Button", "onClick": [{"target": "#a", "method": "Click"}]}]})",
         "loop.json: /objects/1/components/0/onClick/0/method: expected a method that does not raise onClick "
         "again, got \"Click\" (onClick -> B:Button.Click -> onClick -> A:Button.Click -> onClick)"},
        {"a win that wins again",
         R"({"name": "GameLogic", "id": "logic", "components": [{"type": "GameLogicController",
             "OnGameSuccess": [{"target": "#logic", "method": "GameSuccess"}]}]})",
         "loop.json: /objects/0/components/0/OnGameSuccess/0/method: expected a method that does not raise "
         "OnGameSuccess again, got \"GameSuccess\" (OnGameSuccess -> "
         "GameLogic:GameLogicController.GameSuccess -> "
         "OnGameSuccess)"},
        {"an animation event relayed back into itself",
         R"({"name": "Body", "id": "body", "components": [{"type": "AnimEvent",
             "OnTriggerPointWithStr": [{"target": "#body", "method": "AE_TriggerPointWithStr"}]}]})",
         "loop.json: /objects/0/components/0/OnTriggerPointWithStr/0/method: expected a method that does not "
         "raise OnTriggerPointWithStr again, got \"AE_TriggerPointWithStr\" (OnTriggerPointWithStr -> "
         "Body:AnimEvent.AE_TriggerPointWithStr -> OnTriggerPointWithStr)"},
        {"a chain of clicks that ends",
         R"({"name": "A", "id": "a", "components": [{"type": "Button", "onClick": [{"target": "#b", "method": "Click"}]}]},
            {"name": "B", "id": "b", "components": [{"type": "Button"}]})",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        World world;
        // The cases hold the bare list items, so the text around them is added here; two objects
        // in one case bring their own comma.
        const bool loaded = world.Module<SceneLoader>().LoadSceneText(
            std::string(R"({"objects": [)") + c.objects + "]}", "loop.json");
        EXPECT_EQ(loaded, std::string(c.message).empty());
        if (!loaded) {
            // An assertion and not an expectation, because the next line reads the first log entry
            // and must not run on an empty list.
            ASSERT_EQ(log.Count(LogLevel::Error), 1);
            EXPECT_EQ(log.Lines()[0].text, c.message);
        }
    }
}
