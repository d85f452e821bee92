/*
 * Builds small linked lists of particles, draws them between a View's begin and end, and checks
 * the globals the renderers leave behind: batch counters, the vertex and index buffer, and the
 * bound texture raster. A flush sets the vertex count to 0 but leaves the vertices in place, which
 * is how corners can be read after a draw. The next draw writes over them from the start, so
 * values have to be checked before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/particles/xPar.h"
#include "platform/particles/iParMgr.h"
#include "tests/support/render_fixture.h"

namespace {

using renderfixture::View;

// A list of n particles of the given size spread along x in front of the camera.
struct Group {
    // Sized once in the constructor and not grown afterwards, because m_next and m_root point into
    // it. A copied Group would still point at the particles of the one it was copied from.
    std::vector<xPar> pars;
    xParGroup group = {};
    explicit Group(int n, float size = 0.1f) : pars(size_t(n)) {
        for (int i = 0; i < n; ++i) {
            xPar& p = pars[size_t(i)];
            p = {};
            p.m_next = i + 1 < n ? &pars[size_t(i + 1)] : nullptr;
            p.m_c[0] = 255, p.m_c[1] = 255, p.m_c[2] = 255, p.m_c[3] = 255;
            // Steps of 2 / n from -1: 200 particles run from -1 to 0.99. A lone one sits at -1, so
            // tests of exact corners set m_pos themselves.
            p.m_pos = {-1.0f + 2.0f * i / float(n), 0, 0};
            p.m_size = size;
        }
        group.m_root = n ? &pars[0] : nullptr;
    }
};

struct ParMgr : ::testing::Test {
    void SetUp() override {
        iParMgrInit();
        gRenderBatchCount = 0;
        gRenderLastBatchVertices = 0;
    }
};

TEST_F(ParMgr, ColourTable) {
    EXPECT_EQ(gColorTableInit, 1);
    EXPECT_FLOAT_EQ(gColorTable[0], 0.0f);
    EXPECT_FLOAT_EQ(gColorTable[51], 0.2f);
    EXPECT_FLOAT_EQ(gColorTable[255], 1.0f);
}

TEST_F(ParMgr, SpritesGoOutInBatches) {
    // A sprite takes four vertices and a batch holds 480, so 120 sprites fill one exactly. 200
    // sprites make 800 vertices, sent as 480 and 320; the 121st sprite spills alone into a batch
    // of 4; an empty group sends none.
    struct Case {
        int particles;
        uint32_t batches;
        int lastVertices;
    } cases[] = {{200, 2, 320}, {120, 1, 480}, {121, 2, 4}, {0, 0, 0}};
    for (const auto& c : cases) {
        View v;
        Group g(c.particles);
        // SetUp runs once a test, not once a case, so the counters are cleared here too.
        gRenderBatchCount = 0;
        gRenderLastBatchVertices = 0;
        v.begin();
        iParMgrRenderParSys_Sprite(nullptr, &g.group);
        v.end();
        EXPECT_EQ(gRenderBatchCount, c.batches) << c.particles;
        EXPECT_EQ(gRenderLastBatchVertices, c.lastVertices) << c.particles;
        EXPECT_EQ(gRenderBuffer.vertexCount, 0);
    }
    // Streaks take three vertices each and flush past 477.
    View v;
    // Nothing clears the counters here: the empty case that ends the loop left them at 0. The
    // first 159 streaks fill 477 vertices, which leaves 41 streaks, or 123 vertices, for the
    // second batch.
    Group g(200);
    v.begin();
    iParMgrRenderParSys_Streak(nullptr, &g.group);
    v.end();
    EXPECT_EQ(gRenderBatchCount, 2u);
    EXPECT_EQ(gRenderLastBatchVertices, (200 - 159) * 3);
}

TEST_F(ParMgr, SpriteCornersFollowTheFlags) {
    // The camera looks along +z: its negated right axis points along +x on the
    // screen and its negated up axis down.
    struct Case {
        uint8_t flags;
        float x0, x1, y0, y1;  // the corners in units of the size
    } cases[] = {
        {0x00, -0.5f, 0.5f, 0.5f, -0.5f},
        {0x08, 0, 1, 0.5f, -0.5f},
        {0x20, -1, 0, 0.5f, -0.5f},
        {0x10, -0.5f, 0.5f, 0, -1},
        {0x40, -0.5f, 0.5f, 1, 0},
        {0x50, -0.5f, 0.5f, 0, -1},  // 0x10 wins
    };
    for (const auto& c : cases) {
        View v;
        Group g(1, 2.0f);
        g.pars[0].m_pos = {0, 0, 0};
        xParSysAsset asset = {};
        asset.flags = c.flags;
        xParSys sys = {};
        sys.tasset = &asset;
        v.begin();
        iParMgrRenderParSys_Sprite(&sys, &g.group);
        v.end();
        // The buffer still holds the flushed vertices: the first two are opposite corners.
        const RwIm3DVertex* vx = gRenderBuffer.vertices;
        // With size 2 and flags 0x08, a.x is 0 and b.x is -2; the sign change and the division by
        // the size turn them into 0 and 1.
        RwV3d a = vx[0].objVertex, b = vx[1].objVertex;
        EXPECT_FLOAT_EQ(-a.x / 2, c.x0) << int(c.flags);  // the camera's right axis is -x
        EXPECT_FLOAT_EQ(-b.x / 2, c.x1) << int(c.flags);
        EXPECT_FLOAT_EQ(-a.y / 2, -c.y0) << int(c.flags);
        EXPECT_FLOAT_EQ(-b.y / 2, -c.y1) << int(c.flags);
        const uint16_t* ix = gRenderBuffer.indices;
        // Both triangles, 0 1 2 and 3 0 1, share the diagonal between the opposite corners.
        EXPECT_EQ((std::vector<uint16_t>(ix, ix + 6)), (std::vector<uint16_t>{0, 1, 2, 3, 0, 1}));
    }
}

TEST_F(ParMgr, TextureCellsAndStreakShape) {
    View v;
    Group g(1, 0.5f);
    g.pars[0].m_texIdx[0] = 2, g.pars[0].m_texIdx[1] = 1;
    xParCmdTex cells = {};
    // Cell (2, 1) starts at u = 0.5 + 2 * 0.125 = 0.75 and v = 0.25 + 1 * 0.25 = 0.5, and ends one
    // cell further, at 0.875 and 0.75.
    cells.x1 = 0.5f, cells.y1 = 0.25f, cells.unit_width = 0.125f, cells.unit_height = 0.25f;
    g.group.m_cmdTex = &cells;
    v.begin();
    iParMgrRenderParSys_Sprite(nullptr, &g.group);
    EXPECT_FLOAT_EQ(gRenderBuffer.vertices[0].u, 0.75f);
    EXPECT_FLOAT_EQ(gRenderBuffer.vertices[1].u, 0.875f);
    EXPECT_FLOAT_EQ(gRenderBuffer.vertices[0].v, 0.5f);
    EXPECT_FLOAT_EQ(gRenderBuffer.vertices[1].v, 0.75f);
    // A streak at rest: three points on one line through the particle.
    g.pars[0].m_pos = {0.3f, 0.2f, 0};
    iParMgrRenderParSys_Streak(nullptr, &g.group);
    v.end();
    const RwV3d a = gRenderBuffer.vertices[0].objVertex, b = gRenderBuffer.vertices[1].objVertex,
                c = gRenderBuffer.vertices[2].objVertex;
    EXPECT_FLOAT_EQ(c.x, 0.3f);
    EXPECT_FLOAT_EQ(a.y, 0.2f);
    EXPECT_FLOAT_EQ(b.y, 0.2f);
    EXPECT_FLOAT_EQ((a.x + b.x) / 2, 0.3f);
    EXPECT_FLOAT_EQ(gRenderBuffer.vertices[2].u, 0.5f);
    EXPECT_FLOAT_EQ(gRenderBuffer.vertices[2].v, 1.0f);
}

TEST_F(ParMgr, FlatAndGroundQuads) {
    View v;
    Group g(1, 2.0f);
    g.pars[0].m_pos = {0, 1, 0};
    g.pars[0].m_rot[0] = 0;
    v.begin();
    iParMgrRenderParSys_Flat(nullptr, &g.group);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(gRenderBuffer.vertices[i].objVertex.y, 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(gRenderBuffer.vertices[0].objVertex.x), 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(gRenderBuffer.vertices[0].objVertex.z), 1.0f);
    // A ground quad pitched a quarter turn stands up.
    g.pars[0].m_rot[1] = 64;  // 2 pi 64 / 255, just over a quarter turn
    iParMgrRenderParSys_Ground(nullptr, &g.group);
    v.end();
    float spanY = 0;
    for (int i = 0; i < 4; ++i) spanY = std::max(spanY, std::fabs(gRenderBuffer.vertices[i].objVertex.y - 1.0f));
    // The angle is about 90.4 degrees, so a corner half the size (1) from the centre rises by just
    // under 1; the tolerance covers the difference.
    EXPECT_NEAR(spanY, 1.0f, 0.01f);
    const uint32_t before = gRenderBatchCount;
    iParMgrRenderParSys_Static(nullptr, &g.group);
    EXPECT_EQ(gRenderBatchCount, before);
}

// A system whose texture asset is missing: sprites keep the texture last
// set, streaks draw with none.
TEST_F(ParMgr, MissingTextureAsset) {
    View v;
    Group g(1);
    xParSysAsset asset = {};
    asset.textureID = 0x12345678;
    xParSys sys = {};
    sys.tasset = &asset;
    RwRaster* last = RwRasterCreate(4, 4, 32, rwRASTERTYPETEXTURE);
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, last);
    v.begin();
    RwRaster* bound = nullptr;
    for (auto fn : {iParMgrRenderParSys_Sprite, iParMgrRenderParSys_Flat, iParMgrRenderParSys_Ground}) {
        fn(&sys, &g.group);
        RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &bound);
        EXPECT_EQ(bound, last);
    }
    // Runs last because it leaves no raster bound, while the loop above needs the first one to
    // stay set from call to call. The raster is therefore no longer bound when it is destroyed
    // below.
    iParMgrRenderParSys_QuadStreak(&sys, &g.group);
    RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &bound);
    EXPECT_EQ(bound, nullptr);
    v.end();
    RwRasterDestroy(last);
}

TEST_F(ParMgr, RendererTable) {
    EXPECT_EQ(sParSysInfo[0].func, render_par_sprite);
    EXPECT_EQ(sParSysInfo[1].func, iParMgrRenderParSys_Streak);
    EXPECT_EQ(sParSysInfo[5].func, iParMgrRenderParSys_QuadStreak);
    // A row's index equals its type, so a type can pick its renderer directly.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(sParSysInfo[i].type, i);
}

}  // namespace
