// Particle systems: their asset, commands over the group, ancestors, events.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/particles/xPar.h"
#include "platform/particles/iParMgr.h"
#include "tests/support/render_fixture.h"

namespace {

// Shifts put the high byte first whatever the byte order of the host. The buffer must already
// reach at + 4.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}
void putF(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, at, v);
}

// A big-endian system asset: header, then the records given as (type, size).
std::vector<uint8_t> systemAsset(uint8_t renderer, std::vector<std::pair<uint32_t, uint32_t>> records, uint32_t total,
                                 uint8_t count, size_t extra = 0) {
    size_t bytes = 32;
    for (auto& r : records) bytes += r.second;
    std::vector<uint8_t> b(bytes + extra, 0);
    put32(b, 0, 0x1234);
    b[4] = 39;
    b[20] = 0x01;  // visible
    b[21] = 3;
    b[22] = 0, b[23] = 10;  // at most 10
    b[24] = renderer;
    // The count and the total are written as given, not worked out from the records, so that a
    // case can make the header disagree with what follows it.
    b[27] = count;
    put32(b, 28, total);
    size_t at = 32;
    for (auto& r : records) {
        put32(b, at, r.first);
        // The rate sits 12 bytes into the record, so a record of type 0 needs at least 16 bytes;
        // the cases give it 20.
        if (r.first == 0) putF(b, at + 12, 1.0f);  // move up 1 a second
        at += r.second;
    }
    return b;
}

// There is no TearDown: a test that initialises a system must also call xParSysExit on it.
struct Systems : ::testing::Test {
    void SetUp() override {
        xParMemInit();
        xParCmdInit();
        xParGroupRegisterInit();
    }
};

TEST_F(Systems, CommandWalkStopsAtUnknownTypesTheTotalAndTheAssetsEnd) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> records;
        uint32_t total;
        uint8_t count;
        // The number of records the walk accepts. With a total of 24, the first record takes 20
        // and the 4 bytes left cannot hold the next one of 8, so 1 is kept. With a total of 5000,
        // the asset's own end stops the walk after 28 bytes and 2 are kept.
        uint32_t kept;
    } cases[] = {
        {"all known", {{0, 20}, {3, 8}, {18, 12}}, 40, 3, 3},
        {"an unknown type", {{0, 20}, {77, 20}, {3, 8}}, 48, 3, 1},
        {"a type without a record", {{3, 8}, {14, 16}, {3, 8}}, 32, 3, 3},  // 14 has a size even unregistered
        {"a total short of the last", {{0, 20}, {3, 8}}, 24, 2, 1},
        {"a count beyond the records", {{0, 20}}, 20, 200, 1},
        {"a total beyond the asset", {{0, 20}, {3, 8}}, 5000, 9, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> a = systemAsset(0, c.records, c.total, c.count);
        ASSERT_GT(xParSysAssetLayout(a.data(), uint32_t(a.size())), 0) << c.what;
        auto* asset = reinterpret_cast<xParSysAsset*>(a.data());
        // The layout call rewrites the header inside the buffer, so the corrected count is read
        // back through the asset, and xParSysInit must then arrive at the same number.
        EXPECT_EQ(asset->cmdCount, c.kept) << c.what;
        EXPECT_LE(asset->cmdSize, a.size() - 32) << c.what;
        xParSys sys = {};
        xParSysInit(&sys.base, asset);
        EXPECT_EQ(sys.cmdCount, c.kept) << c.what;
        xParSysExit(&sys);
    }
    // One byte less than the 32-byte header.
    std::vector<uint8_t> shortAsset(31, 0);
    EXPECT_EQ(xParSysAssetLayout(shortAsset.data(), 31), -1);
}

TEST_F(Systems, RendererIndexAboveSixDrawsNothing) {
    for (uint8_t r = 0; r < 9; ++r) {
        std::vector<uint8_t> a = systemAsset(r, {}, 0, 0);
        xParSysAssetLayout(a.data(), uint32_t(a.size()));
        xParSys sys = {};
        xParSysInit(&sys.base, reinterpret_cast<xParSysAsset*>(a.data()));
        // The table is read only for indices below 7; the loop goes on to 8 to try two values past
        // its end.
        EXPECT_EQ(sys.group->draw, r < 7 ? sParSysInfo[r].func : nullptr) << int(r);
        xParSysExit(&sys);
    }
}

TEST_F(Systems, UpdateRunsAncestorsFirstAndOffGroupsOnlyAge) {
    std::vector<uint8_t> pa = systemAsset(3, {{0, 20}}, 20, 1);
    std::vector<uint8_t> ca = systemAsset(3, {{3, 8}}, 8, 1);
    xParSysAssetLayout(pa.data(), uint32_t(pa.size()));
    xParSysAssetLayout(ca.data(), uint32_t(ca.size()));
    xParSys parent = {}, child = {};
    xParSysInit(&parent.base, reinterpret_cast<xParSysAsset*>(pa.data()));
    xParSysInit(&child.base, reinterpret_cast<xParSysAsset*>(ca.data()));
    // The child keeps a plain pointer to its parent, so the parent is exited last.
    child.parent = &parent;
    xPar* p = xParGroupAddPar(child.group);
    p->m_life = 10.0f;
    p->m_vel = {1, 0, 0};
    // Only the child is updated, yet the parent's command acts on the child's particles: y gains 1
    // x 0.5. The child's own command adds 1.0 to x in each update it runs, and every update takes
    // 0.5 off the life, from 10 down to 8.5 after three.
    xParSysUpdate(&child.base, nullptr, 0.5f);  // parent's move, then own velocity
    EXPECT_FLOAT_EQ(p->m_pos.y, 0.5f);
    EXPECT_FLOAT_EQ(p->m_pos.x, 1.0f);
    EXPECT_FLOAT_EQ(p->m_life, 9.5f);
    xParSysEventCB(nullptr, &parent.base, 39, nullptr, nullptr);  // parent Off: only own commands
    xParSysUpdate(&child.base, nullptr, 0.5f);
    EXPECT_FLOAT_EQ(p->m_pos.y, 0.5f);
    EXPECT_FLOAT_EQ(p->m_pos.x, 2.0f);
    xParSysEventCB(nullptr, &child.base, 39, nullptr, nullptr);  // child Off: ages only
    xParSysUpdate(&child.base, nullptr, 0.5f);
    EXPECT_FLOAT_EQ(p->m_pos.x, 2.0f);
    EXPECT_FLOAT_EQ(p->m_life, 8.5f);
    xParSysEventCB(nullptr, &child.base, 4, nullptr, nullptr);  // Invisible
    EXPECT_EQ(child.group->m_visible, 0);
    // Reset empties the group, and visible reads 1 afterwards, matching the visible bit in the
    // asset, although the event before had hidden the group.
    xParSysEventCB(nullptr, &child.base, 10, nullptr, nullptr);  // Reset
    EXPECT_EQ(child.group->m_num, 0);
    EXPECT_EQ(child.visible, 1);
    xParSysExit(&child);
    xParSysExit(&parent);
    // Both exits must have given back their registry slots, which leaves the table empty.
    for (xParGroup* slot : sParGroupRegTable) EXPECT_EQ(slot, nullptr);
}

}  // namespace

namespace {

// A system draws its group through the renderer its asset names, with its
// blend modes; an Off or invisible group draws nothing.
TEST_F(Systems, RenderDrawsTheGroupThroughItsRenderer) {
    std::vector<uint8_t> a = systemAsset(0, {}, 0, 0);
    xParSysAssetLayout(a.data(), uint32_t(a.size()));
    auto* asset = reinterpret_cast<xParSysAsset*>(a.data());
    // One over zero replaces the background with the source, so the pixel read later is the
    // particle's own colour and does not depend on what the view was cleared to.
    asset->renderSrcBlendMode = 1;  // one
    asset->renderDstBlendMode = 0;  // zero
    xParSys sys = {};
    xParSysInit(&sys.base, asset);
    xPar* p = xParGroupAddPar(sys.group);
    p->m_life = 1.0f;
    p->m_pos = {0, 0, 0};
    p->m_size = 2.0f;
    p->m_c[0] = 0, p->m_c[1] = 255, p->m_c[2] = 0, p->m_c[3] = 255;
    renderfixture::View v;
    iParMgrInit();
    // The batch counter is global and keeps running, so the test compares against its value before
    // the first draw.
    const uint32_t before = gRenderBatchCount;
    v.begin();
    xParSysRender(&sys.base);
    v.end();
    EXPECT_EQ(gRenderBatchCount, before + 1);
    EXPECT_EQ(renderfixture::chan(v.pixel(32, 32), 1), 255);
    EXPECT_EQ(renderfixture::chan(v.pixel(32, 32), 0), 0);
    xParSysEventCB(nullptr, &sys.base, 39, nullptr, nullptr);  // Off
    // The second frame must add no batch: the counter stays where the first frame left it.
    v.begin();
    xParSysRender(&sys.base);
    v.end();
    EXPECT_EQ(gRenderBatchCount, before + 1);
    xParSysExit(&sys);
}

}  // namespace
