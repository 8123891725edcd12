// The inspector reads and writes every kind of reflected value through the reflection alone.
#include "app/devtools/Inspector.h"

#include "platform/bt/Variable.h"
#include "platform/core/Component.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

using namespace platform;
using namespace crowdrace::devtools;

namespace {

// The values are not the positions in the list: Wild is the third name, index 2, but is stored as
// 5. An inspector that wrote the chosen index into the field would fail the "Wild" edit below.
enum class Mood { Calm = 0, Eager = 1, Wild = 5 };

struct Pocket {
    int coins = 3;
    std::string note = "hi";
};

// The defaults here double as test data. ShowsEveryValueKindAsItStands compares them as text, and
// the edit cases count on starting from them, so a changed default needs its expected strings
// changed too.
class Gadget : public Component {
public:
    bool flag = true;
    int count = 7;
    std::uint8_t small = 200;
    // Five billion does not fit in 32 bits, so a value narrowed to int anywhere on its way to the
    // widget would show up as a different number.
    std::int64_t big = -5'000'000'000;
    float speed = 2.5f;
    double precise = 0.125;
    std::string label = "abc";
    Vector2 size{1, 2};
    Vector3 offset{0, 1, 0};
    Quaternion turn = math::Euler(0, 90, 0);
    Color tint{1, 0, 0, 1};
    Mood mood = Mood::Eager;
    Ref<SceneObject> target;
    std::shared_ptr<ObjectTemplate> prefab;
    std::vector<int> steps{4, 5};
    Pocket pocket;
    SharedFloat pace{1.5f};
    LayerMaskField mask{0b1};
};

}  // namespace

PLATFORM_ENUM(Mood, {"Calm", 0}, {"Eager", 1}, {"Wild", 5});
// A struct's field names are nested under the name of the field that holds it, which gives the
// paths "pocket/coins" and "pocket/note".
PLATFORM_STRUCT(Pocket, b.Field("coins", &Pocket::coins).Field("note", &Pocket::note));
// The names given here are the keys the tests use in shown and edits. Renaming one breaks the
// tests that look it up, even if the C++ member keeps its name.
PLATFORM_COMPONENT(Gadget) {
    type.Field("flag", &Gadget::flag).Field("count", &Gadget::count).Field("small", &Gadget::small);
    type.Field("big", &Gadget::big).Field("speed", &Gadget::speed).Field("precise", &Gadget::precise);
    type.Field("label", &Gadget::label).Field("size", &Gadget::size).Field("offset", &Gadget::offset);
    type.Field("turn", &Gadget::turn).Field("tint", &Gadget::tint).Field("mood", &Gadget::mood);
    type.Field("target", &Gadget::target).Field("prefab", &Gadget::prefab).Field("steps", &Gadget::steps);
    type.Field("pocket", &Gadget::pocket).Field("pace", &Gadget::pace).Field("mask", &Gadget::mask);
}

namespace {

// Rounds to two decimals so that angles computed back from a quaternion compare as plain text:
// 89.9999 prints as 90. A tiny negative such as -0.001 becomes -0.1, rounds to -0, and the added
// 0.0f turns that into 0.
std::string Join(const float* v, int n) {
    std::ostringstream out;
    for (int i = 0; i < n; ++i) out << (i ? "," : "") << std::round(v[i] * 100) / 100 + 0.0f;  // no "-0"
    return out.str();
}

// Widgets without a window: each shown value is written down under its path ("pocket/coins"),
// and an edit given for a path is made as a user would make it.
class ScriptedWidgets : public FieldWidgets {
public:
    std::map<std::string, std::string> shown;
    // The key must equal what Path builds. An edit stays in the map after use, so it is made again
    // on every later drawing, and one whose path is never drawn has no effect and raises no error.
    std::map<std::string, std::string> edits;  // path -> new value, as typed
    std::vector<std::string> groups;

    // As in the other widgets, the value is recorded before the edit is made, so shown holds what
    // the inspector passed in and not what was typed. Any typed text other than "true" sets false.
    bool Bool(const std::string& l, bool& v) override {
        Show(l, v ? "true" : "false");
        return Edit(l, [&](const std::string& e) { v = e == "true"; });
    }
    // The typed number is passed on without being held to lo..hi. That is how "300" reaches the
    // inspector for a field limited to 0..255, leaving the clamping to the code under test.
    bool Int(const std::string& l, std::int64_t& v, std::int64_t lo, std::int64_t hi) override {
        Show(l, std::to_string(v) + " in " + std::to_string(lo) + ".." + std::to_string(hi));
        return Edit(l, [&](const std::string& e) { v = std::stoll(e); });
    }
    // std::stod also reads "nan" and "inf", which lets a test hand the inspector numbers that it
    // has to turn down.
    bool Float(const std::string& l, double& v) override {
        std::ostringstream s;
        s << v;
        Show(l, s.str());
        return Edit(l, [&](const std::string& e) { v = std::stod(e); });
    }
    bool Text(const std::string& l, std::string& v) override {
        Show(l, v);
        return Edit(l, [&](const std::string& e) { v = e; });
    }
    // The typed text needs n numbers separated by commas, such as "1,2,3" for n = 3. With too few,
    // the part read is empty and std::stof throws, which fails the test.
    bool Floats(const std::string& l, float* v, int n) override {
        Show(l, Join(v, n));
        return Edit(l, [&](const std::string& e) {
            std::istringstream in(e);
            for (int i = 0; i < n; ++i) {
                std::string part;
                std::getline(in, part, ',');
                v[i] = std::stof(part);
            }
        });
    }
    bool Colour(const std::string& l, float rgba[4]) override { return Floats(l, rgba, 4); }
    // A negative index means no current choice and shows as "?". Typing "Wild" against
    // Calm|Eager|Wild sets index 2. A name that is not in the list leaves the index alone, yet
    // still counts as an edit.
    bool Choice(const std::string& l, int& index, const std::vector<std::string>& names) override {
        std::string all;
        for (const auto& n : names) all += (all.empty() ? "" : "|") + n;
        Show(l, (index >= 0 ? names[static_cast<std::size_t>(index)] : std::string("?")) + " of " + all);
        return Edit(l, [&](const std::string& e) {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == e) index = static_cast<int>(i);
        });
    }
    // Labels are read-only: nothing looks up an edit for their path.
    void Label(const std::string& l, const std::string& v) override { Show(l, v); }
    // The group is recorded before its name is pushed, so it appears under its own path ("steps")
    // and its contents one level below ("steps/[0]"). It reports itself open each time, so the
    // caller must match it with EndGroup or later paths gain a wrong prefix.
    bool BeginGroup(const std::string& l) override {
        Show(l, "group");
        path_.push_back(l.substr(0, l.find(' ')));
        return true;
    }
    void EndGroup() override { path_.pop_back(); }

private:
    // A label counts only up to its first space, so extra text after the name does not alter the
    // path. Two labels in one group with the same first word share a path, and the later one
    // overwrites the earlier in shown.
    std::string Path(const std::string& l) const {
        std::string p;
        for (const auto& g : path_) p += g + "/";
        return p + l.substr(0, l.find(' '));
    }
    void Show(const std::string& l, const std::string& v) { shown[Path(l)] = v; }
    // Returns true whenever an edit is scripted for the path, even if it leaves the value as it
    // was. This is the "user changed it" answer that each widget gives the inspector.
    bool Edit(const std::string& l, const std::function<void(const std::string&)>& apply) {
        const auto it = edits.find(Path(l));
        if (it == edits.end()) return false;
        apply(it->second);
        return true;
    }
    // The names of the open groups, outermost first.
    std::vector<std::string> path_;
};

class InspectorTest : public ::testing::Test {
protected:
    // Only layers 0 and 6 get names, and the mask tests rest on them: the default mask 0b1 has bit
    // 0 set, so Default shows true and Ground, bit 6, shows false.
    InspectorTest() {
        project.layers[0] = "Default";
        project.layers[6] = "Ground";
        player = &world.CreateObject("Player");
        gadget = player->AddComponent<Gadget>();
        gadget->target = Ref<SceneObject>(player);
    }
    World world;
    ProjectSettings project;
    SceneObject* player = nullptr;
    Gadget* gadget = nullptr;
};

TEST_F(InspectorTest, ShowsEveryValueKindAsItStands) {
    ScriptedWidgets w;
    // With no edits scripted, drawing alone must not be reported as a change.
    EXPECT_FALSE(InspectComponent(w, *gadget, project));
    const std::map<std::string, std::string> expected = {
        {"enabled", "true"},
        {"flag", "true"},
        {"count", "7 in -2147483648..2147483647"},
        {"small", "200 in 0..255"},  // unsigned: not -56
        {"big", "-5000000000 in -9223372036854775808..9223372036854775807"},
        {"speed", "2.5"},
        {"precise", "0.125"},
        {"label", "abc"},
        {"size", "1,2"},
        {"offset", "0,1,0"},
        {"turn", "0,90,0"},
        {"tint", "1,0,0,1"},
        {"mood", "Eager of Calm|Eager|Wild"},
        {"target", "Player"},
        {"prefab", "(none)"},
        {"steps", "group"},
        {"steps/[0]", "4 in -2147483648..2147483647"},
        {"steps/[1]", "5 in -2147483648..2147483647"},
        {"pocket/coins", "3 in -2147483648..2147483647"},
        {"pocket/note", "hi"},
        {"pace/variable", ""},
        {"pace/constant", "1.5"},
        {"mask/Default", "true"},
        {"mask/Ground", "false"},
    };
    // The check runs from the expected list to what was shown, so an additional path shown by the
    // inspector does not fail it.
    for (const auto& [path, value] : expected) {
        ASSERT_TRUE(w.shown.count(path)) << path;
        EXPECT_EQ(w.shown.at(path), value) << path;
    }
}

TEST_F(InspectorTest, AnEditChangesTheComponent) {
    struct Case {
        std::string path, typed;
        std::function<bool(const Gadget&)> changed;
    };
    // Each case makes one edit and checks the one value it should change. For the mask, ticking
    // Ground adds bit 6 to the bit already set, 64 | 1 = 65, while clearing Default leaves 0.
    const std::vector<Case> cases = {
        {"flag", "false", [](const Gadget& g) { return !g.flag; }},
        {"count", "-12", [](const Gadget& g) { return g.count == -12; }},
        {"small", "300", [](const Gadget& g) { return g.small == 255; }},  // kept within the field's width
        {"big", "9000000000", [](const Gadget& g) { return g.big == 9'000'000'000; }},
        {"speed", "4.25", [](const Gadget& g) { return g.speed == 4.25f; }},
        {"precise", "0.5", [](const Gadget& g) { return g.precise == 0.5; }},
        {"label", "zip", [](const Gadget& g) { return g.label == "zip"; }},
        {"size", "3,4", [](const Gadget& g) { return g.size == Vector2(3, 4); }},
        {"offset", "1,2,3", [](const Gadget& g) { return g.offset == Vector3(1, 2, 3); }},
        {"turn", "0,180,0",
         [](const Gadget& g) { return std::fabs(glm::dot(g.turn, math::Euler(0, 180, 0))) > 0.9999f; }},
        {"tint", "0,1,0,0.5", [](const Gadget& g) { return g.tint == Color(0, 1, 0, 0.5f); }},
        {"mood", "Wild", [](const Gadget& g) { return g.mood == Mood::Wild; }},
        {"steps/[1]", "9",
         [](const Gadget& g) {
             return g.steps == std::vector<int>{4, 9};
         }},
        {"pocket/coins", "8", [](const Gadget& g) { return g.pocket.coins == 8; }},
        {"pocket/note", "yo", [](const Gadget& g) { return g.pocket.note == "yo"; }},
        {"pace/constant", "3",
         [](const Gadget& g) { return !g.pace.IsBound() && g.pace.constant() == 3.0f; }},
        {"pace/variable", "tempo",
         [](const Gadget& g) { return g.pace.IsBound() && g.pace.variableName() == "tempo"; }},
        {"mask/Ground", "true", [](const Gadget& g) { return g.mask.value == ((1u << 6) | 1u); }},
        {"mask/Default", "false", [](const Gadget& g) { return g.mask.value == 0; }},
        {"enabled", "false", [](const Gadget& g) { return !g.enabled(); }},
    };
    for (const Case& c : cases) {
        // A new Gadget for each case starts from the defaults, so no case sees the edit of an
        // earlier one.
        auto& g = *player->AddComponent<Gadget>();
        ScriptedWidgets w;
        w.edits[c.path] = c.typed;
        EXPECT_TRUE(InspectComponent(w, g, project)) << c.path;
        EXPECT_TRUE(c.changed(g)) << c.path << " after typing " << c.typed;
    }
}

TEST_F(InspectorTest, EditsThatWouldCorruptAValueAreNotTaken) {
    gadget->mood = static_cast<Mood>(9);  // a value the names do not cover
    gadget->pace.BindTo("tempo");
    ScriptedWidgets w;
    // One infinite part has to leave the whole offset as it was, not just its x. The mood edit
    // picks the entry for the unnamed value, at index 3 after the three names; storing that index
    // would turn 9 into 3.
    w.edits = {{"speed", "nan"}, {"offset", "inf,0,0"}, {"mood", "(value 9)"}, {"pace/variable", ""}};
    InspectComponent(w, *gadget, project);
    EXPECT_EQ(w.shown["mood"], "(value 9) of Calm|Eager|Wild|(value 9)");
    EXPECT_EQ(gadget->speed, 2.5f);
    EXPECT_EQ(gadget->offset, Vector3(0, 1, 0));
    EXPECT_EQ(static_cast<int>(gadget->mood), 9);
    // Clearing the variable's name falls back to the constant it had.
    EXPECT_FALSE(gadget->pace.IsBound());
    EXPECT_EQ(gadget->pace.constant(), 1.5f);
}

TEST_F(InspectorTest, TheObjectsOwnSettingsAndTransformAreEdited) {
    ScriptedWidgets w;
    // The layer is typed by its name but stored as its number, so "Ground" must end up as 6, the
    // slot the fixture gave that name.
    w.edits = {{"name", "Hero"},    {"tag", "Player"},     {"layer", "Ground"},
               {"active", "false"}, {"position", "1,2,3"}, {"scale", "2,2,2"}};
    EXPECT_TRUE(InspectObject(w, *player, project));
    EXPECT_EQ(player->name, "Hero");
    EXPECT_EQ(player->tag, "Player");
    EXPECT_EQ(player->layer, 6);
    EXPECT_FALSE(player->activeSelf());
    EXPECT_EQ(player->transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(player->transform().localScale(), Vector3(2, 2, 2));
}

}  // namespace
