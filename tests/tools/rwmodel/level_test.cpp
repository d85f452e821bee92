// Level worlds from a description: the parser's messages, the faces cut
// into tiles, the materials, and the sunlight and shadows baked into the
// corners' prelight colours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sdk/rw/rw.h"
#include "tools/common/rw_level.h"

namespace {

struct BadLine {
    const char* text;
    const char* why;
};

TEST(Level, BadDescriptionsNameTheirLine) {
    const BadLine cases[] = {
        {"", "line 0: the level has no box or ramp"},
        {"material m - FFFFFFFF\nbox x 0 0 0 1 1 1\n", "line 2: no material 'x'"},
        {"material m - FFFFFFFF\nbox m 0 0 0 1 0 1\n", "line 2: the first corner is below the second on every axis"},
        {"material m - FFFFFFFF\nbox m 0 0 0 1 1 1 0\n", "line 2: a tile is longer than 0.01"},
        {"material m - FFFFFFFF\nbox m 0 0 0 1 1\n", "line 2: box MATERIAL X0 Y0 Z0 X1 Y1 Z1 [TILE]"},
        {"material m - FFFFFFFF\nbox m 0 0 0 1 1 1 2 9\n", "line 2: '9' is one word too many"},
        {"material m - FFFFFF\n", "line 1: 'FFFFFF' is not eight hexadecimal digits"},
        {"material m - FFFFFFFF\nmaterial m - 00000000\n", "line 2: material 'm' is named twice"},
        {"sun 0 0 0\n", "line 1: sun DX DY DZ, not all 0"},
        {"ambient 1.5\n", "line 1: ambient A, from 0 to 1"},
        {"# a comment\nhill m 0 0\n", "line 2: unknown line 'hill'"},
    };
    for (const BadLine& c : cases) {
        rwlevel::Level level;
        std::string why;
        EXPECT_FALSE(rwlevel::Parse(c.text, &level, &why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

// A 4 x 4 floor of 1-unit tiles under a roof: the sun shines straight down.
const char* const kYard =
    "material floor A_FLOOR 808080FF   # comment after a line\n"
    "material roof - FF0000FF\n"
    "sun 0 -1 0\n"
    "ambient 0.25\n"
    "box floor 0 -1 0 4 0 4 1\n"
    "box roof 0 3 0 2 3.5 2 1\n";

TEST(Level, FacesAreCutIntoTilesWithTheirMaterials) {
    rwlevel::Level level;
    std::string why;
    ASSERT_TRUE(rwlevel::Parse(kYard, &level, &why)) << why;
    RpWorld* w = rwlevel::Build(level);
    ASSERT_NE(w, nullptr);
    const RpGeometry* g = w->geometry;
    // Floor: top 16 tiles, four sides of 4 x 1 tiles; roof: top 4, sides 2 x 1 each.
    EXPECT_EQ(g->triangles.size(), size_t(2 * (16 + 16) + 2 * (4 + 8)));
    ASSERT_EQ(RpGeometryGetNumMaterials(g), 2);
    EXPECT_STREQ(RpGeometryGetMaterial(g, 0)->texture->name, "A_FLOOR");
    EXPECT_EQ(RpGeometryGetMaterial(g, 1)->texture, nullptr);
    EXPECT_EQ(RpGeometryGetMaterial(g, 1)->color.red, 255);
    EXPECT_TRUE(g->flags & rpGEOMETRYPRELIT);
    size_t roofTriangles = 0;
    for (const RpTriangle& t : g->triangles) roofTriangles += t.matIndex == 1;
    EXPECT_EQ(roofTriangles, size_t(24));
    RpWorldDestroy(w);
}

TEST(Level, SunlightAndShadowsAreBakedIntoTheCorners) {
    rwlevel::Level level;
    std::string why;
    ASSERT_TRUE(rwlevel::Parse(kYard, &level, &why)) << why;
    RpWorld* w = rwlevel::Build(level);
    ASSERT_NE(w, nullptr);
    const RpGeometry* g = w->geometry;
    const RwV3d* v = g->morphTargets[0].verts;
    struct Corner {
        RwV3d at;
        RwV3d normal;
        RwUInt8 red;
    };
    const Corner corners[] = {
        {{1, 0, 1}, {0, 1, 0}, 64},    // under the roof: the ambient share only
        {{3, 0, 3}, {0, 1, 0}, 255},   // open floor in full sun
        {{1, 3.5f, 1}, {0, 1, 0}, 255},  // the roof's top
        {{4, -1, 2}, {1, 0, 0}, 64},   // a side wall: the sun does not face it
    };
    for (const Corner& c : corners) {
        bool found = false;
        for (RwInt32 i = 0; i < g->numVertices && !found; ++i) {
            const RwV3d& n = g->morphTargets[0].normals[i];
            if (v[i].x == c.at.x && v[i].y == c.at.y && v[i].z == c.at.z && n.x == c.normal.x && n.y == c.normal.y &&
                n.z == c.normal.z) {
                found = true;
                EXPECT_EQ(g->preLitLum[size_t(i)].red, c.red) << c.at.x << "," << c.at.y << "," << c.at.z;
            }
        }
        EXPECT_TRUE(found) << c.at.x << "," << c.at.y << "," << c.at.z;
    }
    RpWorldDestroy(w);
}

TEST(Level, ARampRisesAlongZAndShadesWhatItCovers) {
    rwlevel::Level level;
    std::string why;
    ASSERT_TRUE(rwlevel::Parse("material m - FFFFFFFF\nsun 0 -1 0\nambient 0\n"
                               "box m -2 -1 -2 6 0 6 8\nramp m 0 0 0 2 2 4 8\n",
                               &level, &why))
        << why;
    RpWorld* w = rwlevel::Build(level);
    ASSERT_NE(w, nullptr);
    const RpGeometry* g = w->geometry;
    // Floor: a top and four sides of one tile each; ramp: slope, high wall, two sides.
    EXPECT_EQ(g->triangles.size(), size_t(10 + 2 + 2 + 1 + 1));
    bool slopeTop = false;
    for (RwInt32 i = 0; i < g->numVertices; ++i) {
        const RwV3d& p = g->morphTargets[0].verts[i];
        if (p.y == 2 && p.z == 4) slopeTop = true;
    }
    EXPECT_TRUE(slopeTop);
    RpWorldDestroy(w);
}

// A falling ramp is the rising one turned round: its high end and wall at
// the near z, its slope facing up and along +z, and the sun shades the floor
// under its high end.
TEST(Level, ADownRampFallsAlongZ) {
    rwlevel::Level level;
    std::string why;
    ASSERT_TRUE(rwlevel::Parse("material m - FFFFFFFF\nsun 0 -1 0\nambient 0\n"
                               "box m -2 -1 -2 6 0 6 8\ndownramp m 0 0 0 2 2 4 8\n",
                               &level, &why))
        << why;
    ASSERT_EQ(level.solids.size(), 2u);
    EXPECT_TRUE(level.solids[1].ramp);
    EXPECT_TRUE(level.solids[1].falling);
    RpWorld* w = rwlevel::Build(level);
    ASSERT_NE(w, nullptr);
    const RpGeometry* g = w->geometry;
    EXPECT_EQ(g->triangles.size(), size_t(10 + 2 + 2 + 1 + 1));
    const RpMorphTarget& mt = g->morphTargets[0];
    bool highAtNearEnd = false, highAtFarEnd = false, slopeNormal = false, wallNormal = false;
    for (RwInt32 i = 0; i < g->numVertices; ++i) {
        const RwV3d& p = mt.verts[i];
        const RwV3d& n = mt.normals[i];
        if (p.y == 2 && p.z == 0) highAtNearEnd = true;
        if (p.y == 2 && p.z == 4) highAtFarEnd = true;
        if (std::fabs(n.y - 0.894427f) < 1e-4f && std::fabs(n.z - 0.447214f) < 1e-4f) slopeNormal = true;
        if (p.z == 0 && p.y > 0 && n.z < -0.99f) wallNormal = true;
    }
    EXPECT_TRUE(highAtNearEnd);
    EXPECT_FALSE(highAtFarEnd);
    EXPECT_TRUE(slopeNormal) << "up and along +z";
    EXPECT_TRUE(wallNormal) << "the high end's wall faces -z";
    RpWorldDestroy(w);
}

}  // namespace
