#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using modeltest::Loaded;

RpClump* ball()
{
    rwshapes::ShapeOptions o;
    o.size = 2.0f; // radius 1 (1.05 once read)
    o.segments = 6;
    return rwshapes::makeSphere(o);
}

TEST(ModelCull, NoCameraCountsAsCulled)
{
    Loaded m(ball());
    RwMatrix mat = modeltest::at(0, 0, 5);
    EXPECT_NE(iModelCull(m.atomic, &mat), 0u);
    xSphere s = {{0, 0, 5}, 1};
    EXPECT_NE(iModelSphereCull(&s), 0u);
}

// The world sphere scales with the largest axis and stays in the atomic.
TEST(ModelCull, FrustumAndWorldSphere)
{
    modeltest::Camera cam;
    Loaded m(ball());
    const float r = RpAtomicGetBoundingSphere(m.atomic)->radius;
    cam.begin();
    struct Case
    {
        RwV3d pos;
        float scale;
        bool culled;
    } cases[] = {
        {{0, 0, 5}, 1, false},
        {{0, 0, -5}, 1, true},
        {{8, 0, 10}, 1, true},
        {{8, 0, 10}, 4, false}, // grown enough to reach into view
    };
    for (const Case& k : cases)
    {
        RwMatrix mat = modeltest::at(k.pos.x, k.pos.y, k.pos.z);
        mat.up = {0, k.scale, 0};
        EXPECT_EQ(iModelCull(m.atomic, &mat) != 0, k.culled) << k.pos.x << "," << k.pos.z << "x" << k.scale;
        EXPECT_FLOAT_EQ(m.atomic->worldBoundingSphere.radius, r * k.scale);
        EXPECT_FLOAT_EQ(m.atomic->worldBoundingSphere.center.z, k.pos.z);
        // The atomic's frame stays where it was: asking for the world sphere
        // gives the placed one, not one moved by that frame.
        const RwSphere* w = RpAtomicGetWorldBoundingSphere(m.atomic);
        EXPECT_FLOAT_EQ(w->radius, r * k.scale);
        EXPECT_FLOAT_EQ(w->center.x, k.pos.x);
        EXPECT_FLOAT_EQ(w->center.z, k.pos.z);
    }
    xSphere in = {{0, 0, 5}, 1}, out = {{0, 0, -5}, 1};
    EXPECT_EQ(iModelSphereCull(&in), 0u);
    EXPECT_NE(iModelSphereCull(&out), 0u);
    cam.end();
}

TEST(ModelCull, ShadowPoints)
{
    modeltest::Camera cam;
    Loaded m(ball());
    cam.begin();
    struct Case
    {
        RwV3d model, shadow;
        uint32_t culled;
        int shadowOutside;
    } cases[] = {
        {{0, 0, 5}, {0, 0, -5}, 0, 0},   // in view: the shadow does not matter
        {{0, 0, -3}, {0, 0, 5}, 1, 0},   // just behind the camera, its shadow in view
        {{0, 0, -3}, {0, 0, -6}, 1, 1},  // both behind
        {{20, 0, 5}, {25, 0, 5}, 1, 1},  // both off to the side
        {{20, 0, 5}, {0, 0, 5}, 1, 0},   // off to the side, its shadow in view
    };
    for (const Case& k : cases)
    {
        RwMatrix mat = modeltest::at(k.model.x, k.model.y, k.model.z);
        xVec3 shadow = {k.shadow.x, k.shadow.y, k.shadow.z};
        int outside = -1;
        EXPECT_EQ(iModelCullPlusShadow(m.atomic, &mat, &shadow, &outside) != 0, k.culled != 0) << k.model.z;
        EXPECT_EQ(outside, k.shadowOutside) << k.model.z;
    }
    cam.end();
}

} // namespace
