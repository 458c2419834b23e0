#include "platform/TreeStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CountingObserver : TreeStoreObserver {
    int appended = 0;
    int aboutToClear = 0;
    int cleared = 0;
    int going = 0;
    std::size_t countSeenBeforeClear = 0;
    std::size_t countSeenGoing = 0;
    const TreeStore* store = nullptr;
    void ItemsAppended() override { ++appended; }
    void AboutToClear() override {
        ++aboutToClear;
        countSeenBeforeClear = store->ItemCount();
    }
    void Cleared() override { ++cleared; }
    void StoreGoing() override {
        ++going;
        countSeenGoing = store->ItemCount();
    }
};

TEST(TreeStore, KeepsSiblingOrderParentsAndFlags) {
    TreeStore store;
    const auto a = store.Append(TreeStore::kTop, "A", true);
    const auto a1 = store.Append(a, "A1", false);
    const auto b = store.Append(TreeStore::kTop, "B", false);
    const auto a2 = store.Append(a, "A2", true);

    ASSERT_EQ(store.ItemCount(), 4u);
    ASSERT_EQ(store.ChildCount(TreeStore::kTop), 2u);
    EXPECT_EQ(store.Child(TreeStore::kTop, 0), a);
    EXPECT_EQ(store.Child(TreeStore::kTop, 1), b);
    ASSERT_EQ(store.ChildCount(a), 2u);
    EXPECT_EQ(store.Child(a, 0), a1);
    EXPECT_EQ(store.Child(a, 1), a2);
    EXPECT_EQ(store.Parent(a2), a);
    EXPECT_EQ(store.Row(a2), 1u);
    EXPECT_EQ(store.Row(b), 1u);
    EXPECT_EQ(store.Text(a2), "A2");
    EXPECT_TRUE(store.ChildrenFlag(a));
    EXPECT_FALSE(store.ChildrenFlag(a1));
    // The flag promises children; it does not create any.
    EXPECT_EQ(store.ChildCount(a2), 0u);
    EXPECT_EQ(store.ChildCount(b), 0u);
}

TEST(TreeStore, UnknownParentMeansTopLevel) {
    TreeStore store;
    const auto first = store.Append(TreeStore::kTop, "first", false);
    for (TreeStore::ItemId unknown : {TreeStore::ItemId{999}, TreeStore::ItemId{0xFFFFFFFF}}) {
        const auto item = store.Append(unknown, "orphan", false);
        EXPECT_EQ(store.Parent(item), TreeStore::kTop);
    }
    EXPECT_FALSE(store.IsItem(TreeStore::kTop));
    EXPECT_TRUE(store.IsItem(first));
    EXPECT_EQ(store.ChildCount(TreeStore::kTop), 3u);
}

TEST(TreeStore, ClearEmptiesRestartsIdsAndTellsTheObserver) {
    TreeStore store;
    CountingObserver observer;
    observer.store = &store;
    store.SetObserver(&observer);

    const auto parent = store.Append(TreeStore::kTop, "db", true);
    for (int i = 0; i < 10000; ++i) {
        store.Append(parent, "column line " + std::to_string(i), false);
    }
    EXPECT_EQ(observer.appended, 10001);

    store.Clear();
    EXPECT_EQ(observer.aboutToClear, 1);
    EXPECT_EQ(observer.cleared, 1);
    EXPECT_EQ(observer.countSeenBeforeClear, 10001u);  // told before anything went
    EXPECT_EQ(store.ItemCount(), 0u);
    EXPECT_EQ(store.ChildCount(TreeStore::kTop), 0u);
    EXPECT_FALSE(store.IsItem(parent));

    // Building again gives the same ids and a fresh structure.
    const auto again = store.Append(TreeStore::kTop, "db2", false);
    EXPECT_EQ(again, parent);
    EXPECT_EQ(store.ChildCount(again), 0u);
    EXPECT_EQ(store.Text(again), "db2");
}

// A view over the store forgets it before it goes, while it can still read it.
TEST(TreeStore, TellsTheObserverItIsGoing) {
    CountingObserver observer;
    {
        TreeStore store;
        observer.store = &store;
        store.SetObserver(&observer);
        store.Append(TreeStore::kTop, "db", true);
        store.Append(1, "table", false);
        EXPECT_EQ(observer.going, 0);
    }
    EXPECT_EQ(observer.going, 1);
    EXPECT_EQ(observer.countSeenGoing, 2u);
    EXPECT_EQ(observer.aboutToClear, 0);
}

}  // namespace
