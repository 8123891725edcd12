/*
 * Checks placement, hierarchy and change tracking of Transform on objects created in a World.
 * Positions and directions are compared with values worked out by hand, within a small tolerance
 * because they pass through rotations. The later tests cover two ways to notice a change: version
 * numbers, read before and after it, and a list of moved transforms per world, which TakeMoved
 * hands over and empties.
 */
#include "platform/core/World.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
// Compares each axis on its own, so a failure tells which one is off. The failure is reported at
// these lines, not at the caller's.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, EulerConventionYawTurnsForwardIntoRight) {
    World world;
    auto& o = world.CreateObject();
    o.transform().SetEulerAngles({0, 90, 0});
    ExpectNear(o.transform().forward(), {1, 0, 0});
    o.transform().SetEulerAngles({90, 0, 0});  // pitch down
    ExpectNear(o.transform().forward(), {0, -1, 0});
    o.transform().SetEulerAngles({0, 0, 90});
    ExpectNear(o.transform().right(), {0, 1, 0});
}

TEST(Transform, EulerAnglesRoundTrip) {
    // The angles lie between 0 and 360, so 350 must not come back as -10. Pitch stays away from
    // 90, where yaw and roll turn about the same axis and cannot be told apart.
    const Vector3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 45, 5}, {30, 0, 240}, {80, 100, 200}};
    for (const auto& c : cases) ExpectNear(math::EulerAngles(math::Euler(c)), c, 1e-2f);
}

TEST(Transform, ParentMovesChildAndKeepingWorldPlacementWorks) {
    World world;
    auto& parent = world.CreateObject("p");
    auto& child = world.CreateObject("c");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    child.transform().SetPosition({10, 0, 5});

    child.transform().SetParent(&parent.transform(), true);
    ExpectNear(child.transform().position(), {10, 0, 5});
    // The world offset from the parent is (0, 0, 5). Undoing the yaw of 90 turns it into (-5, 0,
    // 0), and undoing the scale of 2 gives -2.5.
    ExpectNear(child.transform().localPosition(), {-2.5f, 0, 0});
    ExpectNear(child.transform().lossyScale(), {1, 1, 1});

    parent.transform().SetPosition({0, 0, 0});
    ExpectNear(child.transform().position(), {0, 0, 5});

    auto& other = world.CreateObject("o");
    // With false the local values stay as they are, so under a parent at the origin (-2.5, 0, 0)
    // becomes the world position.
    child.transform().SetParent(&other.transform(), false);
    ExpectNear(child.transform().position(), {-2.5f, 0, 0});
    EXPECT_EQ(other.transform().childCount(), 1);
    EXPECT_EQ(parent.transform().childCount(), 0);
}

TEST(Transform, LookAtPointsForwardAndPointsRoundTrip) {
    World world;
    auto& o = world.CreateObject();
    o.transform().SetPosition({1, 2, 3});
    // LookAt takes a point, not a direction: from (1, 2, 3) to (1, 2, 10) is straight along z.
    o.transform().LookAt({1, 2, 10});
    ExpectNear(o.transform().forward(), {0, 0, 1});
    o.transform().LookAt({5, 2, 3});
    ExpectNear(o.transform().forward(), {1, 0, 0});
    const Vector3 p{0.5f, -1, 2};
    ExpectNear(o.transform().InverseTransformPoint(o.transform().TransformPoint(p)), p);
}

TEST(Transform, SiblingIndexAndFindByPath) {
    World world;
    auto& root = world.CreateObject("root");
    auto& a = world.CreateObject("a", &root.transform());
    auto& b = world.CreateObject("b", &root.transform());
    world.CreateObject("deep", &b.transform());
    EXPECT_EQ(b.transform().GetSiblingIndex(), 1);
    // Moving b to the front pushes a from index 0 to 1.
    b.transform().SetAsFirstSibling();
    EXPECT_EQ(root.transform().GetChild(0), &b.transform());
    EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
    ASSERT_NE(root.transform().Find("b/deep"), nullptr);
    EXPECT_EQ(root.transform().Find("a/deep"), nullptr);
}

TEST(Transform, RefusesToParentUnderOwnChild) {
    World world;
    LogCapture log;
    auto& a = world.CreateObject("a");
    auto& b = world.CreateObject("b", &a.transform());
    // This would close a loop in which a walk up the parents never ends, so it is refused with an
    // error and a stays a root.
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "SetParent refused"), 1);
}

TEST(Transform, VersionMovesWhenAParentMoves) {
    World world;
    auto& a = world.CreateObject("a");
    auto& b = world.CreateObject("b", &a.transform());
    const auto v = b.transform().version();
    a.transform().SetPosition({1, 0, 0});
    EXPECT_NE(b.transform().version(), v);
}

TEST(Transform, VersionsSeeEveryChangeAboveAndScaleVersionOnlyScale) {
    World world;
    auto& a = world.CreateObject("a");
    auto& b = world.CreateObject("b", &a.transform());
    auto& c = world.CreateObject("c", &b.transform());
    const Transform& leaf = c.transform();
    // Read between two moves of the root while the leaf's matrices are still stale: each move is seen.
    auto v = leaf.version();
    a.transform().SetPosition({1, 0, 0});
    EXPECT_NE(leaf.version(), v);
    // Read afresh, because a comparison with the first value would pass even if the second move
    // went unseen.
    v = leaf.version();
    a.transform().SetPosition({2, 0, 0});
    EXPECT_NE(leaf.version(), v);
    EXPECT_FLOAT_EQ(leaf.position().x, 2);

    const auto s = leaf.scaleVersion();
    a.transform().SetRotation(math::Euler({0, 90, 0}));
    b.transform().SetLocalPosition({0, 1, 0});
    EXPECT_EQ(leaf.scaleVersion(), s) << "moves and turns leave the scale version alone";
    b.transform().SetLocalScale({2, 2, 2});
    EXPECT_NE(leaf.scaleVersion(), s);
    EXPECT_FLOAT_EQ(leaf.lossyScale().x, 2);
    const auto s2 = leaf.scaleVersion();
    auto& other = world.CreateObject("other");
    // Called without the second argument, SetParent keeps the world placement: the leaf leaves a
    // parent scaled by 2 and still measures 2 under an unscaled one.
    c.transform().SetParent(&other.transform());
    EXPECT_NE(leaf.scaleVersion(), s2) << "a new parent may scale differently";
    EXPECT_FLOAT_EQ(leaf.lossyScale().x, 2) << "world scale kept across the move";
}

TEST(Transform, AMovedTransformIsListedOnceUntilTakenAndLeavesTheListWhenDestroyed) {
    World world;
    std::vector<Transform*> moved;
    Transform::TakeMoved(world, moved);  // what creation placed
    auto& a = world.CreateObject("A");
    auto& b = world.CreateObject("B", &a.transform());
    auto& c = world.CreateObject("C");
    // Empties the list again after the objects were created, so that the next take holds only the
    // changes made below.
    Transform::TakeMoved(world, moved);

    a.transform().SetPosition({1, 0, 0});
    // a is listed already, so its second change adds no entry.
    a.transform().SetLocalRotation(math::Euler({0, 30, 0}));
    c.transform().SetLocalScale(Vector3(2));
    b.transform().SetLocalPosition({0, 1, 0});
    world.DestroyNow(c);  // gone before the list is taken: never named in it
    Transform::TakeMoved(world, moved);
    EXPECT_EQ(moved, (std::vector<Transform*>{&a.transform(), &b.transform()}));

    Transform::TakeMoved(world, moved);
    // The vector held two entries before this call, so TakeMoved replaces its content instead of
    // appending.
    EXPECT_TRUE(moved.empty());
    a.transform().SetPosition({2, 0, 0});  // listed again once taken
    Transform::TakeMoved(world, moved);
    // Only a is named, although its child b moved in the world along with it. Whoever reads the
    // list must go on to the children.
    EXPECT_EQ(moved, std::vector<Transform*>{&a.transform()});
}
