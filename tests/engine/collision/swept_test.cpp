#include "engine/collision/xSweptSphere.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/scene/xScene.h"
#include "sdk/rw/world/rpcollis_tree.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

void expectVec(const xVec3& a, const xVec3& b, const char* what, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

xSweptSphere sweep(xVec3 a, xVec3 b, float r)
{
    xSweptSphere s;
    xSweptSpherePrepare(&s, &a, &b, r);
    return s;
}

int32_t triangle(xSweptSphere& s, xVec3 a, xVec3 b, xVec3 c) { return xSweptSphereToTriangle(&s, &a, &b, &c); }

// A fixed sequence of numbers in [lo, hi).
struct Rand {
    uint32_t seed;
    float operator()(float lo, float hi)
    {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    }
};

TEST(SweptSphere, TooShortToTest)
{
    xSweptSphere s = sweep({1, 1, 1}, {1, 1, 1.00005f}, 1);
    EXPECT_EQ(s.length, 0.0f);
    EXPECT_EQ(triangle(s, {-5, -5, 1}, {5, -5, 1}, {0, 5, 1}), 0);
    xSphere sph = {{1, 1, 1}, 1};
    EXPECT_EQ(xSweptSphereToSphere(&s, &sph), 0);
    xBox box = {{2, 2, 2}, {0, 0, 0}};
    EXPECT_EQ(xSweptSphereToBox(&s, &box, nullptr), 0);
    xSweptSphereGetResults(&s);
    EXPECT_EQ(s.hitFound, 0);
}

// Sweeps along +z from the origin, radius 1, 10 long, against one triangle.
TEST(SweptSphere, TriangleLimits)
{
    struct Case {
        const char* name;
        xVec3 a, b, c;
        bool hit;
        float nearest;
        xVec3 normal;
    };
    const float edgeT = 3.0f - std::sqrt(0.75f);
    const Case cases[] = {
        // Facing the sweep at z = 5: the sphere touches the plane one radius early.
        {"face ahead", {-5, -5, 5}, {0, 5, 5}, {5, -5, 5}, true, 4.0f, {0, 0, -1}},
        // Wholly behind the start plane, although it overlaps the sphere at the start.
        {"behind the start", {-5, -5, -0.5f}, {0, 5, -0.5f}, {5, -5, -0.5f}, false, 10, {}},
        // Already touched at the start: accepted up to one radius behind.
        {"touching at the start", {-5, -5, 0.5f}, {0, 5, 0.5f}, {5, -5, 0.5f}, true, -0.5f, {0, 0, -1}},
        // Parallel to the sweep, 0.5 to the side: only its leading edge is met.
        {"parallel wall", {0.5f, -5, 3}, {0.5f, 5, 3}, {0.5f, 0, 8}, true, edgeT, {-1, 0, 0}},
        {"beside the path", {1.5f, -5, 3}, {1.5f, 5, 3}, {1.5f, 0, 8}, false, 10, {}},
        {"beyond the end", {-5, -5, 11.5f}, {0, 5, 11.5f}, {5, -5, 11.5f}, false, 10, {}},
        // Its corner grazes the path: the corner is the contact.
        {"corner", {0.6f, 0, 5}, {4, 0, 5}, {4, 3, 5}, true, 5.0f - std::sqrt(1 - 0.36f), {0, 0, 1}},
        {"degenerate", {0, 0, 5}, {0, 0, 5}, {1, 1, 5}, false, 10, {}},
    };
    for (const Case& c : cases) {
        xSweptSphere s = sweep({0, 0, 0}, {0, 0, 10}, 1);
        EXPECT_EQ(triangle(s, c.a, c.b, c.c), c.hit ? 1 : 0) << c.name;
        EXPECT_NEAR(s.nearest, c.nearest, 1e-4f) << c.name;
        if (c.hit) {
            expectVec(xVec3{std::fabs(s.localPolyNormal.x), std::fabs(s.localPolyNormal.y),
                            std::fabs(s.localPolyNormal.z)},
                      xVec3{std::fabs(c.normal.x), std::fabs(c.normal.y), std::fabs(c.normal.z)}, c.name);
            xSweptSphereGetResults(&s);
            EXPECT_EQ(s.hitFound, 1) << c.name;
            expectVec(s.hitCentre, {0, 0, c.nearest}, c.name);
        }
    }
    // Only a nearer contact replaces the current one.
    xSweptSphere s = sweep({0, 0, 0}, {0, 0, 10}, 1);
    EXPECT_EQ(triangle(s, {-5, -5, 5}, {0, 5, 5}, {5, -5, 5}), 1);
    EXPECT_EQ(triangle(s, {-5, -5, 7}, {0, 5, 7}, {5, -5, 7}), 0);
    EXPECT_EQ(triangle(s, {-5, -5, 5}, {0, 5, 5}, {5, -5, 5}), 0);  // a tie loses
    EXPECT_FLOAT_EQ(s.nearest, 4.0f);
}

TEST(SweptSphere, SphereHitHasNoPolygonNormal)
{
    xSweptSphere s = sweep({0, 0, 0}, {10, 0, 0}, 1);
    xSphere sph = {{6, 0, 0}, 2};
    ASSERT_EQ(xSweptSphereToSphere(&s, &sph), 1);
    EXPECT_NEAR(s.nearest, 3.0f, 1e-5f);
    expectVec(s.localPolyNormal, {0, 0, 0}, "normal");
    xSweptSphereGetResults(&s);
    expectVec(s.hitCentre, {3, 0, 0}, "centre");
    expectVec(s.hitPoint, {4, 0, 0}, "point");
    expectVec(s.hitNormal, {-1, 0, 0}, "from the point to the centre");
    xSphere far = {{6, 3.5f, 0}, 2};
    EXPECT_EQ(xSweptSphereToSphere(&s, &far), 0);
}

TEST(SweptSphere, ResultsOnAFloor)
{
    // Down and forward onto a floor at y = 0.
    xSweptSphere s = sweep({0, 3, 0}, {4, -1, 0}, 0.5f);
    ASSERT_EQ(triangle(s, {-10, 0, -10}, {-10, 0, 10}, {10, 0, 0}), 1);
    xSweptSphereGetResults(&s);
    ASSERT_EQ(s.hitFound, 1);
    expectVec(s.hitCentre, {2.5f, 0.5f, 0}, "centre");
    expectVec(s.hitPoint, {2.5f, 0, 0}, "point");
    expectVec(s.hitNormal, {0, 1, 0}, "normal");
    expectVec(s.hitPolyNormal, {0, 1, 0}, "polygon normal");
    expectVec(s.hitTangent, {1, 0, 0}, "tangent leans forward");
}

// A box whose corner met first passes none of the entry-face tests is tested
// at that corner alone, and its polygon normal is the first edge reversed,
// not normalised. A box without depth across the sweep, met face-on, is
// such a box: sweeping along +x, the sweep's x axis is the world's -z.
TEST(SweptSphere, BoxCornerAloneKeepsTheFirstEdgeReversed)
{
    xSweptSphere s = sweep({0, 0, 0}, {10, 0, 0}, 1);
    xMat4x3 m = {};
    m.right = {0, 0, 1};  // the box's x runs along the world's z
    m.up = {0, 1, 0};
    m.at = {1, 0, 0};
    m.pos = {0, 0, 0};
    // First corner (3, -0.5, -0.5), sweep space (0.5, -0.5, 3); edges (-2, 0, 0), (0, 1, 0), none.
    xBox box = {{1.5f, 0.5f, 3}, {-0.5f, -0.5f, 3}};
    ASSERT_EQ(xSweptSphereToBox(&s, &box, &m), 1);
    const float t = 3.0f - std::sqrt(0.5f);  // the corner 0.5, 0.5 off the sweep's axis
    EXPECT_FLOAT_EQ(s.nearest, t);
    expectVec(s.localContact, {0.5f, -0.5f, 3}, "contact", 1e-6f);
    EXPECT_FLOAT_EQ(s.localPolyNormal.x, 2.0f);  // -E0, of length 2
    EXPECT_NEAR(s.localPolyNormal.y, 0.0f, 1e-6f);
    EXPECT_NEAR(s.localPolyNormal.z, 0.0f, 1e-6f);
    xSweptSphereGetResults(&s);
    ASSERT_EQ(s.hitFound, 1);
    expectVec(s.hitCentre, {t, 0, 0}, "centre", 1e-6f);
    expectVec(s.hitPoint, {3, -0.5f, -0.5f}, "point", 1e-6f);
    expectVec(s.hitPolyNormal, {0, 0, -2}, "polygon normal, world", 1e-6f);
    expectVec(s.hitNormal, {-std::sqrt(0.5f), 0.5f, 0.5f}, "from the point to the centre", 1e-6f);
    // The same corner again is no nearer.
    EXPECT_EQ(xSweptSphereToBox(&s, &box, &m), 0);
}

// The box test against the same box's twelve triangles: the same first
// contact, also where the sphere overlaps a face's plane at the start.
TEST(SweptSphere, BoxAgreesWithItsTriangles)
{
    Rand rnd{7u};
    int hits = 0;
    for (int n = 0; n < 400; ++n) {
        xMat4x3 m;
        xMat3x3Euler(&m, rnd(0, 6.3f), rnd(-1.5f, 1.5f), rnd(0, 6.3f));
        m.pos = {rnd(-1, 1), rnd(-1, 1), rnd(3, 6)};
        xBox box = {{1, 0.5f, 0.75f}, {-1, -0.5f, -0.75f}};
        xVec3 end = {rnd(-1, 1), rnd(-1, 1), 12};
        float r = rnd(0.2f, 1.2f);
        xSweptSphere a = sweep({0, 0, 0}, end, r);
        xSweptSphere b = a;
        int32_t boxHit = xSweptSphereToBox(&a, &box, &m);
        xVec3 c[8];
        for (int i = 0; i < 8; ++i) {
            xVec3 l = {(i & 1) ? box.upper.x : box.lower.x, (i & 2) ? box.upper.y : box.lower.y,
                       (i & 4) ? box.upper.z : box.lower.z};
            xMat4x3Toworld(&c[i], &m, &l);
        }
        static const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        int32_t triHit = 0;
        for (const auto& q : quads) {
            triHit |= xSweptSphereToTriangle(&b, &c[q[0]], &c[q[1]], &c[q[2]]);
            triHit |= xSweptSphereToTriangle(&b, &c[q[0]], &c[q[2]], &c[q[3]]);
        }
        // A start inside or just behind the box is where the two may part.
        bool startClear = true;
        xVec3 local;
        xMat4x3Tolocal(&local, &m, &xVec3::m_Null);
        if (std::fabs(local.x) < 1 + r && std::fabs(local.y) < 0.5f + r && std::fabs(local.z) < 0.75f + r)
            startClear = false;
        if (!startClear) continue;
        EXPECT_EQ(boxHit, triHit) << n;
        if (boxHit && triHit) {
            EXPECT_NEAR(a.nearest, b.nearest, 2e-3f) << n;
            ++hits;
        }
    }
    EXPECT_GT(hits, 100);
}

// The geometry's collision tree finds what the walk over all its triangles finds.
TEST(SweptSphere, ModelTreeMatchesTheFullWalk)
{
    rwshapes::ShapeOptions o;
    o.size = 4;
    o.segments = 16;
    RpClump* withTree = rwshapes::makeSphere(o);
    RpClump* plain = rwshapes::makeSphere(o);
    RpGeometry* g = withTree->atomics[0]->geometry;
    ASSERT_EQ(RpCollisionGeometryBuildData(g, nullptr), g);
    ASSERT_GT(g->collisionData->tree->numBranchNodes, 0u);
    xMat4x3 m;
    xMat4x3Identity(&m);
    xMat3x3SMul(&m, &m, 1.5f);
    m.pos = {0, 0, 8};
    Rand rnd{3u};
    int hits = 0;
    for (int n = 0; n < 200; ++n) {
        xVec3 start = {rnd(-4, 4), rnd(-4, 4), 0};
        xVec3 end = {rnd(-4, 4), rnd(-4, 4), 16};
        float r = rnd(0.1f, 1.0f);
        xSweptSphere a = sweep(start, end, r);
        xSweptSphere b = a;
        int32_t ha = xSweptSphereToModel(&a, withTree->atomics[0], reinterpret_cast<RwMatrixTag*>(&m));
        int32_t hb = xSweptSphereToModel(&b, plain->atomics[0], reinterpret_cast<RwMatrixTag*>(&m));
        ASSERT_EQ(ha, hb) << n;
        EXPECT_NEAR(a.nearest, b.nearest, 1e-5f) << n;  // a shared edge may come from either triangle
        hits += ha;
    }
    EXPECT_GT(hits, 50);
    RpClumpDestroy(withTree);
    RpClumpDestroy(plain);
}

// A middleware world and the same mesh as a tree level give the same contact.
TEST(SweptSphere, WorldAndTreeLevelAgree)
{
    worldtool::Mesh mesh;
    worldtool::addHeightfield(mesh, 12, 1.0f, 1.0f, 3);
    for (auto& t : mesh.tris) t.flags = 0x4;
    WorldEnv world(mesh, false), tree(mesh, true);
    Rand rnd{11u};
    int hits = 0;
    for (int n = 0; n < 100; ++n) {
        xVec3 start = {rnd(1, 11), 4, rnd(1, 11)};
        xVec3 end = {rnd(1, 11), -3, rnd(1, 11)};
        xSweptSphere a = sweep(start, end, 0.5f);
        xSweptSphere b = a;
        int32_t ha = xSweptSphereToEnv(&a, &world.env);
        int32_t hb = xSweptSphereToEnv(&b, &tree.env);
        ASSERT_EQ(ha, hb) << n;
        EXPECT_NEAR(a.nearest, b.nearest, 1e-4f) << n;
        if (ha) {
            EXPECT_EQ(a.materialId, 3u);
            EXPECT_EQ(b.materialId, 3u);
            EXPECT_EQ(a.hitObject, nullptr);
        }
        hits += ha;
    }
    EXPECT_EQ(hits, 100);
}

TEST(SweptSphere, SceneEntities)
{
    worldtool::Mesh m = floorMesh(-5.0f);
    EntityWorld w(&m, false);
    // A moving platform, a still crate, a per-triangle statue with a separate
    // collision model, and an NPC, in a row along +x at y = 1.
    TestEnt& platform = w.make(1, 6, XENT_COLLTYPE_DYN, {3, 1, 0}, 0.5f);
    TestEnt& crate = w.make(2, 11, XENT_COLLTYPE_STAT, {6, 1, 0}, 0.0f, 1.0f);
    TestEnt& statue = w.make(3, 11, XENT_COLLTYPE_STAT, {9, 1, 0}, 1.5f, 1.0f);
    statue.ent.collLev = k_XENT_COLLLEV_TRIANGLES;
    rwshapes::ShapeOptions big;
    big.size = 2.0f;
    w.clumps.push_back(rwshapes::makeBox(big));
    xModelInstance collision = statue.model;
    collision.data = w.clumps.back()->atomics[0];
    statue.ent.collModel = &collision;
    TestEnt& npc = w.make(4, 43, XENT_COLLTYPE_NPC, {12, 1, 0}, 0.5f);
    TestEnt& mover = w.make(5, 3, XENT_COLLTYPE_PLYR, {0, 1, 0}, 0.5f);
    w.buildGrids();
    platform.frame.mat.pos.y += 0.01f;  // moving this frame

    struct Case {
        const char* name;
        int32_t (*call)(xSweptSphere*, xScene*, xEnt*, uint8_t);
        uint8_t mask;
        xEnt* first;
        float nearest;
    };
    const Case cases[] = {
        {"scene", xSweptSphereToScene, 0x10, &platform.ent, 3 - 0.5f - 0.25f},
        {"still things only", xSweptSphereToNonMoving, 0x10, &crate.ent, 6 - 0.5f - 0.25f},
        {"statics and dynamics", xSweptSphereToStatDyn, 0x10, &platform.ent, 3 - 0.5f - 0.25f},
        {"NPCs", xSweptSphereToNPC, 0x10, &npc.ent, 12 - 0.5f - 0.25f},
        {"checked by nobody of the mask", xSweptSphereToScene, 0x01, nullptr, 14},
    };
    for (const Case& c : cases) {
        xSweptSphere s = sweep({0, 1, 0}, {14, 1, 0}, 0.25f);
        int32_t r = c.call(&s, &w.scene, &mover.ent, c.mask);
        EXPECT_EQ(r != 0, c.first != nullptr) << c.name;
        EXPECT_EQ(s.hitObject, c.first) << c.name;
        EXPECT_NEAR(s.nearest, c.nearest, 1e-3f) << c.name;
    }
    // Past the others, the statue is met through its collision model (a
    // 2-unit box, nearer than its 1-unit visible one) and reported with its
    // visible model.
    xSweptSphere s = sweep({7.2f, 1, 0}, {14, 1, 0}, 0.25f);
    ASSERT_EQ(xSweptSphereToStatDyn(&s, &w.scene, &mover.ent, 0x10), 1);
    EXPECT_EQ(s.hitObject, &statue.ent);
    EXPECT_EQ(s.hitModel, &statue.model);
    EXPECT_NEAR(s.nearest, 9 - 1 - 0.25f - 7.2f, 1e-3f);
}

}  // namespace
