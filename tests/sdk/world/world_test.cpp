/*
 * Checks world collision queries and the world stream reader on small meshes that are written to
 * bytes in memory and read back. The queries report through one shared callback, which gathers
 * triangle indices and ratios and can end the walk early. Expected answers come from simple
 * geometry or from testing every triangle of the sector one by one. Damaged streams must give
 * null, and the mkworld tool's output must load like the meshes written here.
 */
#include "sdk/rw/world/rpcollis.h"
#include "sdk/rw/world/rpworld.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/common/world_writer.h"

namespace {
// The bytes are freed on return, so the world must not depend on them afterwards. The caller
// destroys the world.
RpWorld* readWorld(const worldtool::Mesh& m)
{
    std::vector<uint8_t> data = worldtool::writeWorld(m);
    return RpWorldStreamReadMemory(data.data(), uint32_t(data.size()));
}

struct Collected {
    std::set<int> indices;
    std::vector<float> ratios;
    // Larger than any triangle count here, so by default the walk is not cut short.
    int stopAfter = 1 << 30;
};

// The set hides a triangle reported twice while ratios keeps every report, so the size of ratios
// counts the calls. Returning null ends the walk.
RpCollisionTriangle* collect(RpIntersection*, RpWorldSector* sector, RpCollisionTriangle* tri, RwReal ratio,
                             void* data)
{
    Collected* c = static_cast<Collected*>(data);
    EXPECT_NE(sector, nullptr);
    c->indices.insert(tri->index);
    c->ratios.push_back(ratio);
    return int(c->indices.size()) >= c->stopAfter ? nullptr : tri;
}

TEST(World, LineHitsFrontFacesOnly)
{
    worldtool::Mesh m;
    worldtool::addBox(m, {-1, -1, -1}, {1, 1, 1});
    RpWorld* w = readWorld(m);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(RpWorldGetNumTriangles(w), 12);
    RpIntersection is;
    is.type = rpINTERSECTLINE;
    // The line passes off the centre so that it does not cross a face's diagonal, where two
    // triangles meet.
    is.t.line = {{0.2f, 5, 0.3f}, {0.2f, -5, 0.3f}};
    Collected c;
    RpCollisionWorldForAllIntersections(w, &is, collect, &c);
    ASSERT_EQ(c.ratios.size(), 1u);  // the top face; the bottom faces away
    // The line falls from y 5 to -5 and meets the top at y 1, so the ratio is (5 - 1) / 10 = 0.4.
    EXPECT_NEAR(c.ratios[0], 0.4f, 1e-6f);
    const RwBBox* box = RpWorldGetBBox(w);
    EXPECT_EQ(box->sup.x, 1);
    EXPECT_EQ(box->inf.y, -1);
    RpWorldDestroy(w);
}

TEST(World, SphereAndBoxFindNearbyTriangles)
{
    worldtool::Mesh m;
    worldtool::addHeightfield(m, 32, 1.0f, 0.0f);  // flat floor of 2048 triangles
    RpWorld* w = readWorld(m);
    ASSERT_NE(w, nullptr);
    RpIntersection is;
    is.type = rpINTERSECTSPHERE;
    // At 0.5 above the floor a radius of 0.6 reaches sqrt(0.36 - 0.25), about 0.33, to the side.
    // That is less than the 0.5 to the cell's edges, so the neighbouring cells stay out.
    is.t.sphere = {{10.5f, 0.5f, 10.5f}, 0.6f};
    Collected c;
    RpCollisionWorldForAllIntersections(w, &is, collect, &c);
    EXPECT_EQ(c.indices.size(), 2u);  // the two triangles of the cell below
    for (float r : c.ratios) EXPECT_NEAR(r, 0.5f / 0.6f, 1e-5f);
    is.type = rpINTERSECTBOX;
    is.t.box = {{12, 1, 12}, {10, -1, 10}};
    Collected b;
    RpCollisionWorldForAllIntersections(w, &is, collect, &b);
    // The 4 by 4 cells from 9 to 12 on each axis touch the box, which makes 32 triangles. In two
    // of the corner cells the diagonal leaves one triangle clear of the box's corner, so 30
    // remain.
    EXPECT_EQ(b.indices.size(), 8u * 2 + 2 * 2 + 2 * 2 + 2 * 2 + 2);  // cells touching the closed box
    RpWorldDestroy(w);
}

TEST(World, CallbackStopsTheWalk)
{
    worldtool::Mesh m;
    worldtool::addHeightfield(m, 8, 1.0f, 0.0f);
    RpWorld* w = readWorld(m);
    RpIntersection is;
    is.type = rpINTERSECTBOX;
    // The box covers the whole floor of 128 triangles, so only the callback can end the walk at 3.
    is.t.box = {{9, 1, 9}, {-1, -1, -1}};
    Collected c;
    c.stopAfter = 3;
    // A walk ended by the callback still returns the world. Null is the answer to a query type
    // that is not handled, such as the point below.
    EXPECT_EQ(RpCollisionWorldForAllIntersections(w, &is, collect, &c), w);
    EXPECT_EQ(c.indices.size(), 3u);
    is.type = rpINTERSECTPOINT;
    EXPECT_EQ(RpCollisionWorldForAllIntersections(w, &is, collect, &c), nullptr);
    RpWorldDestroy(w);
}

TEST(World, DegenerateInputGivesNoNonNumbers)
{
    RwV3d v[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};  // collinear corners
    RwV3d n = RpCollisionTriangleNormal(&v[0], &v[1], &v[2]);
    // The cross product of collinear edges is zero and has no direction to normalise, so the
    // result must fall back to straight up.
    EXPECT_EQ(n.y, 1);
    RwLine zero = {{0.5f, 0, 0}, {0.5f, 0, 0}};
    RwReal ratio = 7;
    RwV3d t[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    EXPECT_FALSE(RpCollisionLineHitsTriangle(&zero, &t[0], &t[1], &t[2], &ratio));
    // A sphere of radius 0 lying in the plane of t, where a distance divided by the radius would
    // be 0 / 0. Either answer is accepted, but a hit must not carry NaN.
    RwSphere point = {{0.2f, 0, 0.2f}, 0};
    RwReal dist = 0;
    for (const RwV3d* tri : {t, v}) {
        if (RpCollisionSphereHitsTriangle(&point, &tri[0], &tri[1], &tri[2], &n, &dist)) {
            EXPECT_FALSE(std::isnan(dist));
            EXPECT_FALSE(std::isnan(n.x + n.y + n.z));
        }
    }
}

// One way to spoil a good stream: a byte is overwritten first, then the data may be cut. The cases
// that only cut write the world chunk's own type, 0x0B, back over itself.
struct BadWorld {
    const char* name;
    size_t offset;  // byte to change in a good stream
    uint8_t value;
    size_t truncate;  // 0: keep the size
};

TEST(World, BadStreamsAreRefused)
{
    worldtool::Mesh m;
    worldtool::addBox(m, {-1, -1, -1}, {1, 1, 1});
    std::vector<uint8_t> good = worldtool::writeWorld(m);
    // A chunk header of 12 bytes, two counts of 4 and the box's 8 vertices of 12 bytes each put
    // the first polygon at byte 116. Vertices run from 0 to 7, so 8 is the first missing one.
    size_t firstPolygon = 12 + 8 + 8 * 12;
    const BadWorld cases[] = {
        {"wrong chunk type", 0, 0x0C, 0},
        {"chunk longer than the data", 5, 0x7F, 0},
        {"vertex count past the chunk", 12, 0x10, 0},
        {"polygon count past the chunk", 16, 0x10, 0},
        {"polygon names a missing vertex", firstPolygon + 3, 8, 0},
        {"polygon index high byte", firstPolygon, 0x80, 0},
        {"cut short", 0, 0x0B, 40},
        {"not even a header", 0, 0x0B, 8},
    };
    for (const BadWorld& c : cases) {
        // Each case starts from a fresh copy, so the damage does not add up.
        std::vector<uint8_t> bad = good;
        bad[c.offset] = c.value;
        if (c.truncate) bad.resize(c.truncate);
        EXPECT_EQ(RpWorldStreamReadMemory(bad.data(), uint32_t(bad.size())), nullptr) << c.name;
    }
    // The untouched bytes still load, which ties the refusals above to the changes made.
    RpWorld* ok = RpWorldStreamReadMemory(good.data(), uint32_t(good.size()));
    EXPECT_NE(ok, nullptr);
    RpWorldDestroy(ok);
}

TEST(World, QueriesAgreeWithEveryTriangleTest)
{
    worldtool::Mesh m;
    worldtool::addHeightfield(m, 24, 1.0f, 2.0f);
    worldtool::addBox(m, {3, -2, 3}, {7, 3, 9});
    RpWorld* w = readWorld(m);
    ASSERT_NE(w, nullptr);
    RpWorldSector* sector = RpWorldGetSector(w);
    std::srand(7);
    auto rnd = [](float lo, float hi) { return lo + (hi - lo) * float(std::rand()) / float(RAND_MAX); };
    for (int i = 0; i < 200; ++i) {
        RpIntersection is;
        is.type = rpINTERSECTSPHERE;
        is.t.sphere = {{rnd(0, 24), rnd(-3, 4), rnd(0, 24)}, rnd(0, 2)};
        Collected c;
        RpCollisionWorldForAllIntersections(w, &is, collect, &c);
        std::set<int> expect;
        // The reference answer tries every polygon without any narrowing. A polygon's place in the
        // sector is the index the callback receives, so the two sets compare directly.
        for (int t = 0; t < sector->numPolygons; ++t) {
            const RpPolygon& p = sector->polygons[t];
            RwV3d n;
            RwReal d;
            if (RpCollisionSphereHitsTriangle(&is.t.sphere, &sector->vertices[p.vertIndex[0]],
                                              &sector->vertices[p.vertIndex[1]], &sector->vertices[p.vertIndex[2]],
                                              &n, &d))
                expect.insert(t);
        }
        EXPECT_EQ(c.indices, expect) << "query " << i;
    }
    RpWorldDestroy(w);
}

TEST(World, ToolWritesReadableWorlds)
{
    std::string out = std::string(TEST_BUILD_DIR) + "/mkworld_test_world.bin";
    std::string cmd = std::string(TEST_TOOLS_DIR) + "/mkworld world demo " + out + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    RpWorld* w = RpWorldStreamReadMemory(data.data(), uint32_t(data.size()));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(RpWorldGetNumTriangles(w), int(worldtool::demoLevel().tris.size()));
    RpWorldDestroy(w);
    std::remove(out.c_str());
    // An unknown tree name must make the tool exit with a non-zero status.
    std::string bad = std::string(TEST_TOOLS_DIR) + "/mkworld tree nothing " + out + " 2> /dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}
}  // namespace
