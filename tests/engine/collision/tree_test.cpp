/*
 * Checks loading, refusal and walking of the triangle tree used for level collision. Meshes are
 * written to bytes, read back through xJSP_MultiStreamRead, and walked with callbacks that gather
 * leaf or triangle indices into sets. The be32, putBe32, branchAt and triangleAt helpers locate
 * and change single fields, so one error at a time can be planted in an otherwise good tree. The
 * last test builds a level from several clump parts followed by a tree part. Headers read directly
 * here must be released with xJSP_Destroy.
 */
#include "engine/collision/xClumpColl.h"
#include "engine/collision/xJSP.h"
#include "engine/math/xMath3Geom.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "tests/engine/collision/world_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {
// The tree body follows a 12-byte chunk header. The chunk's length at byte 4 is little-endian,
// while the numbers inside the body are big-endian, hence the two readers below.
constexpr size_t kTreeBody = 12;

uint32_t be32(const std::vector<uint8_t>& d, size_t at)
{
    // Each byte is widened before shifting; a byte of 0x80 or more shifted by 24 as a plain int
    // would run into the sign bit.
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at)
{
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

void putBe32(std::vector<uint8_t>& d, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

size_t branchAt(size_t i)
{
    // The body opens with 12 bytes holding the counts, then come 16-byte branches: branch 0 is at
    // 24 and branch 1 at 40.
    return kTreeBody + 12 + 16 * i;
}

size_t triangleAt(const std::vector<uint8_t>& d, size_t i)
{
    // Triangles take 8 bytes each and follow the branches, so the position depends on the branch
    // count stored in d: with 2 branches, triangle 0 is at 12 + 12 + 32 = 56. Use it before that
    // count is altered.
    return kTreeBody + 12 + 16 * be32(d, kTreeBody + 4) + 8 * i;
}

worldtool::Mesh boxMesh()
{
    worldtool::Mesh m;
    worldtool::addBox(m, {-1, -1, -1}, {1, 1, 1});
    return m;
}

struct Leaves {
    // Must be the tree being walked, since collectLeaf subtracts its triangle array from the
    // pointer it receives.
    xClumpCollBSPTree* tree;
    std::set<uint32_t> firsts;
};

int32_t collectLeaf(xClumpCollBSPTriangle* first, void* data)
{
    Leaves* l = static_cast<Leaves*>(data);
    l->firsts.insert(uint32_t(first - l->tree->triangles));
    // Nonzero keeps the walk going; stopAtOnce below shows the other case.
    return 1;
}

RpCollisionTriangle* countTri(RpIntersection*, RpWorldSector* sector, RpCollisionTriangle* tri, RwReal, void* data)
{
    // Tree triangles belong to no world sector, so the walk passes null in its place.
    EXPECT_EQ(sector, nullptr);
    static_cast<std::set<int>*>(data)->insert(tri->index);
    return tri;
}

TEST(Tree, LoadsMaterialsAndCorners)
{
    worldtool::Mesh m = boxMesh();
    for (auto& t : m.tris) t.material = 9;
    WorldEnv w(m, true);
    xJSPHeader* h = w.env.ienv.jsp;
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->collTree, nullptr);
    ASSERT_NE(h->nodeList, nullptr);
    EXPECT_EQ(std::memcmp(h->tag, "JSP\0", 4), 0);
    EXPECT_EQ(h->nodeCount, 1u);
    EXPECT_EQ(h->collTree->triangleCount, 12u);
    // Corners are not shared: 12 triangles times 3 gives 36, and triangle i starts at 3 * i.
    EXPECT_EQ(h->vertexCount, 36u);
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(h->collTree->triangles[i].matIndex, 9);
        EXPECT_EQ(h->collTree->triangles[i].v, 3 * i);
    }
}

TEST(Tree, WithoutBranchesVisitsLeafZero)
{
    worldtool::Mesh m = boxMesh();
    std::vector<uint8_t> part = worldtool::writeTreePart(m, 100);  // one leaf
    xJSPHeader* h = nullptr;
    xJSP_MultiStreamRead(part.data(), uint32_t(part.size()), &h);
    ASSERT_TRUE(h && h->collTree);
    EXPECT_EQ(h->collTree->branchCount, 0u);
    EXPECT_EQ(h->collTree->branches, nullptr);
    Leaves l = {h->collTree, {}};
    // The box is nowhere near the mesh. A tree without branches has no split to rule anything out,
    // so leaf 0 is still handed to the callback.
    RwBBox far = {{101, 101, 101}, {100, 100, 100}};
    xClumpColl_ForAllBoxLeafNodeIntersections(h->collTree, &far, collectLeaf, &l);
    EXPECT_EQ(l.firsts, std::set<uint32_t>{0});
    xJSP_Destroy(h);
}

TEST(Tree, FilterDecidesWhichTrianglesCollide)
{
    worldtool::Mesh m = boxMesh();
    for (size_t i = 0; i < m.tris.size(); ++i) m.tris[i].flags = i < 6 ? 0x4 : 0x10;
    WorldEnv w(m, true);
    RpIntersection is;
    is.type = rpINTERSECTBOX;
    // The query holds the whole box mesh, so only the filter can decide which triangles are
    // reported.
    is.t.box = {{2, 2, 2}, {-2, -2, -2}};
    std::set<int> seen;
    xClumpColl_ForAllIntersections(w.env.ienv.jsp->collTree, &is, countTri, &seen);
    EXPECT_EQ(seen.size(), 6u);
    // The flags are checked instead of the index, so the test does not depend on the order in
    // which the tree stores its triangles.
    for (int i : seen) EXPECT_TRUE(w.env.ienv.jsp->collTree->triangles[i].flags & 0x4);
    // The filter is a global that other tests read, so it is restored below.
    uint8_t saved = xClumpColl_FilterFlags;
    xClumpColl_FilterFlags = 0x10;
    seen.clear();
    xClumpColl_ForAllIntersections(w.env.ienv.jsp->collTree, &is, countTri, &seen);
    EXPECT_EQ(seen.size(), 6u);
    xClumpColl_FilterFlags = saved;
    is.type = rpINTERSECTPOINT;
    EXPECT_EQ(xClumpColl_ForAllIntersections(w.env.ienv.jsp->collTree, &is, countTri, &seen), nullptr);
}

// The walks may visit extra leaves but never miss a triangle that meets the query.
TEST(Tree, WalksFindEveryTriangleTheBruteForceFinds)
{
    worldtool::Mesh m;
    worldtool::addHeightfield(m, 40, 1.0f, 3.0f);
    worldtool::addBox(m, {5, -3, 5}, {9, 4, 12});
    WorldEnv w(m, true);
    xClumpCollBSPTree* tree = w.env.ienv.jsp->collTree;
    ASSERT_NE(tree, nullptr);
    // A fixed seed repeats the same queries on a given platform, so the query number in a failure
    // message can be used to reproduce it.
    std::srand(11);
    auto rnd = [](float lo, float hi) { return lo + (hi - lo) * float(std::rand()) / float(RAND_MAX); };
    for (int q = 0; q < 300; ++q) {
        RpIntersection is;
        int kind = q % 3;
        if (kind == 0) {
            is.type = rpINTERSECTLINE;
            // Braces evaluate their elements from left to right, so the random numbers land in the
            // same coordinates each time.
            is.t.line = {{rnd(-5, 45), rnd(-5, 8), rnd(-5, 45)}, {rnd(-5, 45), rnd(-5, 8), rnd(-5, 45)}};
        } else if (kind == 1) {
            is.type = rpINTERSECTSPHERE;
            is.t.sphere = {{rnd(0, 40), rnd(-4, 5), rnd(0, 40)}, rnd(0, 3)};
        } else {
            RwV3d c = {rnd(0, 40), rnd(-4, 5), rnd(0, 40)};
            float e = rnd(0, 3);
            is.type = rpINTERSECTBOX;
            is.t.box = {{c.x + e, c.y + e, c.z + e}, {c.x - e, c.y - e, c.z - e}};
        }
        std::set<int> found;
        xClumpColl_ForAllIntersections(tree, &is, countTri, &found);
        // Brute force: the same per-triangle test over a one-leaf tree.
        std::set<int> expect;
        for (uint32_t t = 0; t < tree->triangleCount; ++t) {
            xVec3* c[3];
            xClumpColl_TriangleCorners(tree, &tree->triangles[t], c);
            // The casts rely on xVec3 and RwV3d having the same layout of three floats.
            RwV3d* r[3] = {reinterpret_cast<RwV3d*>(c[0]), reinterpret_cast<RwV3d*>(c[1]),
                           reinterpret_cast<RwV3d*>(c[2])};
            RwV3d n;
            RwReal d;
            // For lines, both corner orders are tried below, so a triangle counts whichever side
            // the line comes from.
            bool meets = false;
            if (kind == 1)
                meets = RpCollisionSphereHitsTriangle(&is.t.sphere, r[0], r[1], r[2], &n, &d);
            else if (kind == 2)
                meets = RpCollisionBoxHitsTriangle(&is.t.box, r[0], r[1], r[2]);
            else
                meets = RpCollisionLineHitsTriangle(&is.t.line, r[0], r[1], r[2], &d) ||
                        RpCollisionLineHitsTriangle(&is.t.line, r[0], r[2], r[1], &d);
            if (meets) expect.insert(int(t));
        }
        // The check goes one way only: each triangle met must be found, while extra ones in found
        // are accepted.
        for (int t : expect) EXPECT_TRUE(found.count(t)) << "query " << q << " kind " << kind << " tri " << t;
    }
}

struct BadTree {
    const char* name;
    // A plain function pointer suffices because the lambdas capture nothing; each gets its own
    // fresh copy of the bytes.
    void (*spoil)(std::vector<uint8_t>& d);
};

TEST(Tree, BadAssetsAreRefusedAndFindNothing)
{
    // A child word holds an index above bit 12 and a type below it: 1 for a leaf, 2 for a branch.
    // A branch must come after its parent, which rules out loops. Bit 0 of a triangle's flags
    // means the leaf goes on, so on the last triangle it would run off the array. Corner 34 needs
    // 34, 35 and 36, but the 36 vertices end at 35. The value 0x7FC00000 is a float that is not a
    // number.
    const BadTree cases[] = {
        {"branch count past the chunk", [](std::vector<uint8_t>& d) { putBe32(d, kTreeBody + 4, 0x00FFFFFF); }},
        {"triangle count past the chunk", [](std::vector<uint8_t>& d) { putBe32(d, kTreeBody + 8, 5000); }},
        {"branch child past the branches",
         [](std::vector<uint8_t>& d) { putBe32(d, branchAt(0) + 4, (200u << 12) | 2); }},
        {"leaf past the triangles", [](std::vector<uint8_t>& d) { putBe32(d, branchAt(1), (900u << 12) | 1); }},
        {"branch child before its parent",
         [](std::vector<uint8_t>& d) { putBe32(d, branchAt(1), (0u << 12) | 2); }},
        {"unknown child type", [](std::vector<uint8_t>& d) { putBe32(d, branchAt(0), 3); }},
        {"split axis past z", [](std::vector<uint8_t>& d) { d[branchAt(0) + 3] |= 0xC; }},
        {"last triangle continues", [](std::vector<uint8_t>& d) { d[triangleAt(d, 11) + 4] |= 1; }},
        {"triangle names a missing atomic", [](std::vector<uint8_t>& d) { putBe32(d, triangleAt(d, 3), 0x00010000); }},
        {"corners past the vertices", [](std::vector<uint8_t>& d) { putBe32(d, triangleAt(d, 11), 34); }},
        {"tree chunk longer than the part", [](std::vector<uint8_t>& d) { d[5] = 0x7F; }},
        {"corner not a number", [](std::vector<uint8_t>& d) { putBe32(d, d.size() - 4, 0x7FC00000); }},
        {"node list cut short", [](std::vector<uint8_t>& d) { d.resize(le32(d, 4) + 12 + 12 + 12); }},
    };
    worldtool::Mesh m = boxMesh();
    for (const BadTree& c : cases) {
        // The same mesh loads with a tree here, so a null tree further down comes from the planted
        // error.
        WorldEnv good(m, true);
        ASSERT_NE(good.env.ienv.jsp->collTree, nullptr);
        std::vector<uint8_t> d = worldtool::writeTreePart(m);
        c.spoil(d);
        xJSPHeader* h = nullptr;
        xJSP_MultiStreamRead(d.data(), uint32_t(d.size()), &h);
        // The header itself must survive a refused tree, as the checks below use it.
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(h->collTree, nullptr) << c.name;
        xEnv env = {};
        // The pointer leads into env itself, so env must stay where it is while it is used.
        env.geom = &env.ienv;
        env.ienv.jsp = h;
        // Radius 5 swallows the box, whose corners are 1.73 from the centre. Zero hits therefore
        // means a missing tree is treated as empty.
        xSphere s = {{0, 0, 0}, 5};
        xCollis coll = freshCollis(k_HIT_CALC_MASK);
        EXPECT_EQ(iSphereHitsEnv(&s, &env, &coll), 0u) << c.name;
        xJSP_Destroy(h);
    }
}

std::vector<uint8_t> branchChain(uint32_t depth)
{
    // A chain of branches, each with a leaf on the left.
    std::vector<uint8_t> tree(12);
    // For depth 3 the second child words are 0x1002, 0x2002 and 1: on to branch 1, on to branch 2,
    // then leaf 0. The first child is leaf 0 throughout. The result is the tree body alone,
    // without a chunk header.
    putBe32(tree, 4, depth);
    putBe32(tree, 8, 1);
    for (uint32_t i = 0; i < depth; ++i) {
        std::vector<uint8_t> b(16);
        putBe32(b, 0, 1);
        putBe32(b, 4, i + 1 < depth ? ((i + 1) << 12) | 2 : 1);
        tree.insert(tree.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> tri(8);
    // The flags leave bit 0 clear, so the leaf ends after this one triangle.
    tri[4] = 0x4;
    tree.insert(tree.end(), tri.begin(), tri.end());
    return tree;
}

TEST(Tree, DeeperThanTheWalkStackIsRefused)
{
    // One level more than the 32 that must still load and walk; the two calls together pin the
    // limit.
    std::vector<uint8_t> deep = branchChain(33);
    EXPECT_EQ(xClumpColl_StaticBufferInit(deep.data(), uint32_t(deep.size())), nullptr);
    std::vector<uint8_t> fits = branchChain(32);
    xClumpCollBSPTree* tree = xClumpColl_StaticBufferInit(fits.data(), uint32_t(fits.size()));
    ASSERT_NE(tree, nullptr);
    Leaves l = {tree, {}};
    RwBBox all = {{1, 1, 1}, {-1, -1, -1}};  // every split value is 0: both sides each time
    EXPECT_EQ(xClumpColl_ForAllBoxLeafNodeIntersections(tree, &all, collectLeaf, &l), tree);
    // Every child that is not a branch names leaf 0, so the many visits collapse to a single entry
    // in the set.
    EXPECT_EQ(l.firsts, std::set<uint32_t>{0});
    xClumpColl_Destroy(tree);
}

int32_t stopAtOnce(xClumpCollBSPTriangle*, void*)
{
    return 0;
}

TEST(Tree, CapsuleWalkCoversTheLinesNeighbourhood)
{
    worldtool::Mesh m;
    worldtool::addHeightfield(m, 30, 1.0f, 0.0f);
    WorldEnv w(m, true);
    xClumpCollBSPTree* tree = w.env.ienv.jsp->collTree;
    RwLine line = {{3.5f, 0.5f, 3.5f}, {20.5f, 0.5f, 12.5f}};
    xClumpCollV3dGradient grad;
    // Both walks take the same gradient, which belongs to this line and would have to be rebuilt
    // for another.
    xClumpColl_BuildGradient(&grad, &line);
    Leaves thin = {tree, {}};
    Leaves fat = {tree, {}};
    xClumpColl_ForAllLineLeafNodeIntersections(tree, &line, &grad, collectLeaf, &thin);
    xClumpColl_ForAllCapsuleLeafNodeIntersections(tree, &line, 2.0f, &grad, collectLeaf, &fat);
    for (uint32_t leaf : thin.firsts) EXPECT_TRUE(fat.firsts.count(leaf));
    // Strictly more leaves shows that the radius widens the walk; equal sets would also pass the
    // loop above.
    EXPECT_GT(fat.firsts.size(), thin.firsts.size());
    // Every triangle within the capsule's radius of the line sits in a visited leaf.
    std::set<uint32_t> covered;
    for (uint32_t first : fat.firsts)
        for (uint32_t i = first; i < tree->triangleCount; ++i) {
            // The walk reports only a leaf's first triangle. The rest follow it in the array until
            // one lacks the continue flag.
            covered.insert(i);
            if (!(tree->triangles[i].flags & kClumpCollTriMore)) break;
        }
    xVec3 a = {line.start.x, line.start.y, line.start.z};
    xVec3 b = {line.end.x, line.end.y, line.end.z};
    for (uint32_t t = 0; t < tree->triangleCount; ++t) {
        xVec3* c[3];
        xClumpColl_TriangleCorners(tree, &tree->triangles[t], c);
        xVec3 centre = (*c[0] + *c[1] + *c[2]) * (1.0f / 3);
        xIsect isx;
        xLine3VecDist2(&a, &b, &centre, &isx);
        // Centres closer than 1 lie well within the 2 given to the walk, so their triangles must
        // be in a visited leaf.
        if (isx.dist < 1.0f) {
            EXPECT_TRUE(covered.count(t)) << t;
        }
    }
    // A callback returning 0 ends the walk, and the caller sees null instead of the tree.
    EXPECT_EQ(xClumpColl_ForAllCapsuleLeafNodeIntersections(tree, &line, 2.0f, &grad, stopAtOnce, nullptr), nullptr);
}
}  // namespace

namespace {
TEST(TreeLevel, ClumpPartsMergeAndCornersComeFromTheClump)
{
    rwshapes::ShapeOptions o;
    o.size = 2;
    std::vector<std::vector<RwUInt8>> parts;
    for (int i = 0; i < 3; ++i) {
        RpClump* c = rwshapes::makeBox(o);
        parts.push_back(rwshapes::clumpStream(c));
        // The bytes in parts are all that is needed from here on, so the source clump can go.
        RpClumpDestroy(c);
    }
    // Starts as null so that the first part creates the header; the later parts are then added to
    // the same one.
    xJSPHeader* h = nullptr;
    for (auto& p : parts) xJSP_MultiStreamRead(p.data(), uint32_t(p.size()), &h);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->clump, nullptr);
    EXPECT_EQ(RpClumpGetNumAtomics(h->clump), 3);
    for (RpAtomic* a : h->clump->atomics) EXPECT_EQ(RpAtomicGetFrame(a), RpClumpGetFrame(h->clump));
    EXPECT_EQ(h->nodeList, nullptr);  // not complete before the tree part

    // A tree over one box's 12 triangles, naming the last atomic's corners.
    worldtool::Mesh m;
    worldtool::addBox(m, {-1, -1, -1}, {1, 1, 1});
    std::vector<uint8_t> tree = worldtool::writeTreePart(m, 4, false);
    xJSP_MultiStreamRead(tree.data(), uint32_t(tree.size()), &h);
    ASSERT_NE(h->collTree, nullptr);
    ASSERT_NE(h->nodeList, nullptr);
    EXPECT_TRUE(h->verticesBuilt);
    // Three boxes of 12 triangles give 3 * 36 = 108 corners. The third box owns 72 to 107, which
    // is why no triangle may start below 72.
    EXPECT_EQ(h->vertexCount, 3u * 36u);
    for (uint32_t i = 0; i < h->collTree->triangleCount; ++i) EXPECT_GE(h->collTree->triangles[i].v, 72u);

    xEnv env = {};
    env.geom = &env.ienv;
    env.ienv.jsp = h;
    // The box top is at y = 1 and the centre at 1.5, so the contact is 0.5 away. A hit here shows
    // that corners taken from the clump work in a real query.
    xSphere s = {{0, 1.5f, 0}, 1};
    xCollis coll = freshCollis(k_HIT_CALC_MASK);
    EXPECT_EQ(iSphereHitsEnv(&s, &env, &coll), k_HIT_IT);
    EXPECT_NEAR(coll.dist, 0.5f, 1e-5f);
    xJSP_Destroy(h);
}
}  // namespace
