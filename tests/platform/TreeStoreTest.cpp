#include "platform/TreeStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

// Every allocation of this program comes here, so that a test can make the Nth one inside a
// call fail as running out of memory would. Only the thread that armed it is affected.
namespace {

thread_local long t_allocationsBeforeFailure = -1;  // negative: none fails

void* Allocate(std::size_t size, std::size_t alignment) {
    if (t_allocationsBeforeFailure == 0) {
        throw std::bad_alloc();
    }
    if (t_allocationsBeforeFailure > 0) {
        --t_allocationsBeforeFailure;
    }
    void* block = nullptr;
    if (posix_memalign(&block, std::max(alignment, sizeof(void*)),
                       std::max<std::size_t>(size, 1)) != 0) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}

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
    CountingObserver observer;  // outlives the store, which tells it when it goes
    TreeStore store;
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

// Everything a reader can see of the store, item by item.
struct ItemView {
    TreeStore::ItemId parent;
    std::uint32_t row;
    std::string text;
    bool childrenFlag;
    std::vector<TreeStore::ItemId> children;
    friend bool operator==(const ItemView&, const ItemView&) = default;
};

std::vector<ItemView> Look(const TreeStore& store) {
    std::vector<ItemView> items;
    for (TreeStore::ItemId id = TreeStore::kTop; id <= store.ItemCount(); ++id) {
        ItemView item{id == TreeStore::kTop ? TreeStore::kTop : store.Parent(id),
                      id == TreeStore::kTop ? 0 : store.Row(id),
                      id == TreeStore::kTop ? "" : std::string(store.Text(id)),
                      id != TreeStore::kTop && store.ChildrenFlag(id),
                      {}};
        for (std::size_t row = 0; row < store.ChildCount(id); ++row) {
            item.children.push_back(store.Child(id, row));
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Every child id names an item that names it back.
void ExpectLinked(const TreeStore& store) {
    for (TreeStore::ItemId id = TreeStore::kTop; id <= store.ItemCount(); ++id) {
        for (std::size_t row = 0; row < store.ChildCount(id); ++row) {
            const TreeStore::ItemId child = store.Child(id, row);
            ASSERT_TRUE(store.IsItem(child)) << "child " << row << " of " << id;
            EXPECT_EQ(store.Parent(child), id);
            EXPECT_EQ(store.Row(child), row);
        }
    }
}

struct FailedAppendCase {
    const char* name;
    std::function<void(TreeStore&)> build;  // the store before the append
    TreeStore::ItemId parent;
    std::size_t textLength;
};

// Allocations the append may need: the text's arena block, a first child list, a grown list,
// a block of the item or list deques. Each case reaches some of them; every allocation of the
// append is made to fail in turn, until the append needs no more than were allowed.
TEST(TreeStore, AnAppendThatRunsOutOfMemoryLeavesTheStoreAsItWas) {
    // `count` items at the top, or under one parent, or as many parents with a child each.
    const auto atTop = [](std::size_t count) {
        return [count](TreeStore& store) {
            for (std::size_t i = 0; i < count; ++i) {
                store.Append(TreeStore::kTop, "item " + std::to_string(i), false);
            }
        };
    };
    const auto underOne = [](std::size_t count) {
        return [count](TreeStore& store) {
            const TreeStore::ItemId parent = store.Append(TreeStore::kTop, "parent", true);
            for (std::size_t i = 0; i < count; ++i) {
                store.Append(parent, "item " + std::to_string(i), false);
            }
        };
    };
    const auto parents = [](std::size_t count) {
        return [count](TreeStore& store) {
            for (std::size_t i = 0; i < count; ++i) {
                store.Append(store.Append(TreeStore::kTop, "parent", true), "child", false);
            }
        };
    };
    std::vector<FailedAppendCase> cases = {
        {"first item of an empty store", atTop(0), TreeStore::kTop, 5},
        {"first child of an item", underOne(0), 1, 5},
        {"a sibling past the list's room", underOne(2), 1, 5},
        {"a text past the arena's block", underOne(3), 1, std::size_t{1} << 20},
    };
    // Sizes that cross a block of each deque and the growth of the lists.
    for (std::size_t count = 1; count < 70; ++count) {
        cases.push_back({"top items", atTop(count), TreeStore::kTop, 8});
        cases.push_back({"children of one parent", underOne(count), 1, 8});
        // The last item is a child: the append makes it a parent, with a child list of its own.
        cases.push_back({"first child after many", parents(count),
                         static_cast<TreeStore::ItemId>(2 * count), 8});
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const FailedAppendCase& row = cases[c];
        SCOPED_TRACE(testing::Message() << row.name << " (" << c << ")");
        const std::string text(row.textLength, 'x');
        bool appended = false;
        for (long allowed = 0; !appended && allowed < 20; ++allowed) {
            SCOPED_TRACE(testing::Message() << "allocation " << allowed << " fails");
            TreeStore store;
            row.build(store);
            const std::vector<ItemView> before = Look(store);
            const std::size_t count = store.ItemCount();
            t_allocationsBeforeFailure = allowed;
            try {
                store.Append(row.parent, text, false);
                appended = true;
            } catch (const std::bad_alloc&) {
            }
            t_allocationsBeforeFailure = -1;
            ExpectLinked(store);
            if (!appended) {
                EXPECT_EQ(Look(store), before);
            }
            // The store goes on as if nothing had failed.
            const TreeStore::ItemId next = store.Append(row.parent, "next", true);
            EXPECT_EQ(next, count + (appended ? 2 : 1));
            EXPECT_EQ(store.Text(next), "next");
            ExpectLinked(store);
        }
        EXPECT_TRUE(appended) << "the append still failed after 20 allocations";
    }
}

}  // namespace
