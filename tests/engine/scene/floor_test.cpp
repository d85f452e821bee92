/*
 * Checks the search for the floor triangle nearest to a point, and the overlap test between a
 * triangle and a box. A search keeps its best result in an xNearFloorPoly, which a triangle
 * changes only if it passes the filters and is nearer than what was found before. A return of 1
 * means the point is over the triangle and the search can end.
 */
#include "engine/scene/xSceneFloor.h"

#include <gtest/gtest.h>

namespace {

xNearFloorPoly search(xVec3 centre) {
    xNearFloorPoly p{};
    p.center = centre;
    // Distances are squared; this start value is larger than any in these tests, so the first
    // accepted triangle replaces it.
    p.dist = 1e38f;
    p.minNormalY = 0.5f;
    return p;
}

const xVec3 kTri[3] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
const xVec3 kUp{0, 1, 0};

TEST(FloorTriangle, CentreOverTriangleEndsSearch) {
    xNearFloorPoly p = search({1, 3, 1});
    EXPECT_EQ(xSceneNearestFloorTriangle(&p, kTri, kUp, 7, nullptr, nullptr), 1);
    // The centre is 3 above the triangle, yet the distance is 0: height does not count.
    EXPECT_EQ(p.dist, 0.0f);
    EXPECT_EQ(p.surface, 7u);
    EXPECT_EQ(p.vert[2].x, 4.0f);
}

TEST(FloorTriangle, NearestEdgeOrVertex) {
    struct Case {
        xVec3 centre;
        float dist2;
        int32_t vert, edge;
    } cases[] = {
        {{-1, 0, 2}, 1.0f, -1, 0},   // beside edge 0 (x = 0)
        {{2, 0, -2}, 4.0f, -1, 2},   // beside edge 2 (z = 0)
        {{-1, 0, -1}, 2.0f, 0, -1},  // off the corner at the origin
    };
    for (const Case& c : cases) {
        xNearFloorPoly p = search(c.centre);
        EXPECT_EQ(xSceneNearestFloorTriangle(&p, kTri, kUp, 0, nullptr, nullptr), 0);
        EXPECT_NEAR(p.dist, c.dist2, 1e-5);
        EXPECT_EQ(p.vertIndex, c.vert);
        EXPECT_EQ(p.edgeIndex, c.edge);
    }
}

TEST(FloorTriangle, Rejections) {
    xNearFloorPoly wall = search({1, 0, 1});
    // Only the normal differs here; its y of 0 is below the 0.5 minimum.
    EXPECT_EQ(xSceneNearestFloorTriangle(&wall, kTri, {1, 0, 0}, 0, nullptr, nullptr), 0);
    EXPECT_EQ(wall.dist, 1e38f);

    xNearFloorPoly facing = search({-1, 0, 2});
    facing.facing = {-1, 0, 0};  // the candidate lies in +x
    facing.minFacing = 0.5f;
    xSceneNearestFloorTriangle(&facing, kTri, kUp, 0, nullptr, nullptr);
    EXPECT_EQ(facing.dist, 1e38f);

    const xVec3 degenerate[3] = {{0, 0, 0}, {0, 0, 0.0001f}, {4, 0, 0}};
    xNearFloorPoly d = search({-1, 0, -1});
    xSceneNearestFloorTriangle(&d, degenerate, kUp, 0, nullptr, nullptr);
    EXPECT_EQ(d.dist, 1e38f);

    xNearFloorPoly farther = search({-1, 0, 2});
    farther.dist = 0.5f;  // a nearer floor was found before
    xSceneNearestFloorTriangle(&farther, kTri, kUp, 0, nullptr, nullptr);
    EXPECT_EQ(farther.dist, 0.5f);
}

TEST(TriBox, SeparatingAxes) {
    xBox box{{1, 1, 1}, {-1, -1, -1}};
    struct Case {
        const char* name;
        // The last two triangles lie in the planes x + y = 2.5 and x + y = 1.5. The box reaches x
        // + y = 2 at its corner, so only the second meets it.
        xVec3 v[3];
        int32_t hit;
    } cases[] = {
        {"vertex inside", {{0, 0, 0}, {5, 5, 5}, {5, 0, 5}}, 1},
        {"all above", {{0, 2, 0}, {1, 3, 0}, {0, 2, 1}}, 0},
        {"big triangle through", {{-10, 0, -10}, {10, 0, -10}, {0, 0, 10}}, 1},
        {"past a corner, apart", {{2.5f, 0, -3}, {2.5f, 0, 3}, {0, 2.5f, 0}}, 0},
        {"past a corner, touching", {{1.5f, 0, -3}, {1.5f, 0, 3}, {0, 1.5f, 0}}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Mgc_TriBoxTest(c.v, box), c.hit) << c.name;
}

}  // namespace
