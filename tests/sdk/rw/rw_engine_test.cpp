/*
 * Drives the engine through its life cycle of init, open, start, stop, close and term, and checks
 * what is accepted in each state. Plugins are registered between init and open, built by the open
 * and taken down by the close, which the tests follow through a shared log of constructor and
 * destructor calls. The memory functions given at init count live blocks, so the free list test
 * can tell whether everything was returned. Engine state is global, so the fixture winds it down
 * after each test.
 */
#include "sdk/rw/rw_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sdk/gx/gx_misc.h"

namespace {

// Blocks now held through kMem: malloc and calloc add one and freeing a non-null pointer takes one
// off. Realloc leaves the count alone, since a resized block is still one block.
int sAllocs;
void* CountingMalloc(size_t n) {
    ++sAllocs;
    return std::malloc(n);
}
void CountingFree(void* p) {
    if (p) --sAllocs;
    std::free(p);
}
void* Realloc(void* p, size_t n) { return std::realloc(p, n); }
void* Calloc(size_t c, size_t n) {
    ++sAllocs;
    return std::calloc(c, n);
}
const RwMemoryFunctions kMem = {CountingMalloc, CountingFree, Realloc, Calloc};

std::string sLog;
void* Construct(void* object, RwInt32 offset, RwInt32) {
    sLog += "c" + std::to_string(offset) + " ";
    // Marks the plugin's first byte, so a test can find it again through RwEngineGetPluginData and
    // the registered offset.
    static_cast<unsigned char*>(object)[offset] = 0x5A;
    return object;
}
void* Destruct(void* object, RwInt32 offset, RwInt32) {
    sLog += "d" + std::to_string(offset) + " ";
    return object;
}
// A null return from a constructor is how a plugin reports failure, and it makes the open fail.
void* Refuse(void*, RwInt32, RwInt32) {
    sLog += "refused ";
    return nullptr;
}

RwDeviceConfig sConfig{&GXPal528IntDf, 0, 0x40000};

class RwEngineTest : public ::testing::Test {
protected:
    // The order matters, because close is refused while the engine runs and term while it is open.
    // Results are ignored, as a test may end in any state. The log is cleared last because closing
    // can still run destructors that write to it.
    void TearDown() override {
        RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        sLog.clear();
    }
    static bool Open() {
        RwEngineOpenParams p{&sConfig};
        return RwEngineOpen(&p);
    }
};

TEST_F(RwEngineTest, LifeCycleGoesInOrder) {
    EXPECT_FALSE(RwEngineStart());
    EXPECT_FALSE(Open());
    EXPECT_EQ(RwEngineGetMemoryFunctions(), nullptr);
    // Lacks the free function. The refusal must leave the engine untouched, as the init that
    // follows has to succeed.
    const RwMemoryFunctions missing = {CountingMalloc, nullptr, Realloc, Calloc};
    EXPECT_FALSE(RwEngineInit(&missing, 0, 0x60000));
    ASSERT_TRUE(RwEngineInit(&kMem, 0, 0x60000));
    EXPECT_FALSE(RwEngineInit(&kMem, 0, 0x60000));
    EXPECT_EQ(RwEngineGetMemoryFunctions()->rwmalloc, CountingMalloc);
    EXPECT_TRUE(RwResourcesSetArenaSize(0x1000));
    EXPECT_EQ(RwResourcesGetArenaSize(), 0x1000u);
    RwEngineOpenParams none{nullptr};
    // A failed open must not change the state either, since the next open is expected to work.
    EXPECT_FALSE(RwEngineOpen(&none));
    ASSERT_TRUE(Open());
    EXPECT_EQ(RwEngineGetStatus(), rwENGINESTATUSOPENED);
    EXPECT_FALSE(RwEngineTerm());
    ASSERT_TRUE(RwEngineStart());
    EXPECT_FALSE(RwEngineClose());
    EXPECT_TRUE(RwEngineStop());
    EXPECT_TRUE(RwEngineClose());
    EXPECT_TRUE(RwEngineTerm());
    EXPECT_EQ(RwEngineGetStatus(), rwENGINESTATUSIDLE);
}

TEST_F(RwEngineTest, VideoModeAfterOpen) {
    RwVideoMode mode{};
    EXPECT_EQ(RwEngineGetVideoModeInfo(&mode, 0), nullptr);
    ASSERT_TRUE(RwEngineInit(&kMem, 0, 0));
    ASSERT_TRUE(Open());
    EXPECT_EQ(RwEngineGetNumVideoModes(), 1);
    ASSERT_EQ(RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode()), &mode);
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 528);
    EXPECT_EQ(RwEngineGetVideoModeInfo(&mode, 1), nullptr);
}

TEST_F(RwEngineTest, PluginsAreBuiltAtOpenAndTakenDownAtCloseInReverse) {
    EXPECT_EQ(RwEngineRegisterPlugin(8, 1, Construct, Destruct), -1);  // not initialised
    ASSERT_TRUE(RwEngineInit(&kMem, 0, 0));
    const RwInt32 a = RwEngineRegisterPlugin(8, 1, Construct, Destruct);
    const RwInt32 b = RwEngineRegisterPlugin(0x30, 2, Construct, Destruct);
    EXPECT_GE(a, 0);
    // The second plugin's data must start after the 8 bytes of the first, or the two would
    // overwrite each other.
    EXPECT_GE(b, a + 8);
    EXPECT_EQ(RwEngineRegisterPlugin(4, 1, Construct, Destruct), -1);  // id taken
    EXPECT_EQ(RwEngineRegisterPlugin(1 << 20, 3, Construct, Destruct), -1);  // no room
    EXPECT_EQ(RwEngineRegisterPlugin(-1, 4, Construct, Destruct), -1);
    EXPECT_EQ(RwEngineGetPluginOffset(2), b);
    ASSERT_TRUE(Open());
    EXPECT_EQ(static_cast<unsigned char*>(RwEngineGetPluginData())[b], 0x5A);
    EXPECT_EQ(RwEngineRegisterPlugin(4, 5, nullptr, nullptr), -1);  // too late
    ASSERT_TRUE(RwEngineClose());
    // The refused registrations leave no trace here: two constructors in order of registration,
    // then their destructors in reverse.
    EXPECT_EQ(sLog, "c" + std::to_string(a) + " c" + std::to_string(b) + " d" + std::to_string(b) + " d" +
                        std::to_string(a) + " ");
}

TEST_F(RwEngineTest, RefusedConstructorUndoesTheOthersAndFailsOpen) {
    ASSERT_TRUE(RwEngineInit(&kMem, 0, 0));
    const RwInt32 a = RwEngineRegisterPlugin(8, 1, Construct, Destruct);
    RwEngineRegisterPlugin(8, 2, Refuse, Destruct);
    RwEngineRegisterPlugin(8, 3, Construct, Destruct);
    EXPECT_FALSE(Open());
    // Only the plugin already built is destroyed. The one that refused gets no destructor call,
    // and the third is never reached.
    EXPECT_EQ(sLog, "c" + std::to_string(a) + " refused d" + std::to_string(a) + " ");
    EXPECT_EQ(RwEngineGetStatus(), rwENGINESTATUSINITED);
}

TEST_F(RwEngineTest, WorldPluginsAttachOnceBeforeOpen) {
    EXPECT_FALSE(RpWorldPluginAttach());
    ASSERT_TRUE(RwEngineInit(&kMem, 0, 0));
    for (auto* attach : {RpWorldPluginAttach, RpCollisionPluginAttach, RpSkinPluginAttach, RpHAnimPluginAttach,
                         RpMatFXPluginAttach, RpUserDataPluginAttach, RpPTankPluginAttach})
        EXPECT_TRUE(attach());
    EXPECT_FALSE(RpSkinPluginAttach());
}

TEST_F(RwEngineTest, FileFunctionsRefuseUntilADeviceInstallsItsOwn) {
    ASSERT_TRUE(RwEngineInit(&kMem, 0, 0));
    RwFileFunctions* f = RwEngineGetFileFunctions();
    EXPECT_EQ(f->open("any", "r"), nullptr);
    EXPECT_FALSE(f->exists("any"));
    EXPECT_EQ(f->seek(nullptr, 0, 0), -1);
}

TEST_F(RwEngineTest, FreeListsHandOutAlignedReusableEntries) {
    EXPECT_EQ(RwFreeListCreate(16, 4, 0, 0), nullptr);  // no engine yet
    ASSERT_TRUE(RwEngineInit(&kMem, 0, 0));
    // Taken before the two refused creates, so a block leaked by either of them would show in the
    // final count as well.
    const int before = sAllocs;
    EXPECT_EQ(RwFreeListCreate(0, 4, 0, 0), nullptr);
    EXPECT_EQ(RwFreeListCreate(16, 4, 24, 0), nullptr);  // not a power of two
    // 10300 is not a multiple of 32, so entries must be spaced at least 10304 bytes apart to stay
    // aligned. At five entries to a block, the twelve allocations below make the list grow twice
    // past its first block.
    RwFreeList* fl = RwFreeListCreate(10300, 5, 32, 0);
    ASSERT_NE(fl, nullptr);
    std::set<void*> seen;
    std::vector<void*> got;
    for (int i = 0; i < 12; ++i) {
        void* p = RwFreeListAlloc(fl, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        EXPECT_TRUE(seen.insert(p).second);
        // Filling the whole entry would damage any list data or neighbour that overlapped it, and
        // the calls that follow would be likely to trip over that.
        std::memset(p, i, 10300);
        got.push_back(p);
    }
    EXPECT_EQ(RwFreeListGetUsedCount(fl), 12);
    RwFreeListFree(fl, got[3]);
    // The entry freed last is the next one handed out.
    EXPECT_EQ(RwFreeListAlloc(fl, 0), got[3]);
    // All twelve entries are still in use here, so destroying the list must release its blocks
    // without waiting for them to be freed one by one.
    EXPECT_TRUE(RwFreeListDestroy(fl));
    EXPECT_EQ(sAllocs, before);  // every block given back
}

}  // namespace
