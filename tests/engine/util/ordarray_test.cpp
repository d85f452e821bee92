/*
 * Checks an ordered array of untyped pointers: its capacity, sorted insertion, lookup, removal and
 * sorting. The array points at Rec objects that belong to each test, so these must stay in place
 * while it is in use. Insertion and sorting order items through by_key, lookup compares a bare key
 * through key_test, and keys reads the result back for comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/memory/xMemMgr.h"
#include "engine/util/xOrdArray.h"
#include "platform/memory/iHeapHooks.h"

namespace {

struct Rec
{
    int key;
    // Tells records with equal keys apart, so that a test can see their relative order.
    int tag;
};

int by_key(void* a, void* b)
{
    // The sign of the difference gives the order; the keys used here are far too small for it to
    // overflow.
    return static_cast<Rec*>(a)->key - static_cast<Rec*>(b)->key;
}

// The key comes first and the item second, so a positive result means that the item sought lies
// further on.
int key_test(const void* key, void* item)
{
    return *static_cast<const int*>(key) - static_cast<Rec*>(item)->key;
}

std::vector<int> keys(const st_XORDEREDARRAY& a)
{
    std::vector<int> out;
    for (int i = 0; i < a.cnt; ++i)
        out.push_back(static_cast<Rec*>(a.list[i])->key);
    return out;
}

class OrdArray : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xMemInit();
        // A failed assertion in SetUp makes googletest skip the test body, so no test runs without
        // a heap.
        ASSERT_EQ(ConsoleInitMemorySystem(&MemoryFunctions), 1);
    }
};

TEST_F(OrdArray, InitGivesAtLeastOneSlot)
{
    st_XORDEREDARRAY a;
    // A requested capacity of 0 is raised to 1, and the list is really allocated.
    XOrdInit(&a, 0, 0);
    EXPECT_EQ(a.max, 1);
    EXPECT_EQ(a.cnt, 0);
    ASSERT_NE(a.list, nullptr);
    XOrdDone(&a, 0);
    EXPECT_EQ(a.list, nullptr);
    EXPECT_EQ(a.max, 0);
}

TEST_F(OrdArray, InsertKeepsOrderAndIsStable)
{
    Rec recs[] = {{5, 0}, {1, 0}, {3, 0}, {3, 1}, {9, 0}, {3, 2}};
    st_XORDEREDARRAY a;
    XOrdInit(&a, 8, 1);
    // A new item goes behind those with an equal key, so the three records of key 3 keep their
    // tags in the order 0, 1, 2.
    for (Rec& r : recs)
        XOrdInsert(&a, &r, by_key);
    EXPECT_EQ(keys(a), (std::vector<int>{1, 3, 3, 3, 5, 9}));
    EXPECT_EQ(static_cast<Rec*>(a.list[1])->tag, 0);
    EXPECT_EQ(static_cast<Rec*>(a.list[2])->tag, 1);
    EXPECT_EQ(static_cast<Rec*>(a.list[3])->tag, 2);
    XOrdDone(&a, 1);
}

TEST_F(OrdArray, FullArrayTakesNothingMore)
{
    Rec recs[] = {{2, 0}, {1, 0}, {0, 0}};
    st_XORDEREDARRAY a;
    XOrdInit(&a, 2, 0);
    XOrdInsert(&a, &recs[0], by_key);
    // Appending ignores the order, which is why 1 stays behind 2. The array is then full, and both
    // ways of adding drop the third record without a change. A reset empties the array but keeps
    // its capacity of 2.
    XOrdAppend(&a, &recs[1]);
    XOrdInsert(&a, &recs[2], by_key);
    XOrdAppend(&a, &recs[2]);
    EXPECT_EQ(keys(a), (std::vector<int>{2, 1}));
    XOrdReset(&a);
    EXPECT_EQ(a.cnt, 0);
    EXPECT_EQ(a.max, 2);
}

TEST_F(OrdArray, Lookup)
{
    Rec recs[] = {{10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}};
    st_XORDEREDARRAY a;
    XOrdInit(&a, 5, 1);
    int key = 10;
    EXPECT_EQ(XOrdLookup(&a, &key, key_test), -1); // empty
    // Lookup relies on ascending order and appending does not create it, so the records are
    // already listed in that order.
    for (Rec& r : recs)
        XOrdAppend(&a, &r);
    struct Case
    {
        int key;
        // -1 stands for a key that is absent, whether below the first item, between two items or
        // past the last.
        int index;
    } cases[] = {{10, 0}, {20, 1}, {30, 2}, {40, 3}, {50, 4}, {5, -1}, {35, -1}, {99, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(XOrdLookup(&a, &c.key, key_test), c.index) << c.key;
    XOrdDone(&a, 1);
}

TEST_F(OrdArray, Remove)
{
    Rec recs[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    Rec stranger = {7, 0};
    st_XORDEREDARRAY a;
    XOrdInit(&a, 6, 0);
    for (Rec& r : recs)
        XOrdAppend(&a, &r);

    // The returned pointer does not prove a removal: an item that is not in the array comes back
    // too, and only the unchanged count shows that nothing happened.
    EXPECT_EQ(XOrdRemove(&a, &stranger, -1), &stranger);
    EXPECT_EQ(a.cnt, 4);
    EXPECT_EQ(XOrdRemove(&a, nullptr, -1), nullptr);

    EXPECT_EQ(XOrdRemove(&a, &recs[1], -1), &recs[1]);
    EXPECT_EQ(keys(a), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(XOrdRemove(&a, nullptr, 0), &recs[0]); // by index
    EXPECT_EQ(keys(a), (std::vector<int>{3, 4}));

    // An index past the items in use but inside the capacity selects nothing.
    EXPECT_EQ(XOrdRemove(&a, nullptr, 4), nullptr);
    // Index 5 is past the one item after index 0, so the item is searched for by its pointer
    // instead.
    EXPECT_EQ(XOrdRemove(&a, &recs[3], 5), &recs[3]);
    EXPECT_EQ(keys(a), (std::vector<int>{3}));
}

TEST_F(OrdArray, Sort)
{
    struct Case
    {
        std::vector<int> in;
    } cases[] = {{{}}, {{4}}, {{5, 1, 4, 2, 3}}, {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, 20}}, {{2, 2, 1, 1}}};
    for (const Case& c : cases)
    {
        std::vector<Rec> recs;
        for (int k : c.in)
            recs.push_back({k, 0});
        st_XORDEREDARRAY a;
        XOrdInit(&a, static_cast<int>(recs.size()), 1);
        // All records are in the vector before their addresses are taken; growing it later would
        // leave the array with dangling pointers.
        for (Rec& r : recs)
            XOrdAppend(&a, &r);
        XOrdSort(&a, by_key);
        std::vector<int> expected = c.in;
        std::sort(expected.begin(), expected.end());
        // Only keys are compared, so the order that the sort gives to equal keys is left open.
        EXPECT_EQ(keys(a), expected);
        XOrdDone(&a, 1);
    }
}

} // namespace
