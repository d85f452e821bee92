// The type factory: registration results, creation and the live list, the
// grow record's states and products packed behind one seed block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/behave/xFactory.h"
#include "engine/memory/xMemMgr.h"

namespace {

std::vector<std::string> gDestroyed;

class Product : public xFactoryInst {
public:
    explicit Product(char n) : name(n) {}
    char name;
    char pad[20] = {};
};

xFactoryInst* makeProduct(int32_t id, ZyvMemGrow* grow, void* user) {
    if (user && *static_cast<int*>(user) == 0) return nullptr;  // a creator that fails
    // The grow record goes to operator new, so it can decide where the product lies. The low byte
    // of the id is its last letter, so NTxA makes a product named A.
    return new (uint32_t(id), grow) Product(char(id & 0xFF));
}

// The name is copied before the destructor ends the object. The destructor is called directly,
// without delete, so this function frees no memory itself.
void destroyProduct(xFactoryInst* p) {
    gDestroyed.push_back(std::string(1, static_cast<Product*>(p)->name));
    p->~xFactoryInst();
}

constexpr int32_t kA = xFactoryTypeId("NTxA");
constexpr int32_t kB = xFactoryTypeId("NTxB");
constexpr int32_t kC = xFactoryTypeId("NTxC");

// Each test runs above its own memory base, and what it allocates there goes when TearDown pops
// back to the mark.
class Factory : public ::testing::Test {
protected:
    void SetUp() override {
        mark = xMemPushBase();
        gDestroyed.clear();
    }
    void TearDown() override { xMemPopBase(mark); }
    int32_t mark = 0;
};

TEST_F(Factory, RegistrationResults) {
    struct Case {
        const char* what;
        std::vector<XGOFTypeInfo> list;  // without its terminator
        int32_t capacity;
        // 1 means the whole list went in, 0 an empty list or an incomplete row, -1 a repeated id
        // and -2 a full table.
        int32_t result;
        // Tells how far a list got. With a null destroyer in the second row, A is in, B stops the
        // run and C is not reached, which leaves 1.
        int32_t rows;
    };
    const Case cases[] = {
        {"an empty list", {}, 4, 0, 0},
        {"two rows", {{kA, makeProduct, destroyProduct}, {kB, makeProduct, destroyProduct}}, 4, 1, 2},
        {"the second row repeats the first id",
         {{kA, makeProduct, destroyProduct}, {kA, makeProduct, destroyProduct}}, 4, -1, 1},
        {"a null destroyer stops, the rows before stay",
         {{kA, makeProduct, destroyProduct}, {kB, makeProduct, nullptr}, {kC, makeProduct, destroyProduct}}, 4, 0, 1},
        {"a full table", {{kA, makeProduct, destroyProduct}, {kB, makeProduct, destroyProduct}}, 1, -2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xFactory f(c.capacity);
        std::vector<XGOFTypeInfo> list = c.list;
        // A row with id 0 ends the list, so the empty case consists of nothing but this row.
        list.push_back({0, nullptr, nullptr});
        EXPECT_EQ(f.RegItemType(list.data()), c.result);
        EXPECT_EQ(f.RowCount(), c.rows);
    }
}

TEST_F(Factory, ADuplicateKeepsTheFirstRowAndAFullTableChangesNothing) {
    xFactory f(2);
    ASSERT_EQ(f.RegItemType(kB, makeProduct, destroyProduct), 1);
    // The missing destroyer is noticed before the repeated id: the result is 0, not -1, although
    // kB is already taken.
    EXPECT_EQ(f.RegItemType(kB, makeProduct, nullptr), 0);
    // This creator makes nothing. Had it replaced the first row, the creation below would return
    // null.
    EXPECT_EQ(f.RegItemType(kB, [](int32_t, ZyvMemGrow*, void*) -> xFactoryInst* { return nullptr; },
                            destroyProduct),
              -1);
    // The first row still makes products.
    xFactoryInst* b = f.CreateItem(kB, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->typeId, kB);
    ASSERT_EQ(f.RegItemType(kA, makeProduct, destroyProduct), 1);
    EXPECT_EQ(f.RegItemType(kC, makeProduct, destroyProduct), -2);
    EXPECT_EQ(f.RowCount(), 2);
    EXPECT_EQ(f.CreateItem(kC, nullptr, nullptr), nullptr);
}

TEST_F(Factory, UnknownIdsAndFailingCreatorsMakeNothingAndLinkNothing) {
    xFactory f(4);
    ASSERT_EQ(f.RegItemType(kA, makeProduct, destroyProduct), 1);
    int fail = 0;
    EXPECT_EQ(f.CreateItem(kB, nullptr, nullptr), nullptr);
    // The id is known here, but the creator sees the 0 behind the user pointer and returns null,
    // which must not end up in the live list.
    EXPECT_EQ(f.CreateItem(kA, &fail, nullptr), nullptr);
    EXPECT_EQ(f.Newest(), nullptr);
}

TEST_F(Factory, TheLiveListRunsNewestFirstAndDestroyAllFollowsIt) {
    xFactory f(4);
    // The rows stand in the order C, A, B while the products are made as A, B, C, so a list that
    // followed the table would show.
    const XGOFTypeInfo rows[] = {{kC, makeProduct, destroyProduct},
                                 {kA, makeProduct, destroyProduct},
                                 {kB, makeProduct, destroyProduct},
                                 {0, nullptr, nullptr}};
    ASSERT_EQ(f.RegItemType(rows), 1);
    xFactoryInst* a = f.CreateItem(kA, nullptr, nullptr);
    xFactoryInst* b = f.CreateItem(kB, nullptr, nullptr);
    xFactoryInst* c = f.CreateItem(kC, nullptr, nullptr);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(f.Newest(), c);
    EXPECT_EQ(c->older, b);
    EXPECT_EQ(b->older, a);
    EXPECT_EQ(a->newer, b);
    // Takes a product out of the middle: its neighbours c and a must be joined in both directions,
    // and its own links cleared.
    f.DestroyItem(b);
    EXPECT_EQ(c->older, a);
    EXPECT_EQ(a->newer, c);
    EXPECT_EQ(b->older, nullptr);
    EXPECT_EQ(b->newer, nullptr);
    f.DestroyAll();
    // B was destroyed on its own above; the rest then goes from newest to oldest, C before A.
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(f.Newest(), nullptr);
}

TEST_F(Factory, TheGrowRecordsStates) {
    ZyvMemGrow g;
    // The two owners are made-up addresses that serve to tell one owner from the other.
    xBase* ownerA = reinterpret_cast<xBase*>(uintptr_t(0x1000));
    xBase* ownerB = reinterpret_cast<xBase*>(uintptr_t(0x2000));
    g.Init(ownerA);
    EXPECT_EQ(g.flags, 1u);
    EXPECT_EQ(g.seedSize, 32u);
    void* seed = g.seedBlock;
    ASSERT_NE(seed, nullptr);
    g.Init(ownerB);  // a seed is current: kept as it is
    EXPECT_EQ(g.seedBlock, seed);
    EXPECT_EQ(g.owner, ownerA);
    // Done puts the seed aside in savedSeedBlock, which is what lets Resume continue behind the
    // same block.
    g.Done();
    EXPECT_EQ(g.flags, 0u);
    EXPECT_EQ(g.seedBlock, nullptr);
    EXPECT_EQ(g.savedSeedBlock, seed);
    g.Resume(ownerB);
    // Resume sets a second bit next to the one from Init, 1 + 2 = 3. It brings the saved seed back
    // and keeps the first owner, although another one is passed.
    EXPECT_EQ(g.flags, 3u);
    EXPECT_EQ(g.seedBlock, seed);
    EXPECT_EQ(g.owner, ownerA);
    EXPECT_TRUE(g.IsEnabled());
}

TEST_F(Factory, ProductsMadeWhileGrowingLieBehindTheSeedBlock) {
    xFactory f(4);
    ASSERT_EQ(f.RegItemType(kA, makeProduct, destroyProduct), 1);
    // Products created between this call and GrowDataDisable are packed behind one seed block.
    f.GrowDataEnable(nullptr, 0);
    // The cast goes through Product first, so the address is that of the whole object and not of
    // its base part.
    auto* first = reinterpret_cast<uint8_t*>(static_cast<Product*>(f.CreateItem(kA, nullptr, nullptr)));
    auto* second = reinterpret_cast<uint8_t*>(static_cast<Product*>(f.CreateItem(kA, nullptr, nullptr)));
    f.GrowDataDisable();
    ASSERT_TRUE(first && second);
    // One product's size apart (aligned for pointers), no block header between.
    const size_t step = (sizeof(Product) + alignof(void*) - 1) & ~(alignof(void*) - 1);
    // The step rounds the size up to a pointer boundary; with 8-byte pointers, 41 would become (41
    // + 7) & ~7 = 48. One pointer more is allowed, and the check below makes sure the two products
    // do not overlap.
    EXPECT_LE(size_t(second - first), step + alignof(void*));
    EXPECT_GE(size_t(second - first), sizeof(Product));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % alignof(void*), 0u);
}

}  // namespace
