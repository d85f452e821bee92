#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/asset/xstransvc.h"
#include "engine/cutscene/xCutscene.h"
#include "engine/cutscene/xCutsceneStream.h"
#include "engine/model/xModelBucket.h"
#include "engine/util/xString.h"
#include "platform/file/iFile.h"
#include "sdk/dvd/dvd_drive.h"
#include "tests/support/pkg_fixture.h"
#include "tests/support/render_fixture.h"
#include "tools/common/anim_writer.h"
#include "tools/common/cutscene_writer.h"
#include "tools/common/rw_shapes.h"

namespace {

using renderwrite::CameraKey;
using renderwrite::Cutscene;
using renderwrite::CutsceneChunk;
using renderwrite::CutsceneItem;
using testpkg::Code;

st_PACKER_ASSETTYPE gTypes[] = {
    {Code("CTOC"), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {Code("CSN "), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const uint32_t kCsId = 0x43534E31;  // the cutscene's asset id

// A still pose of one bone.
std::vector<uint8_t> stillPose() {
    animwrite::SkbAnim a;
    a.bones.push_back({animwrite::BoneKey{}});
    std::string error;
    return animwrite::skbAnimation(a, &error);
}

std::vector<CameraKey> cameraKeys(uint32_t firstFrame, uint32_t count) {
    std::vector<CameraKey> keys;
    for (uint32_t i = 0; i < count; ++i) {
        CameraKey k;
        k.frame = firstFrame + i;
        k.pos[0] = float(firstFrame + i);
        keys.push_back(k);
    }
    return keys;
}

// The scene "CS01" holding the table and the cutscenes, loaded; the
// cutscene created and loaded to ready.
struct Scene : ::testing::Test {
    std::string disc;
    int32_t mark = 0;
    xCutscene* cs = nullptr;
    void SetUp() override {
        testpkg::InitMemoryOnce();
        if (g_straninit == 0) xSTStartup(gTypes);
        disc = testdisc::MakeDisc("cutscene");
        mark = xMemGetBase();
        xMemPushBase();
    }
    void TearDown() override {
        if (cs) xCutscene_Destroy(cs);
        xSTUnLoadScene(0, 0);
        while (DVDPendingReads() > 0) iFileAsyncService();
        xMemPopBase(mark);
    }
    // tableTweak may change the table's bytes before it is written.
    void Build(const Cutscene& c, void (*tableTweak)(std::vector<uint8_t>&) = nullptr) {
        std::vector<uint8_t> table = renderwrite::cutsceneTable({c});
        if (tableTweak) tableTweak(table);
        pkgtool::PackageSpec spec;
        auto asset = [](uint32_t id, uint32_t type, std::vector<uint8_t> data, uint32_t align) {
            pkgtool::AssetSpec a;
            a.id = id, a.type = type, a.data = std::move(data), a.align = align;
            return a;
        };
        spec.assets.push_back(asset(xStrHash("CS_TABLE"), Code("CTOC"), table, 4));
        spec.assets.push_back(asset(c.assetId, Code("CSN "), renderwrite::cutsceneStream(c), 2048));
        pkgtool::LayerSpec layer;
        layer.assets = {0, 1};
        spec.layers = {layer};
        testdisc::WriteFile(disc, "CS/CS01.QAV", testpkg::Build(spec));
        const uint32_t sid = Code("CS01");
        ASSERT_GT(xSTPreLoadScene(sid, nullptr, XST_MAIN), 0);
        xSTQueueSceneAssets(sid, XST_MAIN);
        for (int guard = 0; xSTLoadStep(sid) < 1.0f && guard < 10000; ++guard) iFileAsyncService();
        xSTDisconnect(sid, XST_MAIN);
        uint32_t size = 0;
        void* ctoc = xSTFindAssetByType(Code("CTOC"), 0, &size);
        ASSERT_NE(ctoc, nullptr);
        xCutscene_Init(ctoc, size);
    }
    bool Start() {
        cs = xCutscene_Create(kCsId);
        if (!cs || !xCutscene_LoadStart(cs)) return false;
        for (int guard = 0; guard < 1000; ++guard) {
            if (iCSLoadStep(cs)) return true;
            iFileAsyncService();
        }
        return false;
    }
};

Cutscene cameraCutscene(int chunks) {
    Cutscene c;
    c.assetId = kCsId;
    for (int i = 0; i < chunks; ++i) {
        CutsceneChunk k;
        k.start = float(i) * 3.0f;
        k.end = float(i + 1) * 3.0f;
        k.items.push_back(CutsceneItem{3, 0, renderwrite::cameraItemData(cameraKeys(50 + 90 * i, 90))});
        c.chunks.push_back(k);
    }
    return c;
}

TEST_F(Scene, CameraKeysAndFraction) {
    Build(cameraCutscene(1));
    ASSERT_TRUE(Start());
    xMat4x3 m;
    float fov = 0;
    // Before the first key's frame (50): the first key.
    ASSERT_EQ(xCutscene_Update(cs, 1.0f), 1);
    ASSERT_TRUE(xCutscene_CameraPose(cs, &m, &fov));
    EXPECT_FLOAT_EQ(m.pos.x, 50.0f);
    EXPECT_NEAR(fov, 2 * std::atan(12.7f / 35.0f) * 180 / 3.14159265f, 1e-3);
    // At 2.0 s: keys 10 and 11 with fraction 0.
    ASSERT_EQ(xCutscene_Update(cs, 1.0f), 1);
    ASSERT_TRUE(xCutscene_CameraPose(cs, &m, &fov));
    EXPECT_FLOAT_EQ(m.pos.x, 60.0f);
    ASSERT_EQ(xCutscene_Update(cs, 1.0f / 60.0f), 1);  // half way to key 11
    ASSERT_TRUE(xCutscene_CameraPose(cs, &m, &fov));
    EXPECT_NEAR(m.pos.x, 60.5f, 1e-3);
}

// Keys whose stored frames skip ahead are read only as far as the keys held.
TEST_F(Scene, CameraKeysWithAGapStayInTheirArray) {
    Cutscene c;
    c.assetId = kCsId;
    CutsceneChunk k;
    k.end = 10.0f;
    std::vector<CameraKey> keys = cameraKeys(0, 2);
    keys[1].frame = 200, keys[1].pos[0] = 7;
    k.items.push_back(CutsceneItem{3, 0, renderwrite::cameraItemData(keys)});
    c.chunks.push_back(k);
    Build(c);
    ASSERT_TRUE(Start());
    ASSERT_EQ(xCutscene_Update(cs, 3.0f), 1);  // frame 90: past the second key held
    xMat4x3 m;
    ASSERT_TRUE(xCutscene_CameraPose(cs, &m, nullptr));
    EXPECT_FLOAT_EQ(m.pos.x, 7.0f);
}

TEST_F(Scene, OneChunkEndsWithoutASecondRead) {
    Build(cameraCutscene(1));
    ASSERT_TRUE(Start());
    const int32_t at = cs->File.offset;
    EXPECT_EQ(xCutscene_Update(cs, 2.9f), 1);
    EXPECT_EQ(xCutscene_Update(cs, 0.2f), 0);
    EXPECT_FLOAT_EQ(cs->Time, 3.0f);
    EXPECT_EQ(cs->Waiting, 0);
    EXPECT_EQ(cs->File.offset, at);
}

TEST_F(Scene, ALateChunkStallsPlayback) {
    Build(cameraCutscene(3));
    ASSERT_TRUE(Start());
    while (cs->Waiting) iFileAsyncService();  // chunk 1 arrives
    EXPECT_EQ(xCutscene_Update(cs, 3.1f), 1);  // into chunk 1; chunk 2 is asked for
    EXPECT_EQ(cs->ChunkIndex, 1u);
    EXPECT_EQ(cs->Waiting, 1);
    EXPECT_EQ(xCutscene_Update(cs, 3.0f), 1);  // past its end before chunk 2 is in
    EXPECT_EQ(cs->BadReadPause, 1);
    EXPECT_FLOAT_EQ(cs->PlaybackSpeed, 0.0f);
    EXPECT_FLOAT_EQ(cs->Time, 6.0f);
    xCutscene_SetSpeed(cs, 2.0f);  // ignored while stalled
    EXPECT_FLOAT_EQ(cs->PlaybackSpeed, 0.0f);
    while (cs->Waiting) iFileAsyncService();
    EXPECT_EQ(xCutscene_Update(cs, 0.1f), 1);
    EXPECT_EQ(cs->BadReadPause, 0);
    EXPECT_FLOAT_EQ(cs->PlaybackSpeed, 1.0f);
    EXPECT_EQ(cs->ChunkIndex, 2u);
    xMat4x3 m;
    ASSERT_TRUE(xCutscene_CameraPose(cs, &m, nullptr));
    EXPECT_GE(m.pos.x, 230.0f);  // chunk 2's keys start at frame 230
}

// A chunk read the full disc queue refuses stays pending: playback stalls
// until it is asked again and arrives, and never plays an unread buffer.
TEST_F(Scene, ARefusedChunkReadIsAskedAgain) {
    Build(cameraCutscene(3));
    ASSERT_TRUE(Start());
    while (cs->Waiting) iFileAsyncService();  // chunk 1 arrives
    // Other reads hold every slot of the disc queue.
    tag_xFile other = {};
    ASSERT_EQ(iFileOpen(xST_xAssetID_QAVFullPath(kCsId), IFILE_OPEN_ABSPATH, &other), 0);
    std::vector<uint8_t> sink(2048 * IFILE_ASYNC_SLOTS);
    for (int i = 0; i < IFILE_ASYNC_SLOTS; ++i) ASSERT_GE(iFileReadAsync(&other, &sink[2048 * i], 2048, nullptr, 0), 0);
    EXPECT_EQ(xCutscene_Update(cs, 3.1f), 1);  // into chunk 1; chunk 2's read is refused
    EXPECT_EQ(cs->ChunkIndex, 1u);
    EXPECT_EQ(cs->Waiting, 1);
    EXPECT_EQ(xCutscene_Update(cs, 3.0f), 1);  // past chunk 1's end: stalled, not swapped
    EXPECT_EQ(cs->ChunkIndex, 1u);
    EXPECT_EQ(cs->BadReadPause, 1);
    while (DVDPendingReads() > 0) iFileAsyncService();  // the other reads end
    EXPECT_EQ(xCutscene_Update(cs, 0.1f), 1);            // asked again
    while (cs->Waiting) iFileAsyncService();
    EXPECT_EQ(xCutscene_Update(cs, 0.1f), 1);
    EXPECT_EQ(cs->BadReadPause, 0);
    EXPECT_EQ(cs->ChunkIndex, 2u);
    xMat4x3 m;
    ASSERT_TRUE(xCutscene_CameraPose(cs, &m, nullptr));
    EXPECT_GE(m.pos.x, 230.0f);
    iFileClose(&other);
}

TEST_F(Scene, SpeedLimits) {
    Build(cameraCutscene(1));
    ASSERT_TRUE(Start());
    struct Case {
        float in, out;
    } cases[] = {{5, 4}, {0.0005f, 0}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        xCutscene_SetSpeed(cs, c.in);
        EXPECT_FLOAT_EQ(cs->PlaybackSpeed, c.out) << c.in;
    }
}

TEST(CutsceneBreaks, FrameBeforeACutHolds) {
    const xCutsceneBreak breaks[] = {{2.0f, 0xFFFFFFFF}, {1.0f, 3}};
    EXPECT_FLOAT_EQ(xCutsceneConvertBreak(1.99f, breaks, 2, 0xFFFFFFFF), 2.0f - 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(xCutsceneConvertBreak(2.0f, breaks, 2, 0xFFFFFFFF), 2.0f);
    EXPECT_FLOAT_EQ(xCutsceneConvertBreak(1.9f, breaks, 2, 0xFFFFFFFF), 1.9f);
    EXPECT_FLOAT_EQ(xCutsceneConvertBreak(0.99f, breaks, 2, 3), 1.0f - 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(xCutsceneConvertBreak(0.99f, breaks, 2, 0xFFFFFFFF), 0.99f);
}

// A table whose counts or offsets do not fit is refused; chunk reads are
// rounded to 2048 into buffers sized for the rounding.
TEST_F(Scene, TablesThatDoNotFitAreRefused) {
    Build(cameraCutscene(2), [](std::vector<uint8_t>& t) {
        testpkg::PutU32(t, 4 + 8, 0x10000);  // data entries far past the header
    });
    EXPECT_EQ(xCutscene_Create(kCsId), nullptr);
}

// A header claiming more bytes than the table holds, fewer than its own
// fields, or a size that is no whole number of words, is refused though its
// counts fit.
uint32_t sHeaderSize;

TEST_F(Scene, HeaderSizesTheTableCannotHoldAreRefused) {
    for (const uint32_t size : {0x100000u, 0x7FFFFFFCu, 76u, 0xFFFFFFFCu}) {
        sHeaderSize = size;
        Build(cameraCutscene(2), [](std::vector<uint8_t>& t) { testpkg::PutU32(t, 4 + 28, sHeaderSize); });
        EXPECT_EQ(xCutscene_Create(kCsId), nullptr) << size;
    }
}

TEST_F(Scene, ChunkOffsetsThatShrinkAreRefused) {
    Build(cameraCutscene(3), [](std::vector<uint8_t>& t) {
        testpkg::PutU32(t, 4 + 80 + 8, 10);  // chunk 1 ends before it starts
    });
    EXPECT_EQ(xCutscene_Create(kCsId), nullptr);
}

// A largest model or chunk claimed beyond any real read is refused before
// its buffer is taken (rounding the largest words would wrap to nothing).
struct ClaimedSize {
    uint32_t at, size;
};
ClaimedSize sClaim;

TEST_F(Scene, BufferSizesBeyondAnyReadAreRefused) {
    const ClaimedSize cases[] = {{16, 0xFFFFFFFF}, {20, 0xFFFFFFFF}, {24, 0xFFFFF900},
                                 {16, kCutsceneMaxRead + 1}, {20, kCutsceneMaxRead + 1}};
    for (const ClaimedSize& c : cases) {
        sClaim = c;
        Build(cameraCutscene(2), [](std::vector<uint8_t>& t) { testpkg::PutU32(t, 4 + sClaim.at, sClaim.size); });
        EXPECT_EQ(xCutscene_Create(kCsId), nullptr) << c.at << " " << c.size;
    }
}

TEST_F(Scene, BuffersHoldRoundedReads) {
    Build(cameraCutscene(1), [](std::vector<uint8_t>& t) {
        // Chunk 0 is small, unpadded in the header's sizes: its read still
        // takes a whole 2048-byte block.
        const uint32_t size = 16 + 16 + 4 + 64 * 90;
        testpkg::PutU32(t, 4 + 20, size);  // the largest even chunk
        testpkg::PutU32(t, 4 + 80 + 4, size);
    });
    ASSERT_TRUE(Start());
    EXPECT_GE(cs->PlaySize, xCutsceneRound(16 + 16 + 4 + 64 * 90));
    EXPECT_EQ(cs->PlaySize % 2048, 0u);
    EXPECT_GE(cs->BufSize, cs->PlaySize + cs->StreamSize);
}

// A chunk too short for its header plays no items, whatever the buffer held.
TEST(CutsceneChunks, ShortChunksHoldNoItems) {
    for (uint32_t size : {0u, 8u, 15u}) {
        std::vector<uint32_t> buffer(2048 / 4, 0xFFFFFFFF);
        uint8_t* chunk = reinterpret_cast<uint8_t*>(buffer.data());
        xCutsceneChunkPrepare(chunk, size);
        EXPECT_EQ(reinterpret_cast<const xCutsceneChunkHdr*>(chunk)->NumItems, 0u) << size;
        EXPECT_EQ(xCutsceneChunkItem(chunk, kCutsceneItemCamera, 0), nullptr) << size;
    }
}

// A model with a one-key morph takes that key's target alone; nine
// see-through atomics in a frame: the ninth is not drawn.
TEST_F(Scene, ModelsMorphAndSeeThroughAtomics) {
    // A quad whose material is half see-through, with eight more atomics.
    rwshapes::ShapeOptions o;
    o.color = {255, 255, 255, 128};
    RpClump* quad = rwshapes::makeQuad(o);
    for (int i = 0; i < 8; ++i) {
        RpAtomic* a = RpAtomicCreate();
        RpAtomicSetGeometry(a, RpAtomicGetGeometry(quad->atomics[0]), 0);
        RpAtomicSetFrame(a, RpClumpGetFrame(quad));
        RpClumpAddAtomic(quad, a);
    }
    Cutscene c;
    c.assetId = kCsId;
    c.data.push_back({1, xStrHash("quad_model"), 0, rwshapes::clumpStream(quad)});
    RpClumpDestroy(quad);
    CutsceneChunk k;
    k.end = 2.0f;
    const float tran[3] = {0, 0, 0};
    k.items.push_back({2, xStrHash("quad_model"), renderwrite::animItemData(0, tran, stillPose())});
    // One key: the quad's four corners all go to (1, 2, 3).
    std::vector<int16_t> target;
    for (int v = 0; v < 4; ++v) target.insert(target.end(), {1000, 2000, 3000});
    k.items.push_back({4, 0, renderwrite::morphItemData({0.5f}, {{0, 4}}, {target}, 0.001f)});
    c.chunks.push_back(k);
    Build(c);
    ASSERT_TRUE(Start());
    renderfixture::View view({0, 0, -5});
    xModelBucket_PreCountReset();
    xModelBucket_PreCountAlloc(kModelBucketAlphaCapacity);
    xModelBucket_Init();
    view.begin();
    xModelBucket_Begin();
    ASSERT_EQ(xCutscene_Update(cs, 1.0f), 1);
    xCutscene_Render(cs, nullptr, nullptr, nullptr);
    EXPECT_EQ(xModelBucket_AlphaCount(), 8u);
    xModelBucket_RenderAlpha();
    view.end();
    RpAtomic* model = static_cast<RpAtomic*>(cs->DataObject[0]);
    ASSERT_NE(model, nullptr);
    const RwV3d v = RpAtomicGetGeometry(model)->morphTargets[0].verts[2];
    EXPECT_NEAR(v.x, 1.0f, 1e-4);
    EXPECT_NEAR(v.y, 2.0f, 1e-4);
    EXPECT_NEAR(v.z, 3.0f, 1e-4);
    xModelBucket_Deinit();
}

}  // namespace
