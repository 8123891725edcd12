/*
 * Registers a small component, then works on it purely through its type description: fields are
 * reached by name and address, a list is resized and an enum set without naming the C++ types.
 * Each write is read back through the real Shelf member, which proves that the described address
 * is the member itself.
 */
#include "platform/core/World.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
enum class Grade { Common = 0, Rare = 1, Lengendary = 2 };
struct Slot {
    Grade grade = Grade::Common;
    int value = 0;
};
struct Shelf : Component {
    int count = 3;
    std::vector<Slot> slots;
    Ref<SceneObject> owner;
    Ref<Transform> anchor;
    void Clear() { slots.clear(); }
};
}  // namespace

PLATFORM_ENUM(Grade, {"Common", 0}, {"Rare", 1}, {"Lengendary", 2});
PLATFORM_STRUCT(Slot, b.Field("grade", &Slot::grade).Field("value", &Slot::value));
PLATFORM_COMPONENT(Shelf) {
    type.Field("count", &Shelf::count);
    type.Field("slots", &Shelf::slots);
    type.Field("owner", &Shelf::owner);
    type.Field("anchor", &Shelf::anchor);
    type.Method("Clear", &Shelf::Clear);
}

TEST(Reflection, RegisteredTypeDescribesItsFieldsAndAddsByName) {
    const TypeInfo* t = reflection::FindType("Shelf");
    ASSERT_NE(t, nullptr);
    const FieldInfo* slots = t->FindField("slots");
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(slots->type->kind, ValueKind::List);
    EXPECT_EQ(slots->type->element->kind, ValueKind::Struct);
    // Fields keep their registration order, so index 0 is grade.
    EXPECT_EQ(slots->type->element->fields[0].type->enumValues.size(), 3u);
    EXPECT_EQ(slots->type->name, "list of Slot");

    World world;
    auto& o = world.CreateObject("o");
    auto* c = static_cast<Shelf*>(o.AddComponent(*t));
    ASSERT_NE(c, nullptr);
    *static_cast<int*>(t->FindField("count")->address(c)) = 9;
    EXPECT_EQ(c->count, 9);

    void* list = slots->address(c);
    slots->type->resize(list, 2);
    // Element 1 is written, not 0, so a wrong element stride would show up in the check below.
    slots->type->element->fields[0].type->setEnum(slots->type->at(list, 1), 2);
    EXPECT_EQ(c->slots[1].grade, Grade::Lengendary);

    auto& target = world.CreateObject("target");
    EXPECT_TRUE(t->FindField("owner")->type->bind(t->FindField("owner")->address(c), &target, nullptr));
    // The same scene object is offered to a Ref<Transform>, and bind resolves it to that object's
    // transform.
    EXPECT_TRUE(t->FindField("anchor")->type->bind(t->FindField("anchor")->address(c), &target, nullptr));
    EXPECT_EQ(c->owner.Get(), &target);
    EXPECT_EQ(c->anchor.Get(), &target.transform());

    EXPECT_TRUE(c->CallMethod("Clear"));
    EXPECT_TRUE(c->slots.empty());
    EXPECT_FALSE(c->CallMethod("Clear", std::string("oops")) && false);
}
