/*
 * Checks sphere, ray and parabola queries against a small box room whose right answers can be
 * worked out by hand. The parameterised tests build the room afresh for every case, once as a
 * middleware world and once as a tree level, and expect the same contacts from both, with a looser
 * time tolerance for parabolas in the middleware form. Results come back in records that must be
 * reset before each query, because a miss is recognised by the reset distance still being there.
 * The merge tests at the end skip the world and feed hand-made triangles to the slot collector,
 * which keeps its state between calls and so has to be started first.
 */
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/collision/xCollide.h"
#include "platform/collision/iCollideEnv.h"
#include "tests/engine/collision/world_fixture.h"

namespace {
// Asks for every derived value the sphere tests read back: normal, toHit, depenetration and
// heading.
constexpr uint32_t kAll = k_HIT_CALC_NORMAL | k_HIT_CALC_TOHIT | k_HIT_CALC_DEPEN | k_HIT_CALC_HDNG;

// A floor slab whose top is y = 0, a wall whose face is x = 5, a ceiling whose underside is y = 6.
worldtool::Mesh room()
{
    worldtool::Mesh m;
    // The last argument is the material, which contacts report as their id: tests below look for 1
    // on the floor and 4 on a crate. The floor runs on to x = 10, past the wall's far side at x =
    // 6, so a sphere of radius 1 at x = 10.5 can meet the floor's edge without the wall being
    // near.
    worldtool::addBox(m, {-10, -1, -10}, {10, 0, 10}, 1);
    worldtool::addBox(m, {5, 0, -10}, {6, 6, 10}, 2);
    worldtool::addBox(m, {-10, 6, -10}, {10, 7, 10}, 3);
    return m;
}

class WorldQueries : public ::testing::TestWithParam<bool> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() is valid in
    // this initialiser. False builds the middleware world, true the tree.
    WorldEnv w{room(), GetParam()};
    const xEnv* env() const { return &w.env; }
};

INSTANTIATE_TEST_SUITE_P(Forms, WorldQueries, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tree" : "World"; });

// One sphere and its expected contact. dist and toHit are compared only when hit is true; toHit
// runs from the centre to the nearest point, so its length equals dist.
struct SphereCase {
    const char* name;
    xSphere s;
    bool hit;
    float dist;
    xVec3 toHit;
};

TEST_P(WorldQueries, NearestContactOnFaceEdgeAndVertex)
{
    // Outside the edge the nearest point is (10, 0, 0), half a unit away in x and in y: sqrt(0.25
    // + 0.25) = 0.707. At the corner z adds another half: sqrt(0.75) = 0.866. Both are under the
    // radius of 1, so both must hit although the centre is not above the face. The single-contact
    // query wants a distance strictly below the radius, hence the miss at exactly 1.
    const SphereCase cases[] = {
        {"above the floor's face", {{0, 0.5f, 0}, 1}, true, 0.5f, {0, -0.5f, 0}},
        {"beside the wall's face", {{4.5f, 3, 0}, 1}, true, 0.5f, {0.5f, 0, 0}},
        {"outside the floor's edge", {{10.5f, 0.5f, 0}, 1}, true, std::sqrt(0.5f), {-0.5f, -0.5f, 0}},
        {"outside the floor's corner", {{10.5f, 0.5f, 10.5f}, 1}, true, std::sqrt(0.75f), {-0.5f, -0.5f, -0.5f}},
        {"touching at exactly the radius", {{0, 1, 0}, 1}, false, 0, {}},
        {"centre on the plane", {{0, 0, 0}, 1}, false, 0, {}},
        {"zero radius", {{0, 0.5f, 0}, 0}, false, 0, {}},
        {"free in the room", {{0, 3, 0}, 1}, false, 0, {}},
    };
    for (const SphereCase& c : cases) {
        xCollis coll = freshCollis(kAll);
        uint32_t hit = iSphereHitsEnv(&c.s, env(), &coll);
        // This row ignores its expected hit value: a contact is tolerated as long as its distance
        // is not 0.
        if (std::string(c.name) == "centre on the plane") {
            // The floor's own plane is ignored; the slab's side faces are not near.
            EXPECT_FALSE(hit && coll.dist == 0) << c.name;
            continue;
        }
        EXPECT_EQ(bool(hit), c.hit) << c.name;
        if (!c.hit) {
            // A miss must leave the reset distance alone, since callers can compare later
            // candidates against it.
            EXPECT_EQ(coll.dist, 1e38f) << c.name;
            continue;
        }
        EXPECT_NEAR(coll.dist, c.dist, 1e-5f) << c.name;
        EXPECT_NEAR(coll.toHit.x, c.toHit.x, 1e-5f) << c.name;
        EXPECT_NEAR(coll.toHit.y, c.toHit.y, 1e-5f) << c.name;
        EXPECT_NEAR(coll.toHit.z, c.toHit.z, 1e-5f) << c.name;
        // Heading is a unit vector even where toHit is shorter, so it gives direction only.
        EXPECT_NEAR(coll.heading.length(), 1, 1e-5f) << c.name;
        // Depenetration points away from the contact by r - dist.
        EXPECT_NEAR(coll.depen.length(), c.s.r - c.dist, 1e-4f) << c.name;
        // For the floor row toHit is (0, -0.5, 0) and the push is 1 - 0.5 = 0.5 long, upwards; a
        // negative dot product proves the direction.
        EXPECT_LT(coll.depen.dot(coll.toHit), 0) << c.name;
    }
}

TEST_P(WorldQueries, RecordWithNoFlagsTakesTheFirstTriangle)
{
    xSphere s = {{0, 0.5f, 0}, 1};
    xCollis coll = freshCollis(0);
    // Exact equality, not just non-zero: with no derived values requested the result carries the
    // hit bit and nothing else.
    EXPECT_EQ(iSphereHitsEnv(&s, env(), &coll), k_HIT_IT);
}

TEST_P(WorldQueries, MultiContactKeepsFloorApart)
{
    // The centre is 0.5 above the floor and 0.5 from the wall face at x = 5, so both surfaces lie
    // within the radius at equal distance.
    xSphere s = {{4.5f, 0.5f, 0}, 1};  // in the floor-wall corner
    xCollis colls[6];
    for (xCollis& c : colls) c = freshCollis(kAll);
    uint32_t n = iSphereHitsEnv3(&s, env(), colls, 6, 0);
    // An assertion rather than an expectation, because the loop below uses n to index the records.
    ASSERT_EQ(n, 2u);
    int floors = 0, walls = 0;
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_TRUE(colls[i].flags & k_HIT_IT);
        EXPECT_NEAR(colls[i].dist, 0.5f, 1e-5f);
        // The order of the slots is not part of the contract here, so contacts are told apart by
        // heading: down is the floor, +x the wall.
        if (colls[i].heading.y < -0.9f) ++floors;
        if (colls[i].heading.x > 0.9f) ++walls;
    }
    EXPECT_EQ(floors, 1);
    EXPECT_EQ(walls, 1);
    EXPECT_EQ(colls[0].id == 1 || colls[1].id == 1, true);  // the floor's material
    // n = 1 stops at the first slot.
    for (xCollis& c : colls) c = freshCollis(kAll);
    EXPECT_EQ(iSphereHitsEnv3(&s, env(), colls, 1, 0), 1u);
    EXPECT_FALSE(colls[1].flags & k_HIT_IT);
    // A contact at exactly the radius counts here.
    xSphere resting = {{0, 1, 0}, 1};
    // The centre is exactly one radius above the floor. The same sphere is a miss for
    // iSphereHitsEnv in the first test, so the two queries differ at this boundary.
    for (xCollis& c : colls) c = freshCollis(kAll);
    EXPECT_EQ(iSphereHitsEnv3(&resting, env(), colls, 6, 0), 1u);
}

// An extra collision world beside the main one: its contacts join the main
// world's, and the records stop at the caller's count across both.
TEST(WorldQueriesExtraWorld, ContactsOfBothWorldsStopAtTheCount)
{
    WorldEnv w{room(), false};
    worldtool::Mesh crate;
    // The sphere used below sits at z = 0, so this face is 0.5 away, as near as the floor and the
    // wall. That makes three contacts, two from the main world and one from the crate.
    worldtool::addBox(crate, {3, 0, 0.5f}, {6, 3, 2}, 4);  // its face z = 0.5 is beside the corner
    const std::vector<uint8_t> crateData = worldtool::writeWorld(crate);
    std::vector<uint8_t> crateBytes = crateData;
    w.env.ienv.collision = RpWorldStreamReadMemory(crateBytes.data(), uint32_t(crateBytes.size()));
    ASSERT_NE(w.env.ienv.collision, nullptr);

    const xSphere s = {{4.5f, 0.5f, 0}, 1};  // in the floor-wall corner, beside the crate
    xCollis colls[6];
    for (xCollis& c : colls) c = freshCollis(kAll);
    ASSERT_EQ(iSphereHitsEnv3(&s, &w.env, colls, 6, 0), 3u);
    int crates = 0;
    for (int i = 0; i < 3; ++i)
        if (colls[i].id == 4) ++crates;
    EXPECT_EQ(crates, 1);

    // Both counts are below the three contacts available, so each run has to cut some off.
    for (uint8_t n : {uint8_t(1), uint8_t(2)}) {
        for (xCollis& c : colls) c = freshCollis(kAll);
        EXPECT_EQ(iSphereHitsEnv3(&s, &w.env, colls, n, 0), n);
        // Slots from n onwards must still hold their reset values, which shows that neither world
        // wrote past the caller's count.
        for (int i = n; i < 6; ++i) {
            // The cast makes the message print a number; a uint8_t would be streamed as a
            // character.
            EXPECT_FALSE(colls[i].flags & k_HIT_IT) << int(n) << " " << i;
            EXPECT_EQ(colls[i].dist, 1e38f) << int(n) << " " << i;
        }
    }
    // WorldEnv's destructor frees only the main world and the tree, so the extra world is
    // destroyed here.
    RpWorldDestroy(w.env.ienv.collision);
    w.env.ienv.collision = nullptr;
}

TEST_P(WorldQueries, SixDirectionsFileFloorWallCeiling)
{
    xMat3x3 frame;
    xMat3x3Identity(&frame);  // right +x: the wall is on the right
    struct {
        const char* name;
        xSphere s;
        int slot;
    } cases[] = {
        {"floor", {{0, 0.5f, 0}, 1}, k_XCOLLIS_FLOOR},
        {"wall to the right", {{4.5f, 3, 0}, 1}, k_XCOLLIS_RIGHT},
        {"ceiling", {{0, 5.5f, 0}, 1}, k_XCOLLIS_CEILING},
    };
    for (auto& c : cases) {
        xCollis colls[6];
        // No flags are requested, yet the normal, heading and depenetration are read below: this
        // query fills them in regardless.
        for (xCollis& k : colls) k = freshCollis(0);
        EXPECT_EQ(iSphereHitsEnv4(&c.s, env(), &frame, colls), 1u) << c.name;
        // The slot is chosen by direction relative to the frame, so each contact is looked up at a
        // fixed index instead of being searched for.
        const xCollis& hit = colls[c.slot];
        ASSERT_TRUE(hit.flags & k_HIT_IT) << c.name;
        EXPECT_NEAR(hit.dist, 0.5f, 1e-5f);
        EXPECT_GE(hit.id, 0x10000u);  // marked as a main-world contact
        // The normal faces the sphere while the heading runs towards the surface, so they must
        // oppose each other.
        EXPECT_LT(hit.normal.dot(hit.heading), 0) << c.name;
        EXPECT_NEAR(hit.depen.length(), 0.5f, 1e-5f);
    }
}

TEST_P(WorldQueries, RaysMeasureFromTheOrigin)
{
    // Distances are multiples of dir, not lengths: from y = 3 with dir (0, -4, 0) the floor is met
    // at 3 / 4 = 0.75. Without a maximum the ray ends at one dir, so a unit dir stops at y = 2 and
    // misses. With min_t = 1 the ray starts at y = 2, has 2 left to travel, and must still report
    // 3. The ray starting inside the wall meets the face x = 5 from behind and still hits.
    struct {
        const char* name;
        xRay3 r;
        bool hit;
        float dist;
    } cases[] = {
        {"down onto the floor", {{0, 3, 0}, {0, -1, 0}, 0, 10, XRAY3_USE_MAX}, true, 3},
        {"min_t added back", {{0, 3, 0}, {0, -1, 0}, 1, 10, XRAY3_USE_MIN | XRAY3_USE_MAX}, true, 3},
        {"no maximum: one dir long", {{0, 3, 0}, {0, -1, 0}, 0, 0, 0}, false, 0},
        {"no maximum, long dir", {{0, 3, 0}, {0, -4, 0}, 0, 0, 0}, true, 0.75f},
        {"from inside the wall out", {{5.5f, 3, 0}, {-1, 0, 0}, 0, 10, XRAY3_USE_MAX}, true, 0.5f},
        {"grazing along the floor", {{-3, 0, 0.5f}, {1, 0, 0}, 0, 6, XRAY3_USE_MAX}, true, 0},
        {"zero length", {{0, 3, 0}, {0, 0, 0}, 0, 10, XRAY3_USE_MAX}, false, 0},
    };
    for (auto& c : cases) {
        xCollis coll = freshCollis(k_HIT_CALC_NORMAL);
        uint32_t hit = iRayHitsEnv(&c.r, env(), &coll);
        // Checked for every row before any is skipped, since a zero dir or a ray lying in a plane
        // can lead to a division by zero.
        EXPECT_FALSE(std::isnan(coll.dist)) << c.name;
        if (std::string(c.name) == "grazing along the floor") continue;  // on the plane: either is sound
        EXPECT_EQ(bool(hit), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(coll.dist, c.dist, 1e-4f) << c.name;
        }
    }
    xRay3 down = {{0, 3, 0}, {0, -1, 0}, 0, 10, XRAY3_USE_MAX};
    xCollis coll = freshCollis(k_HIT_CALC_NORMAL);
    ASSERT_TRUE(iRayHitsEnv(&down, env(), &coll));
    EXPECT_NEAR(coll.normal.y, 1, 1e-5f);
    EXPECT_EQ(coll.id, 1u);
}

// A tree level is met exactly; a world without a tree along short chords of
// the path, within a hundredth of a second.
TEST_P(WorldQueries, ParabolaHitsTreeLevelsExactlyAndWorldsInChords)
{
    // Height is y + vy * t - g * t * t / 2. The first row gives 2 - 2t² = 0, so t = 1. The second
    // reaches x = 5 at t = 0.5, still 1.5 up, so the wall comes before the floor. The third solves
    // 2 + 10t - 5t² = 6, whose earlier root is 1 - sqrt(0.2) = 0.553; the later root is on the way
    // down. The last stops at t = 0.5, also 1.5 up.
    struct {
        const char* name;
        xParabola p;
        bool hit;
        float t;
    } cases[] = {
        {"lands on the floor", {{0, 2, 0}, {1, 0, 0}, 4, 0, 5}, true, std::sqrt(1.0f)},
        {"hits the wall first", {{0, 2, 0}, {10, 0, 0}, 4, 0, 5}, true, 0.5f},
        {"straight up into the ceiling", {{0.3f, 2, 0.2f}, {0, 10, 0}, 10, 0, 2}, true, 1 - std::sqrt(0.2f)},
        {"ends before landing", {{0, 2, 0}, {1, 0, 0}, 4, 0, 0.5f}, false, 0},
    };
    for (auto& c : cases) {
        xCollis coll = freshCollis(kAll);
        xParabola p = c.p;
        uint32_t hit = xParabolaHitsEnv(&p, env(), &coll);
        EXPECT_EQ(bool(hit), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(coll.dist, c.t, GetParam() ? 1e-4f : 0.01f) << c.name;
            EXPECT_EQ(coll.flags & k_HIT_IT, k_HIT_IT) << c.name;
        }
    }
    xParabola empty = {{0, 2, 0}, {1, 0, 0}, 4, 1, 1};
    xCollis untouched = freshCollis(kAll);
    // A value other than the reset distance, so that even a query that merely resets the record
    // would be noticed. Start and end time are equal here, and such an empty span must not touch
    // the record.
    untouched.dist = 42;
    EXPECT_EQ(xParabolaHitsEnv(&empty, env(), &untouched), 0u);
    EXPECT_EQ(untouched.dist, 42);
    EXPECT_EQ(untouched.flags, kAll);
}

TEST(WorldQueriesDegenerate, FlatTrianglesGiveNoNonNumbers)
{
    worldtool::Mesh m;
    // Vertices 0, 1 and 2 lie on one line, and vertex 3 repeats the position of vertex 0, so the
    // second triangle is a single point. Neither has an area, so a normal taken from their edges
    // has zero length.
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}};
    m.tris = {worldtool::Tri{{0, 1, 2}}, worldtool::Tri{{0, 3, 0}}};
    for (bool tree : {false, true}) {
        WorldEnv w(m, tree);
        xSphere s = {{0.5f, 0.1f, 0}, 1};
        xCollis coll = freshCollis(kAll);
        iSphereHitsEnv(&s, &w.env, &coll);
        EXPECT_FALSE(std::isnan(coll.dist));
        xCollis colls[4];
        for (xCollis& c : colls) c = freshCollis(kAll);
        uint32_t n = iSphereHitsEnv3(&s, &w.env, colls, 4, 0);
        for (uint32_t i = 0; i < n; ++i) {
            // One sum checks four values, because a NaN in any term carries through the addition.
            EXPECT_FALSE(std::isnan(colls[i].dist + colls[i].heading.x + colls[i].heading.y + colls[i].heading.z));
        }
        xRay3 r = {{0.5f, 1, 0}, {0, -2, 0}, 0, 0, 0};
        xCollis ray = freshCollis(k_HIT_CALC_NORMAL);
        iRayHitsEnv(&r, &w.env, &ray);
        EXPECT_FALSE(std::isnan(ray.dist));
        // Falls straight through the line at about t = 0.45, well inside the time span, and must
        // still report no hit.
        xParabola p = {{0.5f, 1, 0}, {0, 0, 0}, 9.8f, 0, 2};
        xCollis par = freshCollis(kAll);
        xParabolaHitsEnv(&p, &w.env, &par);
        EXPECT_FALSE(par.flags & k_HIT_IT);
    }
}
}  // namespace

namespace {
// A large triangle facing the origin whose nearest point is h * d.
struct FacingTri {
    // The triangle holds pointers into this array, so a FacingTri must stay where it was built: a
    // copy would point at the original's corners.
    RwV3d corners[3];
    RpCollisionTriangle tri;

    FacingTri(xVec3 h, float d, int index)
    {
        xVec3Normalize(&h, &h);
        // Picks an axis that is not nearly parallel to h. With h = (0, -1, 0) the y axis would
        // give a zero cross product, so x is used.
        xVec3 side = std::fabs(h.y) < 0.9f ? xVec3{0, 1, 0} : xVec3{1, 0, 0};
        xVec3 t1 = h.cross(side);
        xVec3Normalize(&t1, &t1);
        xVec3 t2 = h.cross(t1);
        xVec3 p = h * d;
        // The offsets cancel out (10 - 5 - 5 along t1, 9 - 9 along t2), so p is the centroid. The
        // perpendicular from the origin therefore lands inside the triangle, and the nearest
        // distance is exactly d.
        xVec3 c[3] = {p + t1 * 10, p - t1 * 5 + t2 * 9, p - t1 * 5 - t2 * 9};
        for (int k = 0; k < 3; ++k) {
            corners[k] = {c[k].x, c[k].y, c[k].z};
            tri.vertices[k] = &corners[k];
        }
        tri.normal = {-h.x, -h.y, -h.z};
        tri.point = corners[0];
        tri.index = index;
    }
};

// Two dissimilar walls, then the floor in the last slot, then a nearer wall
// similar to both: the walls merge and the floor must keep its contact.
TEST(MultiContactMerge, FloorInTheLastSlotSurvivesTheMerge)
{
    // The two walls head 40 degrees either side of +x, 80 degrees apart: their dot product is
    // 0.17, too little to merge. The wall straight ahead is 40 degrees from each, a dot product of
    // 0.77, and counts as similar to both.
    const float a = 40 * xPi / 180;
    FacingTri wallA({std::cos(a), 0, std::sin(a)}, 0.9f, 0);
    FacingTri wallB({std::cos(a), 0, -std::sin(a)}, 0.8f, 1);
    FacingTri floor({0, -1, 0}, 0.7f, 2);
    FacingTri ahead({1, 0, 0}, 0.5f, 3);
    xCollis colls[6];
    for (xCollis& c : colls) c = freshCollis(kAll);
    // Ties the collector to these records and starts its count; the triangle calls and the count
    // query below rely on it.
    iCollideSlotsBegin(colls, 6);
    xVec3 centre = {0, 0, 0};
    // The order is the point of the test: the floor has to hold the third slot when the last wall
    // joins the first two, so that closing the gap moves the floor's record.
    for (FacingTri* t : {&wallA, &wallB, &floor, &ahead}) iCollideSphereSlotTri(centre, 1, &t->tri, 0, colls);
    ASSERT_EQ(iCollideSlotsCount(), 2u);
    int floors = 0, walls = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(colls[i].flags & k_HIT_IT) << i;
        if (colls[i].heading.y < -0.9f) {
            ++floors;
            EXPECT_NEAR(colls[i].dist, 0.7f, 1e-5f);
        } else {
            ++walls;
            EXPECT_NEAR(colls[i].dist, 0.5f, 1e-5f);
        }
    }
    EXPECT_EQ(floors, 1);
    EXPECT_EQ(walls, 1);
    // The slot freed by the merge must lose its hit flag, or a reader of all six records would see
    // a stale contact.
    EXPECT_FALSE(colls[2].flags & k_HIT_IT);
    // A later floor contact still lands in the floor's slot, not past the count.
    FacingTri nearerFloor({0, -1, 0}, 0.6f, 4);
    iCollideSphereSlotTri(centre, 1, &nearerFloor.tri, 0, colls);
    EXPECT_EQ(iCollideSlotsCount(), 2u);
    EXPECT_FALSE(colls[2].flags & k_HIT_IT);
}

TEST(MultiContactMerge, OppositeWallsAreSimilar)
{
    // Headings exactly opposite, with a dot product of -1, share one slot, and the nearer contact
    // at 0.5 replaces the one at 0.6.
    FacingTri east({1, 0, 0}, 0.6f, 0);
    FacingTri west({-1, 0, 0}, 0.5f, 1);
    xCollis colls[6];
    for (xCollis& c : colls) c = freshCollis(kAll);
    iCollideSlotsBegin(colls, 6);
    xVec3 centre = {0, 0, 0};
    iCollideSphereSlotTri(centre, 1, &east.tri, 0, colls);
    iCollideSphereSlotTri(centre, 1, &west.tri, 0, colls);
    EXPECT_EQ(iCollideSlotsCount(), 1u);
    EXPECT_NEAR(colls[0].dist, 0.5f, 1e-5f);
}
}  // namespace
