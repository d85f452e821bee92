/*
 * Queries a model's triangles with spheres and rays and checks its bounding shapes. The fixture
 * builds a box clump, points a zeroed model instance at its atomic and at a frame matrix, and runs
 * each test at scales 1 and 2, so expectations are written in terms of scale(). Queries are asked
 * in world space and fill an xCollis, prepared by freshCollis with the results wanted. A last test
 * uses a flat quad to check the stored triangle data alone.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "engine/collision/xCollide.h"
#include "engine/model/xModel.h"
#include "platform/collision/iCollideModel.h"
#include "tests/engine/collision/world_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {
constexpr uint32_t kAll = k_HIT_CALC_NORMAL | k_HIT_CALC_TOHIT | k_HIT_CALC_DEPEN | k_HIT_CALC_HDNG;

// A box of half size 1 placed at (5, 0, 0) with a uniform scale.
class ModelQueries : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override
    {
        rwshapes::ShapeOptions o;
        o.size = 2;
        clump = rwshapes::makeBox(o);
        std::memset(&model, 0, sizeof model);
        model.data = clump->atomics[0];
        xMat4x3Identity(&frame);
        // Only the axes are scaled; the position is set afterwards. With size 2 the box's half
        // size is 1, so its top face lies at y = scale().
        xMat3x3SMul(&frame, &frame, scale());
        frame.pos = {5, 0, 0};
        frame.flags = 0;
        // The model refers to the frame rather than copying it, so a test can move the model by
        // changing frame.
        model.mat = &frame;
    }
    void TearDown() override { RpClumpDestroy(clump); }
    float scale() const { return GetParam(); }

    RpClump* clump = nullptr;
    xModelInstance model;
    xMat4x3 frame;
};

INSTANTIATE_TEST_SUITE_P(Scales, ModelQueries, ::testing::Values(1.0f, 2.0f));

TEST_P(ModelQueries, SphereOnTheTopFace)
{
    // The centre is 0.5 above the top face with a radius of 1. The distance is measured from the
    // centre to the surface, so it is 0.5, and toHit points down by the same amount.
    xSphere s = {{5.2f, scale() + 0.5f, 0.1f}, 1};
    xCollis c = freshCollis(kAll | k_HIT_CALC_TRI);
    ASSERT_EQ(xSphereHitsModel(&s, &model, &c), k_HIT_IT);
    EXPECT_NEAR(c.dist, 0.5f, 1e-4f);
    EXPECT_NEAR(c.normal.y, 1, 1e-4f);
    EXPECT_NEAR(c.toHit.y, -0.5f, 1e-4f);
    EXPECT_NEAR(c.toHit.x, 0, 1e-4f);
    // The stored hit point follows the model: it is the contact point.
    xVec3 p = xCollisTriHit(c.tri, model);
    EXPECT_NEAR(p.x, 5.2f, 1e-3f);
    EXPECT_NEAR(p.y, scale(), 1e-3f);
    EXPECT_NEAR(p.z, 0.1f, 1e-3f);
    frame.pos.y += 3;
    // The triangle data holds a place on the triangle, not a world position, so evaluating it
    // again after the frame rose by 3 gives the raised point.
    xVec3 moved = xCollisTriHit(c.tri, model);
    EXPECT_NEAR(moved.y, scale() + 3, 1e-3f);
}

TEST_P(ModelQueries, SphereMisses)
{
    // The gap of 1.5 is greater than the radius of 1.
    xSphere s = {{5, scale() + 1.5f, 0}, 1};
    xCollis c = freshCollis(kAll);
    EXPECT_EQ(xSphereHitsModel(&s, &model, &c), 0u);
    xSphere zero = {{5, scale() + 0.5f, 0}, 0};
    EXPECT_EQ(xSphereHitsModel(&zero, &model, &c), 0u);
    // A radius of zero must end as a plain miss and leave no NaN in the result.
    EXPECT_FALSE(std::isnan(c.dist));
}

TEST_P(ModelQueries, MultiContactAtTheTopEdge)
{
    // Beside the +x face and above the top: one wall and one floor contact.
    xSphere s = {{5 + scale() + 0.5f, scale() + 0.5f, 0}, 0.8f};
    xCollis colls[4];
    for (xCollis& c : colls) c = freshCollis(kAll);
    // The edge is 0.5 away both sideways and down, sqrt(0.5) or about 0.71, within the radius of
    // 0.8. The array's size is passed as the limit on contacts.
    uint32_t n = iSphereHitsModel3(&s, &model, colls, 4, 0);
    ASSERT_GE(n, 1u);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(colls[i].dist, std::sqrt(0.5f), 1e-3f);  // the edge is nearest
        EXPECT_NEAR(colls[i].heading.length(), 1, 1e-4f);
        EXPECT_LT(colls[i].id, 12u);  // the triangle index
    }
}

TEST_P(ModelQueries, RaysFromAboveAndBelow)
{
    xRay3 down = {{5, 5, 0}, {0, -1, 0}, 0, 10, XRAY3_USE_MAX};
    xCollis c = freshCollis(k_HIT_CALC_NORMAL);
    ASSERT_EQ(iRayHitsModel(&down, &model, &c), k_HIT_IT);
    EXPECT_NEAR(c.dist, 5 - scale(), 1e-4f);
    EXPECT_NEAR(c.normal.y, 1, 1e-4f);
    xRay3 withMin = {{5, 5, 0}, {0, -1, 0}, 1, 10, XRAY3_USE_MIN | XRAY3_USE_MAX};
    c = freshCollis(0);
    ASSERT_TRUE(iRayHitsModel(&withMin, &model, &c));
    // A minimum of 1 does not shift the result: the distance still counts from the ray's origin.
    EXPECT_NEAR(c.dist, 5 - scale(), 1e-4f);
    // From inside, the back faces are found by the backward pass.
    xRay3 out = {{5, 0, 0}, {0, 1, 0}, 0, 10, XRAY3_USE_MAX};
    c = freshCollis(0);
    ASSERT_TRUE(iRayHitsModel(&out, &model, &c));
    EXPECT_NEAR(c.dist, scale(), 1e-4f);
    xRay3 zero = {{5, 5, 0}, {0, 0, 0}, 0, 10, XRAY3_USE_MAX};
    c = freshCollis(0);
    // A direction of zero length has nowhere to go and must report no hit.
    EXPECT_EQ(iRayHitsModel(&zero, &model, &c), 0u);
}

TEST_P(ModelQueries, Bounds)
{
    xSphere s;
    iSphereForModel(&s, &model);
    // Grown one vertex at a time: encloses every corner, not the tightest sphere.
    EXPECT_GE(s.r, std::sqrt(3.0f) - 1e-4f);
    // Every corner is sqrt(3) from the box's centre, which is the least possible radius; twice
    // that is the slack allowed for the growing method.
    EXPECT_LE(s.r, 2 * std::sqrt(3.0f));
    const RpGeometry* g = model.data->geometry;
    for (RwInt32 i = 0; i < g->numVertices; ++i)
    {
        const RwV3d& v = g->morphTargets[0].verts[i];
        // The vertices are compared without applying the frame, so the sphere is in the model's
        // own space, and the same limits hold at both scales.
        EXPECT_LE((xVec3{v.x, v.y, v.z} - s.center).length(), s.r + 1e-4f);
    }
    xBox local;
    iBoxForModelLocal(&local, &model);
    EXPECT_EQ(local.upper.x, 1);
    EXPECT_EQ(local.lower.y, -1);
    xBox world;
    iBoxForModel(&world, &model);
    EXPECT_EQ(world.upper.x, 6);  // moved, not scaled
    EXPECT_EQ(world.lower.x, 4);
}

TEST(TriangleData, HitPointOnAFlatTriangle)
{
    rwshapes::ShapeOptions o;
    o.size = 2;
    RpClump* clump = rwshapes::makeQuad(o);  // x-y plane, facing +z
    xModelInstance model;
    std::memset(&model, 0, sizeof model);
    model.data = clump->atomics[0];
    xMat4x3 m;
    xMat4x3Identity(&m);
    m.flags = 0;
    model.mat = &m;
    xSphere s = {{0.3f, -0.4f, 0.5f}, 1};
    xCollis c = freshCollis(k_HIT_CALC_TRI);
    ASSERT_TRUE(xSphereHitsModel(&s, &model, &c));
    xVec3 p = xCollisTriHit(c.tri, model);
    // The sphere's centre is 0.5 in front of the quad, so the nearest point is the centre with z
    // dropped to 0, well inside the edges at 1.
    EXPECT_NEAR(p.x, 0.3f, 1e-4f);
    EXPECT_NEAR(p.y, -0.4f, 1e-4f);
    EXPECT_NEAR(p.z, 0, 1e-4f);
    // The quad has no triangle 999. Such an index must reset the stale 0.5 to zero instead of
    // reading past the geometry.
    xCollis::tri_data bad = {999, 0.5f, 0.5f};
    xCollideCalcTri(bad, model, s.center, c.toHit);
    EXPECT_EQ(bad.r, 0);
    RpClumpDestroy(clump);
}
}  // namespace
