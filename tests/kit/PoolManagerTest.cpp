/*
 * Checks object reuse at two levels: PoolManager, which pools clones of scene templates and clears
 * idle pools on a timer, and ObjectPool, the generic pool that works from a factory. An object
 * goes from Get to Release, waits inactive under a holder object, and is either handed out again
 * or destroyed when its whole pool is found idle. The first Get starts the clean-up, which needs
 * the world to run and stops once no pool is left. Tests that depend on the interval set
 * RefreshTime before that first Get.
 */
#include "kit/PoolManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Clone.h"
#include "tests/common/GameTestWorld.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using Brisel::PoolManager;

namespace {

struct PoolWorld : GameTestWorld {
    // Built by calling Make during construction, which works because the base class, and the world
    // in it, is constructed first.
    std::shared_ptr<ObjectTemplate> box = Make("Box");

    std::shared_ptr<ObjectTemplate> Make(const std::string& name) {
        SceneObject& source = world.CreateObject(name);
        // The source is inactive, so Get has to activate the clone itself, as the tests check with
        // activeInHierarchy.
        source.SetActive(false);
        return std::make_shared<LiveTemplate>(source);
    }
    // Looked up on each call; the manager object comes into being on the first one, so building a
    // PoolWorld alone creates none.
    PoolManager& pool() { return PoolManager::Instance(world); }
};

}  // namespace

TEST(PoolManager, FirstGetMakesASurvivingManagerAndStartsTheCleanUpOnce) {
    PoolWorld p;
    EXPECT_EQ(p.world.Find("PoolManager"), nullptr);
    SceneObject* a = p.pool().Get(p.box);
    SceneObject* b = p.pool().Get(p.box);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->activeInHierarchy());
    SceneObject* manager = p.world.Find("PoolManager");
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->survivesSceneLoads());
    // Two Gets but one start message: a running clean-up is not started a second time.
    EXPECT_EQ(p.log.Count(LogLevel::Info, "ObjectPool:开始刷新，定时清除不活跃对象"), 1);
}

TEST(PoolManager, ReleasedObjectsComeBackFirstInFirstOutUnderTheirHolder) {
    PoolWorld p;
    SceneObject* a = p.pool().Get(p.box);
    SceneObject* b = p.pool().Get(p.box);
    SceneObject* c = p.pool().Get(p.box);
    for (SceneObject* o : {a, b, c}) p.pool().Release(*o);
    EXPECT_FALSE(a->activeSelf());
    SceneObject* holder = p.pool().Holder("Box");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(a->transform().parent(), &holder->transform());
    EXPECT_EQ(holder->transform().parent(), &p.world.Find("PoolManager")->transform());
    // The queue gives back the object released first, so three releases a, b, c return as a, b, c
    // and no new clone is made.
    EXPECT_EQ(p.pool().Get(p.box), a);
    EXPECT_EQ(p.pool().Get(p.box), b);
    EXPECT_EQ(p.pool().Get(p.box), c);
    EXPECT_TRUE(a->activeInHierarchy());
    // Get only activates the object; it stays under the holder until the caller moves it.
    EXPECT_EQ(a->transform().parent(), &holder->transform());
}

TEST(PoolManager, ABadReleaseIsLoggedAndChangesNothing) {
    PoolWorld p;
    SceneObject* a = p.pool().Get(p.box);
    p.pool().Release(*a);
    // The object is already parked, so this counts as an unknown release. Parking it twice would
    // hand the same object to two callers.
    EXPECT_NO_THROW(p.pool().Release(*a));
    SceneObject& stranger = p.world.CreateObject("Stranger");
    EXPECT_NO_THROW(p.pool().Release(stranger));
    // One error for the repeated release and one for the stranger, which no pool handed out.
    EXPECT_EQ(p.log.Count(LogLevel::Error, "不存在"), 2);
    EXPECT_TRUE(p.log.Contains("不存在Stranger相关对象池"));
    EXPECT_TRUE(stranger.activeSelf());
    EXPECT_EQ(stranger.transform().parent(), nullptr);
    // The first release stands: the object is parked once and handed out once.
    const PoolManager::Pool* pool = p.pool().FindPool(*p.box);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->UnUseList.size(), 1u);
    EXPECT_EQ(p.pool().Get(p.box), a);
    // The single parked object is already out again, so this Get has to make a new clone.
    EXPECT_NE(p.pool().Get(p.box), a);
}

TEST(PoolManager, AnIdlePoolIsRemovedWithItsParkedObjectsAndABusyOneStays) {
    PoolWorld p;
    p.pool().RefreshTime = 1;
    auto busy = p.Make("Busy");
    SceneObject* kept = p.pool().Get(busy);
    SceneObject* parked = p.pool().Get(p.box);
    p.pool().Release(*parked);
    // The raw pointer dangles once the pool is cleared; the Ref turns empty instead and can be
    // tested.
    Ref<SceneObject> parkedRef(parked);
    p.world.Run(1.05f);  // the pass after the first one
    EXPECT_EQ(p.pool().FindPool(*p.box), nullptr);
    EXPECT_FALSE(parkedRef);
    EXPECT_EQ(p.pool().Holder("Box"), nullptr);
    EXPECT_TRUE(p.log.Contains("ObjectPool:Box不活跃删除该池子"));
    // One object still handed out is enough to keep a pool through the pass.
    EXPECT_NE(p.pool().FindPool(*busy), nullptr);
    EXPECT_TRUE(kept->activeInHierarchy());
    EXPECT_FALSE(p.log.Contains("ObjectPool:清空池子，停止刷新"));

    // The last pool gone, the routine stops; the next Get clones anew and starts it again.
    p.pool().Release(*kept);
    p.world.Run(1.05f);
    EXPECT_EQ(p.pool().poolCount(), 0);
    EXPECT_FALSE(p.pool().isCleaning());
    EXPECT_EQ(p.log.Count(LogLevel::Info, "ObjectPool:清空池子，停止刷新"), 1);
    SceneObject* fresh = p.pool().Get(p.box);
    EXPECT_NE(fresh, nullptr);
    // The total is 2: one start from the first Get of the test and one from this Get after the
    // stop.
    EXPECT_EQ(p.log.Count(LogLevel::Info, "ObjectPool:开始刷新"), 2);
}

TEST(PoolManager, WithoutARefreshTimeNothingIsEverCleanedUp) {
    PoolWorld p;
    // Zero turns the timed clean-up off, so even an idle pool stays after two seconds.
    p.pool().RefreshTime = 0;
    p.pool().Release(*p.pool().Get(p.box));
    p.world.Run(2);
    EXPECT_FALSE(p.pool().isCleaning());
    EXPECT_NE(p.pool().FindPool(*p.box), nullptr);
    EXPECT_FALSE(p.log.Contains("ObjectPool:开始刷新"));
}

TEST(PoolManager, TemplatesThatShareANameKeepTheirParkedObjectsApart) {
    PoolWorld p;
    p.pool().RefreshTime = 1;
    // Same name, different template: pools are told apart by template, so one being idle says
    // nothing about the other.
    auto twin = p.Make("Box");
    SceneObject* parked = p.pool().Get(p.box);
    SceneObject* out = p.pool().Get(p.box);  // keeps this pool busy
    SceneObject* theirs = p.pool().Get(twin);
    p.pool().Release(*parked);
    p.pool().Release(*theirs);
    Ref<SceneObject> parkedRef(parked), theirsRef(theirs);
    // Finding children to destroy by the shared name would take the wrong pool's parked object as
    // well; only the twin's own may go.
    p.world.Run(1.05f);  // the twin's pool is idle and goes, with what it parked
    EXPECT_FALSE(theirsRef);
    EXPECT_TRUE(parkedRef) << "the other template's clean-up destroyed this pool's parked object";
    EXPECT_TRUE(out->activeInHierarchy());
    EXPECT_EQ(p.pool().Get(p.box), parked);
}

TEST(ObjectPool, ReleasingAnItemItNeverHandedOutWarns) {
    LogCapture log;
    int made = 0;
    Brisel::ObjectPool<std::shared_ptr<int>> pool([&] { return std::make_shared<int>(++made); });
    auto one = pool.Get();
    pool.Release(std::make_shared<int>(7));
    EXPECT_EQ(log.Count(LogLevel::Warning, "这池子中不存在包含 "), 1);
    pool.Release(one);
    // Had the foreign item been queued, it would have come out here first, ahead of the real one.
    EXPECT_EQ(pool.Get(), one);
    // The factory ran once, so the second Get reused the item.
    EXPECT_EQ(made, 1);
}

TEST(ObjectPool, AFactoryThatReturnsNothingHandsOutNothingAndRecordsNothing) {
    LogCapture log;
    bool broken = true;
    Brisel::ObjectPool<std::shared_ptr<int>> pool(
        [&] { return broken ? nullptr : std::make_shared<int>(1); });
    pool.PoolName = "Ints";
    EXPECT_EQ(pool.Get(), nullptr);
    EXPECT_EQ(pool.Get(), nullptr);
    // Each failed Get logs its own error, and the message carries PoolName.
    EXPECT_EQ(log.Count(LogLevel::Error, "ObjectPool Ints: the factory returned nothing"), 2);
    // An empty result must leave no entry, or the pool would count an item in use that can never
    // be released.
    EXPECT_TRUE(pool.UserDict.empty());
    EXPECT_TRUE(pool.UnUseList.empty());
    broken = false;
    auto one = pool.Get();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(pool.UserDict.size(), 1u);
    // Counts errors of any text, so the successful Get added none.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

// Objects handed out and then destroyed with their level: a replayed level does this every round.
TEST(PoolManager, ObjectsDestroyedWithTheirLevelLeaveNoRowsBehind) {
    PoolWorld p;
    p.pool().RefreshTime = 1;
    for (int round = 0; round < 300; ++round) {
        // The objects are destroyed without Release, so their entries in UserDict outlive them
        // until the pool drops them. No tick runs in this loop, so the timed clean-up cannot be
        // what removes them.
        for (int i = 0; i < 4; ++i) p.world.DestroyNow(*p.pool().Get(p.box));
    }
    EXPECT_EQ(p.log.Count(LogLevel::Error), 0);
    const PoolManager::Pool* pool = p.pool().FindPool(*p.box);
    ASSERT_NE(pool, nullptr);
    // 300 rounds of 4 make 1200 objects. The bound leaves room for some stale entries between
    // sweeps but fails if they pile up.
    EXPECT_LT(pool->UserDict.size(), 64u);
    // Nothing of the pool is in use any more, so the clean-up may take it like any idle pool.
    p.pool().Release(*p.pool().Get(p.box));
    // Entries of destroyed objects must not count as in use here, or the pool would look busy for
    // good and never be removed.
    p.world.Run(1.05f);
    EXPECT_EQ(p.pool().FindPool(*p.box), nullptr);
}
