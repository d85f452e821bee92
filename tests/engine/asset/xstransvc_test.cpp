/*
 * Writes small packages to a test disc and checks how the scene service opens them by scene id,
 * loads them, finds their assets and gives their slots back. The usual path is preload, queue,
 * step until the progress reaches 1, disconnect, then look up or activate. The service keeps its
 * state outside the fixture, so it is started once and unloaded after each test, before the test's
 * memory is released. The drive tests also hook into the disc poll, to open and close the cover
 * while a package is being opened.
 */
#include "engine/asset/xstransvc.h"

#include "engine/util/xString.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/dvd/dvd_drive.h"
#include "tests/support/pkg_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pkgtool::LayerSpec;
using pkgtool::PackageSpec;
using testpkg::Asset;
using testpkg::Code;

// Holds the asset ids in the order they were activated; SetUp clears it because it outlives a
// test.
std::vector<uint32_t> gActivated;
int32_t Activate(void*, uint32_t aid, void*, int32_t) {
    gActivated.push_back(aid);
    return 1;
}

// TEXT has no callbacks and ACTV has just the activate one, so a test can check loading and
// activation apart. The row of zeros closes the table.
st_PACKER_ASSETTYPE gTypes[] = {
    {Code("TEXT"), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {Code("ACTV"), 0, 0, nullptr, nullptr, Activate, nullptr, nullptr, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Scene ids are four-letter codes built in the same way as asset type codes.
uint32_t Sid(const char* s) { return Code(s); }

class XstTest : public ::testing::Test {
protected:
    std::string disc;
    int32_t mark = 0;
    void SetUp() override {
        testpkg::InitMemoryOnce();
        // The service stays up between tests, so later tests skip the start. It is given a global
        // table that outlives the fixture.
        if (g_straninit == 0) xSTStartup(gTypes);
        disc = testdisc::MakeDisc("xst");
        // The level is read before the push, so popping to it in TearDown undoes that push.
        mark = xMemGetBase();
        xMemPushBase();
        gActivated.clear();
    }
    void TearDown() override {
        // The order matters: scenes are unloaded first, then reads still under way are served
        // until none is left, and then the memory is given back. A read finishing after the pop
        // could write into memory that is no longer its own.
        xSTUnLoadScene(0, 0);
        while (DVDPendingReads() > 0) iFileAsyncService();
        xMemPopBase(mark);
    }
    // Puts all assets into one layer in the order given; the layer refers to them by index. The
    // default version is the value a successful preload returns.
    void Write(const std::string& rel, std::vector<pkgtool::AssetSpec> assets, uint32_t version = 0xA000F) {
        PackageSpec spec;
        spec.clientVersion = version;
        spec.assets = std::move(assets);
        LayerSpec layer;
        for (uint32_t i = 0; i < spec.assets.size(); ++i) layer.assets.push_back(i);
        spec.layers = {layer};
        testdisc::WriteFile(disc, rel, testpkg::Build(spec));
    }
    // Needs a scene that is already preloaded. The guard ends the loop after 10,000 steps, so a
    // load that gets stuck fails the checks after it instead of hanging the run.
    static void Load(uint32_t sid, int32_t kind) {
        xSTQueueSceneAssets(sid, kind);
        int guard = 0;
        while (xSTLoadStep(sid) < 1.0f && ++guard < 10000) {
        }
        xSTDisconnect(sid, kind);
    }
};

TEST_F(XstTest, FileNamesByScene) {
    Write("BOOT.QAV", {Asset(1, "TEXT", 8)});
    Write("BO/BOOT.QAV", {Asset(2, "TEXT", 8)});
    Write("MN/MNU3.QAV", {Asset(3, "TEXT", 8)});
    Write("MNU3.QAV", {Asset(4, "TEXT", 8)});
    // Each of the two scenes has a file in the root and another in a folder named after its first
    // two letters, so the name found shows which one is chosen: the root for BOOT, the folder for
    // MNU3.
    EXPECT_EQ(xSTPreLoadScene(Sid("BOOT"), nullptr, XST_MAIN), 0xA000F);
    EXPECT_STREQ(XST_find_bySID(Sid("BOOT"), 0)->fnam, "BOOT.QAV");
    EXPECT_EQ(xSTPreLoadScene(Sid("MNU3"), nullptr, XST_MAIN), 0xA000F);
    EXPECT_STREQ(XST_find_bySID(Sid("MNU3"), 0)->fnam, "MN/MNU3.QAV");
    EXPECT_STREQ(XST_translate_sid(Sid("MNU3"), ".QOV"), "MNU3.QOV");
    EXPECT_STREQ(XST_translate_sid_path(Sid("HB01"), ".QAV"), "HB/HB01.QAV");
}

TEST_F(XstTest, MainAndCompanionLoadAndActivateCompanionFirst) {
    Write("HB/HB01.QAV", {Asset(10, "ACTV", 16), Asset(11, "TEXT", 16)});
    Write("HB01.QOV", {Asset(20, "ACTV", 16)});
    EXPECT_EQ(xSTPreLoadScene(Sid("HB01"), nullptr, XST_COMPANION), 0xA000F);
    EXPECT_EQ(xSTPreLoadScene(Sid("HB01"), nullptr, XST_MAIN), 0xA000F);
    EXPECT_EQ(xSTQueueSceneAssets(Sid("HB01"), XST_COMPANION), 1);
    // A scene that was not preloaded has nothing to queue.
    EXPECT_EQ(xSTQueueSceneAssets(Sid("XX01"), XST_MAIN), 0);
    float p;
    int steps = 0;
    while ((p = xSTLoadStep(Sid("HB01"))) < 1.0f) {
        EXPECT_EQ(p, 0.0f);
        ASSERT_LT(++steps, 1000);
    }
    // Unfinished steps report exactly 0 and the end is slightly above 1, so a caller has to
    // compare with less than 1 and not for equality.
    EXPECT_EQ(p, 1.00001f);
    xSTDisconnect(Sid("HB01"), XST_COMPANION);
    xSTDisconnect(Sid("HB01"), XST_MAIN);
    EXPECT_EQ(xSTSwitchScene(Sid("HB01"), nullptr, nullptr), 1);
    // Asset 11 is a TEXT asset without an activate callback, so it leaves no entry here.
    EXPECT_EQ(gActivated, (std::vector<uint32_t>{20, 10}));
    uint32_t size = 0;
    EXPECT_NE(xSTFindAsset(11, &size), nullptr);
    EXPECT_EQ(size, 16u);
    uint32_t sid = 0;
    EXPECT_STREQ(xST_xAssetID_QAVFullPath(20, &sid), "HB01.QOV");
    EXPECT_EQ(sid, Sid("HB01"));
    st_PKR_ASSET_TOCINFO info;
    // The last argument is the hash of a package's file name, which limits the search to that
    // package: asset 11 is in the main one and not in the companion.
    EXPECT_EQ(xSTGetAssetInfoInQxV(11, &info, xStrHash("HB/HB01.QAV")), 1);
    EXPECT_EQ(xSTGetAssetInfoInQxV(11, &info, xStrHash("HB01.QOV")), 0);
    // A known asset without a name answers with a placeholder, while an unknown id answers null.
    EXPECT_STREQ(xSTAssetName(20), "<unknown>");
    EXPECT_EQ(xSTAssetName(99u), nullptr);
    xSTUnLoadScene(Sid("HB01"), XST_COMPANION);
    EXPECT_EQ(xSTFindAsset(20, &size), nullptr);
    // Unloading the companion leaves the main package of the same scene in its slot.
    EXPECT_EQ(XST_cnt_locked(), 1);
}

TEST_F(XstTest, IndexByTypeRunsOverThePackagesInSlotOrder) {
    std::vector<pkgtool::AssetSpec> a, b;
    for (uint32_t i = 0; i < 3; ++i) a.push_back(Asset(100 + i, "TEXT", 8));
    for (uint32_t i = 0; i < 5; ++i) b.push_back(Asset(200 + i, "TEXT", 8));
    Write("AAAA.QAV", a);
    Write("BBBB.QAV", b);
    xSTPreLoadScene(Sid("AAAA"), nullptr, XST_MAIN);
    xSTPreLoadScene(Sid("BBBB"), nullptr, XST_MAIN);
    Load(Sid("AAAA"), XST_MAIN);
    EXPECT_EQ(xSTAssetCountByType(Code("TEXT")), 8);
    for (int32_t i = 0; i < 8; ++i) {
        uint32_t size = 0;
        void* p = xSTFindAssetByType(Code("TEXT"), i, &size);
        ASSERT_NE(p, nullptr) << i;
        // The index runs on from one package to the next: 0 to 2 are assets 100 to 102, and 3 to 7
        // are assets 200 to 204.
        EXPECT_EQ(p, xSTFindAsset(i < 3 ? 100 + i : 200 + (i - 3), nullptr));
        st_PKR_ASSET_TOCINFO info;
        EXPECT_EQ(xSTGetAssetInfoByType(Code("TEXT"), i, &info), 1);
        EXPECT_EQ(info.aid, uint32_t(i < 3 ? 100 + i : 200 + (i - 3)));
    }
    EXPECT_EQ(xSTFindAssetByType(Code("TEXT"), 8, nullptr), nullptr);
    st_PKR_ASSET_TOCINFO info;
    // A value other than 0 goes in first, so the check below shows that a failed lookup clears the
    // record.
    info.aid = 5;
    EXPECT_EQ(xSTGetAssetInfoByType(Code("TEXT"), 8, &info), 0);
    EXPECT_EQ(info.aid, 0u);
}

TEST_F(XstTest, AssetNotLoadedYetAnswersNullAndStops) {
    Write("AAAA.QAV", {Asset(7, "TEXT", 8)});
    Write("BBBB.QAV", {Asset(7, "TEXT", 8)});
    xSTPreLoadScene(Sid("AAAA"), nullptr, XST_MAIN);
    xSTPreLoadScene(Sid("BBBB"), nullptr, XST_MAIN);
    // 99 shows whether a lookup writes the size. Asset 7 is listed in the packages but not loaded,
    // which gives null and size 0. Asset 8 is in neither package, which gives null and leaves the
    // size as it was.
    uint32_t size = 99;
    EXPECT_EQ(xSTFindAsset(7, &size), nullptr);
    EXPECT_EQ(size, 0u);
    size = 99;
    EXPECT_EQ(xSTFindAsset(8, &size), nullptr);
    EXPECT_EQ(size, 99u);
    EXPECT_EQ(xSTFindAsset(0, &size), nullptr);
}

TEST_F(XstTest, MissingPackagesFailAndGiveTheirSlotBack) {
    EXPECT_EQ(xSTPreLoadScene(Sid("NONE"), nullptr, XST_COMPANION), 0);
    EXPECT_EQ(xSTPreLoadScene(Sid("NONE"), nullptr, XST_MAIN), 0);
    // Both failed opens have released the slot they took.
    EXPECT_EQ(XST_cnt_locked(), 0);
    // A package of client version 0 counts as missing and is closed again.
    Write("ZERO.QAV", {Asset(1, "TEXT", 8)}, 0);
    EXPECT_EQ(xSTPreLoadScene(Sid("ZERO"), nullptr, XST_MAIN), 0);
    EXPECT_EQ(XST_cnt_locked(), 0);
    Write("GOOD.QAV", {Asset(1, "TEXT", 8)});
    EXPECT_EQ(xSTPreLoadScene(Sid("GOOD"), nullptr, XST_MAIN), 0xA000F);
}

TEST_F(XstTest, FullSlotTableFailsTheOpen) {
    Write("GOOD.QAV", {Asset(1, "TEXT", 8)});
    // Takes all slots by hand, so the opens below fail for want of a slot although the file
    // exists.
    for (int i = 0; i < XST_SCENE_SLOTS; ++i) ASSERT_NE(XST_lock_next(), nullptr);
    EXPECT_EQ(XST_lock_next(), nullptr);
    EXPECT_EQ(xSTPreLoadScene(Sid("GOOD"), nullptr, XST_MAIN), 0);
    EXPECT_EQ(xSTPreLoadScene(Sid("GOOD"), nullptr, XST_COMPANION), 0);
    // With all slots locked, the nth locked slot is simply the nth slot, counted from 0; 16 is
    // past the last one.
    EXPECT_EQ(XST_nth_locked(15), XST_get_rawinst(15));
    EXPECT_EQ(XST_nth_locked(16), nullptr);
    // These slots were locked without opening a package, so they are released directly and not by
    // unloading a scene.
    XST_unlock_all();
    EXPECT_EQ(XST_cnt_locked(), 0);
}

TEST_F(XstTest, UnloadEverything) {
    Write("BOOT.QAV", {Asset(1, "TEXT", 8)});
    Write("AAAA.QAV", {Asset(2, "TEXT", 8)});
    xSTPreLoadScene(Sid("BOOT"), nullptr, XST_MAIN);
    xSTPreLoadScene(Sid("AAAA"), nullptr, XST_MAIN);
    Load(Sid("BOOT"), XST_MAIN);
    xSTDisconnect(Sid("AAAA"), XST_MAIN);
    EXPECT_NE(xSTFindAsset(1, nullptr), nullptr);
    // Zero for scene and kind means everything, whether loaded like BOOT or just opened like AAAA.
    xSTUnLoadScene(0, 0);
    EXPECT_EQ(XST_cnt_locked(), 0);
    EXPECT_EQ(xSTFindAsset(1, nullptr), nullptr);
    EXPECT_EQ(xSTAssetCountByType(Code("TEXT")), 0);
}

// The retry loop for a package that cannot be opened, with the real disc poll.
struct DriveProblems {
    // All members are static because the disc poll takes plain functions without a user argument.
    static inline int suspends = 0;
    static inline int reopenUntil = 0;
    static inline std::vector<uint8_t> package;
    static inline std::string disc;
    // Counts the problem and lets the cover close one poll later, so that the wait for the drive
    // can end.
    static void Suspend() {
        ++suspends;
        DVDHostDriveActionAfterPolls(1, "close", "");
    }
    // The cover is opened again at once, so every try meets a drive problem,
    // until the package is finally put on the disc.
    static void Resume() {
        // With reopenUntil at 5, calls 1 to 4 open the cover again; on the fifth the count is no
        // longer below it, so the package is written and the cover stays closed.
        if (suspends < reopenUntil) DVDHostDriveAction("open", "");
        else testdisc::WriteFile(disc, "LA/LATE.QAV", package);
    }
};

class XstDriveTest : public XstTest {
protected:
    void SetUp() override {
        // The base goes first because the disc path copied below is made there.
        XstTest::SetUp();
        DVDHostDriveReset();
        DriveProblems::suspends = 0;
        DriveProblems::disc = disc;
        iTRCDisk::SetSndSuspendFunction(DriveProblems::Suspend);
        iTRCDisk::SetSndResumeFunction(DriveProblems::Resume);
    }
    void TearDown() override {
        // The hooks come off before the base cleans up, so its unloading and disc service cannot
        // run them.
        iTRCDisk::SetSndSuspendFunction(nullptr);
        iTRCDisk::SetSndResumeFunction(nullptr);
        DVDHostDriveReset();
        XstTest::TearDown();
    }
};

TEST_F(XstDriveTest, AMissingPackageFailsAfterThreeLooks) {
    // A fourth poll of the drive would open the cover.
    DVDHostDriveActionAfterPolls(4, "open", "");
    EXPECT_EQ(xSTPreLoadScene(Sid("NONE"), nullptr, XST_MAIN), 0);
    // The cover is still closed, so the drive was polled fewer than four times.
    EXPECT_FALSE(DVDHostCoverOpen());
    EXPECT_EQ(DriveProblems::suspends, 0);
    EXPECT_EQ(XST_cnt_locked(), 0);
}

TEST_F(XstDriveTest, ADriveProblemIsWaitedOutWithoutCountingATry) {
    PackageSpec spec;
    spec.clientVersion = 0xA000F;
    spec.assets = {Asset(7, "TEXT", 8)};
    LayerSpec layer;
    layer.assets = {0};
    spec.layers = {layer};
    DriveProblems::package = testpkg::Build(spec);
    DriveProblems::reopenUntil = 5;
    DVDHostDriveAction("open", "");
    // The five drive problems are more than the three looks a missing package gets, so success
    // here shows that they use up none of them.
    EXPECT_EQ(xSTPreLoadScene(Sid("LATE"), nullptr, XST_MAIN), 0xA000F);
    EXPECT_EQ(DriveProblems::suspends, 5);
    EXPECT_EQ(XST_cnt_locked(), 1);
}

} // namespace
