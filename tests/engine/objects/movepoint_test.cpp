/*
 * Checks how move points link up into paths, how a walker's next point is chosen, and how curves
 * are built through control points. The fixture makes assets in memory, initialises a point from
 * each and registers it by id; only then does set-up resolve successor ids into pointers, add up
 * their weights and record predecessors. Choosing a successor and building a spline both rely on
 * that set-up. Choices come from the shared random generator, so tests that predict a pick seed it
 * themselves. Two tests need no fixture: one for headings, one for the byte order of the asset.
 */
#include "engine/objects/xMovePoint.h"

#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xObjAsset.h"
#include "engine/scene/xScene.h"
#include "engine/spline/xSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

namespace {

// Kept outside the fixture because the scene's resolveId is a plain function and has no way to
// reach a fixture object.
std::map<uint32_t, xBase*>& objects() {
    static std::map<uint32_t, xBase*> m;
    return m;
}
xBase* lookup(uint32_t id) {
    // Uses find, since indexing the map with an unknown id would insert a null entry.
    auto it = objects().find(id);
    return it == objects().end() ? nullptr : it->second;
}

struct PointSpec {
    uint32_t id;
    xVec3 pos;
    uint16_t weight;
    uint8_t on;
    uint8_t curve;
    std::vector<uint32_t> next;
};
PointSpec P(uint32_t id, xVec3 pos, uint16_t weight = 1, uint8_t on = 1, uint8_t curve = 0,
            std::vector<uint32_t> next = {}) {
    return PointSpec{id, pos, weight, on, curve, std::move(next)};
}

// Move points made in place from host-order assets, found by id.
class MovePoints : public ::testing::Test {
protected:
    void SetUp() override {
        // Marks the memory base here so that TearDown can give back whatever set-up and the
        // splines allocate in between.
        mark_ = xMemPushBase();
        std::memset(static_cast<void*>(&scene_), 0, sizeof scene_);
        scene_.resolveId = lookup;
        objects().clear();
        xsrand(7);
    }
    void TearDown() override {
        objects().clear();
        xMemPopBase(mark_);
    }

    xMovePoint* add(const PointSpec& s) {
        // The fixed part of the asset takes 10 words, 40 bytes, and the successor ids follow it
        // directly. Two successors therefore need 12 words. Using 32-bit words also gives the
        // asset its alignment.
        std::vector<uint32_t>& words = assets_.emplace_back(10 + s.next.size(), 0);
        auto* a = reinterpret_cast<xMovePointAsset*>(words.data());
        a->base = {s.id, kMovePointBaseType, 0, XBASE_ENABLED};
        a->pos = s.pos;
        a->wt = s.weight;
        a->on = s.on;
        a->bezIndex = s.curve;
        a->numPoints = uint16_t(s.next.size());
        a->delay = 0.5f;
        // Skipped when there are no successors, as an empty vector may give a null pointer and
        // memcpy does not accept one.
        if (!s.next.empty()) std::memcpy(words.data() + 10, s.next.data(), s.next.size() * 4);
        xMovePoint& m = points_.emplace_back();
        xMovePointInit(&m, a);
        objects()[s.id] = &m.base;
        return &m;
    }
    // Call this after the last add: a successor that is not yet registered would resolve to
    // nothing and be dropped.
    void setupAll() {
        for (xMovePoint& m : points_) xMovePointSetup(&m, &scene_);
    }

    xScene scene_;
    int32_t mark_ = 0;
    // Deques, because adding at the end leaves existing elements where they are. The id map, the
    // successor links and the pointers returned by add all refer to these elements, and a growing
    // vector would move them.
    std::deque<std::vector<uint32_t>> assets_;
    std::deque<xMovePoint> points_;
};

TEST_F(MovePoints, SuccessorsAreChosenInProportionToTheirWeights) {
    xMovePoint* a = add(P(1, {0, 0, 0}, 1, 1, 0, {2, 3}));
    xMovePoint* b = add(P(2, {1, 0, 0}, 1));
    xMovePoint* c = add(P(3, {0, 0, 2}, 3));
    xMovePoint* from = add(P(4, {0, 0, -1}));
    setupAll();
    // Sum of the successors' weights, 1 + 3; the point's own weight does not count.
    EXPECT_EQ(a->weightSum, 4u);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(c->prev, a);

    // Each pick is r = random mod 4: 0 takes the first, 1 to 3 the second.
    int counts[2] = {0, 0};
    for (int i = 0; i < 4000; ++i) {
        uint32_t seed = 1000u + uint32_t(i);
        // Seeded twice with the same value: once to work out the draw the call will make, once
        // more so that the call really makes it.
        xsrand(seed);
        const uint32_t r = xrand() % 4;
        xsrand(seed);
        xMovePoint* next = nullptr;
        xVec3 hdng;
        // The previous point is not among the successors here, so neither of them is ruled out.
        const float dist = xMovePointGetNext(a, from, &next, &hdng);
        ASSERT_EQ(next, r == 0 ? b : c) << i;
        if (next == c) {
            EXPECT_FLOAT_EQ(dist, 2.0f);
            EXPECT_FLOAT_EQ(hdng.z, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(dist, 1.0f);
        }
        ++counts[next == c];
    }
    // Weights 3 and 1 should give about 3000 picks against 1000; the margin allows for chance.
    EXPECT_NEAR(double(counts[1]) / counts[0], 3.0, 0.3);
}

TEST_F(MovePoints, TheOnlyOtherWayIsBackAndNothingWhenAllAreOff) {
    xMovePoint* a = add(P(1, {0, 0, 0}, 1, 1, 0, {2}));
    xMovePoint* back = add(P(2, {0, 3, 0}));
    xMovePoint* b = add(P(3, {0, 0, 0}, 1, 1, 0, {4, 5}));
    add(P(4, {1, 0, 0}, 2, 0));
    add(P(5, {2, 0, 0}, 2, 0));
    setupAll();

    xMovePoint* next = nullptr;
    // Without a heading to fill in, the distance is not worked out and 0 comes back, although a
    // next point was found. A result of 0 therefore does not mean a dead end; next has to be
    // checked for null.
    EXPECT_FLOAT_EQ(xMovePointGetNext(a, back, &next, nullptr), 0.0f);
    EXPECT_EQ(next, back);  // walkers turn back at dead ends
    xVec3 hdng;
    EXPECT_FLOAT_EQ(xMovePointGetNext(a, back, &next, &hdng), 3.0f);
    EXPECT_FLOAT_EQ(hdng.y, 1.0f);

    // Both successors are off, so there is no next point even though the list is not empty.
    EXPECT_FLOAT_EQ(xMovePointGetNext(b, nullptr, &next, &hdng), 0.0f);
    EXPECT_EQ(next, nullptr);
    EXPECT_FLOAT_EQ(xMovePointGetNext(back, nullptr, &next, &hdng), 0.0f);  // no successors
    EXPECT_EQ(next, nullptr);
}

TEST_F(MovePoints, WeightsOfZeroGiveEveryLiveSuccessorAnEqualChance) {
    xMovePoint* a = add(P(1, {0, 0, 0}, 1, 1, 0, {2, 3}));
    xMovePoint* b = add(P(2, {1, 0, 0}, 0));
    xMovePoint* c = add(P(3, {2, 0, 0}, 0));
    setupAll();
    ASSERT_EQ(a->weightSum, 0u);
    // Each pick is r = random mod 2, one for each successor: 0 takes the first.
    int seen[2] = {0, 0};
    for (int i = 0; i < 200; ++i) {
        const uint32_t seed = 500u + uint32_t(i);
        xsrand(seed);
        // A weight sum of 0 cannot serve as a divisor, so the draw is taken modulo the number of
        // successors instead.
        const uint32_t r = xrand() % 2;
        xsrand(seed);
        xMovePoint* next = nullptr;
        xMovePointGetNext(a, nullptr, &next, nullptr);
        ASSERT_EQ(next, r == 0 ? b : c) << i;
        ++seen[next == c];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST_F(MovePoints, WeightsOfZeroSkipTheOffPointsAndThePreviousOne) {
    xMovePoint* a = add(P(1, {0, 0, 0}, 1, 1, 0, {2, 3, 4, 5}));
    xMovePoint* prev = add(P(2, {1, 0, 0}, 0));
    add(P(3, {2, 0, 0}, 0, 0));  // off
    xMovePoint* c = add(P(4, {3, 0, 0}, 0));
    xMovePoint* d = add(P(5, {4, 0, 0}, 0));
    setupAll();
    ASSERT_EQ(a->weightSum, 0u);
    int seen[2] = {0, 0};
    for (int i = 0; i < 200; ++i) {
        xMovePoint* next = nullptr;
        xMovePointGetNext(a, prev, &next, nullptr);
        ASSERT_TRUE(next == c || next == d) << i;
        ++seen[next == d];
    }
    // Two candidates remain, so each should get about 100 of the 200 picks; 60 is a loose lower
    // limit.
    EXPECT_GT(seen[0], 60);
    EXPECT_GT(seen[1], 60);
    // With the others off only the way back is left.
    c->on = 0;
    d->on = 0;
    xMovePoint* next = nullptr;
    xMovePointGetNext(a, prev, &next, nullptr);
    EXPECT_EQ(next, prev);
    // The way back has to be switched on as well, otherwise nothing is left to return.
    prev->on = 0;
    xVec3 hdng;
    EXPECT_FLOAT_EQ(xMovePointGetNext(a, prev, &next, &hdng), 0.0f);
    EXPECT_EQ(next, nullptr);
}

TEST_F(MovePoints, SuccessorsThatAreNotMovePointsAreLeftOut) {
    // Id 99 resolves to an object of another type and id 100 to nothing at all. Treating either as
    // a move point would read fields that are not there.
    xMovePoint* a = add(P(1, {0, 0, 0}, 1, 1, 0, {2, 99, 100}));
    xMovePoint* b = add(P(2, {0, 0, 5}, 4));
    xBase other{99, 6, 0, XBASE_ENABLED, nullptr, nullptr};  // a platform, say
    objects()[99] = &other;
    setupAll();
    EXPECT_EQ(a->weightSum, 4u);
    // Dropped at set-up: only the move point is kept.
    EXPECT_EQ(a->nodeCount, 1);
    EXPECT_EQ(a->nodes[0], b);
    EXPECT_EQ(a->nodes[1], nullptr);
    EXPECT_EQ(a->nodes[2], nullptr);  // names nothing
    for (int i = 0; i < 20; ++i) {
        xMovePoint* next = nullptr;
        xMovePointGetNext(a, nullptr, &next, nullptr);
        EXPECT_EQ(next, b);
    }
}

TEST_F(MovePoints, ResetRestoresTheSwitchAndTheDelay) {
    xMovePoint* a = add(P(1, {0, 0, 0}));
    // Alters the running copies only. The asset still holds on = 1 and a delay of 0.5, and the
    // reset takes both from there.
    a->on = 0;
    a->delay = 9.0f;
    xBaseDisable(&a->base);
    xMovePointReset(a);
    EXPECT_EQ(a->on, 1);
    EXPECT_FLOAT_EQ(a->delay, 0.5f);
    EXPECT_TRUE(xBaseIsEnabled(&a->base));
    // The position is not copied: the pointer leads into the asset, which must stay alive.
    EXPECT_EQ(xMovePointGetPos(a), &a->asset->pos);
}

// From (0,0,0) to (3,0,4) the length is 5 and the heading (0.6, 0, 0.8). Points that coincide, or
// nearly so, give straight up and length 0, which avoids a division by zero. A gap of 0.001 counts
// as coinciding, since its square is 0.000001.
TEST(Heading, UnitZeroAndOtherLengths) {
    struct Case {
        xVec3 from, to, heading;
        float length;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, 1.0f},
        {{1, 1, 1}, {1, 1, 1}, {0, 1, 0}, 0.0f},
        {{0, 0, 0}, {3, 0, 4}, {0.6f, 0, 0.8f}, 5.0f},
        {{0, 0, 0}, {0, 0.001f, 0}, {0, 1, 0}, 0.0f},  // within 0.00001 of zero squared
    };
    for (const Case& c : cases) {
        xVec3 h;
        EXPECT_FLOAT_EQ(xVec3Hdng(&h, &c.from, &c.to), c.length);
        EXPECT_NEAR(h.x, c.heading.x, 1e-6f);
        EXPECT_NEAR(h.y, c.heading.y, 1e-6f);
        EXPECT_NEAR(h.z, c.heading.z, 1e-6f);
    }
}

TEST_F(MovePoints, ACurveThroughOneControlPointEndsAtItsSuccessor) {
    // Set-up makes p the predecessor of ctl, and the curve starts there: (0,0,0), pulled towards
    // (5,0,5), ending at (10,0,0).
    xMovePoint* p = add(P(1, {0, 0, 0}, 1, 1, 0, {2}));
    xMovePoint* ctl = add(P(2, {5, 0, 5}, 1, 1, 1, {3}));
    add(P(3, {10, 0, 0}));
    setupAll();
    xMovePointSplineSetup(p);  // not a control point
    EXPECT_EQ(p->spline, nullptr);
    xMovePointSplineSetup(ctl);
    ASSERT_NE(ctl->spline, nullptr);
    xVec3 at;
    xSpline3_EvalSeg(ctl->spline, 0.0f, 0, &at);
    EXPECT_NEAR(at.x, 0.0f, 1e-5f);
    xSpline3_EvalSeg(ctl->spline, 1.0f, 0, &at);
    EXPECT_NEAR(at.x, 10.0f, 1e-5f);
    // The quadratic through the control reaches half its height at the middle.
    xSpline3_EvalSeg(ctl->spline, 0.5f, 0, &at);
    // At 0.5 the control point has weight 2 × 0.5 × 0.5 = 0.5, and 0.5 × 5 = 2.5; both ends lie at
    // z = 0.
    EXPECT_NEAR(at.z, 2.5f, 1e-5f);
    ASSERT_NE(ctl->spline->arcTable, nullptr);
    EXPECT_EQ(ctl->spline->arcSteps, 20u);
    xSpline3* first = ctl->spline;
    xMovePointSplineSetup(ctl);  // once only
    EXPECT_EQ(ctl->spline, first);
    xMovePointSplineDestroy(ctl);
    EXPECT_EQ(ctl->spline, nullptr);
}

TEST_F(MovePoints, TwoControlPointsInARowEndAtTheSecondOnesSuccessor) {
    add(P(1, {0, 0, 0}, 1, 1, 0, {2}));
    xMovePoint* c1 = add(P(2, {0, 0, 4}, 1, 1, 1, {3}));
    add(P(3, {6, 0, 4}, 1, 1, 1, {4}));
    add(P(4, {6, 0, 0}));
    setupAll();
    // Four points shape this curve: the predecessor, both control points and the second one's
    // successor. It has to end at (6,0,0), not at the second control point.
    xMovePointSplineSetup(c1);
    ASSERT_NE(c1->spline, nullptr);
    xVec3 end;
    xSpline3_EvalSeg(c1->spline, 1.0f, 0, &end);
    EXPECT_NEAR(end.x, 6.0f, 1e-5f);
    EXPECT_NEAR(end.z, 0.0f, 1e-5f);
}

TEST_F(MovePoints, ACurveWithoutItsNeighboursIsNotBuilt) {
    // No predecessor; a next control point without successors; no successor.
    xMovePoint* alone = add(P(1, {0, 0, 0}, 1, 1, 1, {2}));
    add(P(2, {1, 0, 0}));
    add(P(3, {0, 0, 0}, 1, 1, 0, {4}));
    xMovePoint* c = add(P(4, {1, 0, 1}, 1, 1, 1, {5}));
    add(P(5, {2, 0, 1}, 1, 1, 1, {}));
    add(P(6, {0, 0, 0}, 1, 1, 0, {7}));
    xMovePoint* end = add(P(7, {1, 0, 1}, 1, 1, 1, {}));
    setupAll();
    for (xMovePoint* m : {alone, c, end}) {
        xMovePointSplineSetup(m);
        EXPECT_EQ(m->spline, nullptr) << m->base.id;
    }
}

TEST(MovePointAsset, SwappedOnceWithItsSuccessorsClampedToItsSize) {
    xMemInit();
    // Appends the highest byte first, the order in which the asset is stored on disc.
    auto be32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<uint8_t> b;
    be32(b, 0x1234);
    b.insert(b.end(), {13, 0, 0, 1});
    be32(b, 0x3F800000);  // pos 1, 2, 3
    be32(b, 0x40000000);
    be32(b, 0x40400000);
    b.insert(b.end(), {0, 7, 1, 0, 0, 0, 0, 3});  // weight 7, on, 3 successors
    be32(b, 0x3F000000);  // delay 0.5
    // These two words fill the fixed part up to 40 bytes; the successor ids start after them.
    be32(b, 0);
    be32(b, 0);
    be32(b, 0xAA);
    be32(b, 0xBB);  // the third is cut off
    alignas(4) uint8_t data[48];
    std::memcpy(data, b.data(), b.size());
    xObjAssetForgetAll();
    ASSERT_EQ(xObjAssetPrepare(0x4D565054u /* "MVPT" */, data, uint32_t(b.size())), 1);
    const auto* a = reinterpret_cast<const xMovePointAsset*>(data);
    EXPECT_EQ(a->base.id, 0x1234u);
    EXPECT_FLOAT_EQ(a->pos.z, 3.0f);
    EXPECT_EQ(a->wt, 7);
    EXPECT_EQ(a->on, 1);
    EXPECT_FLOAT_EQ(a->delay, 0.5f);
    // The asset claims 3 successors, but 48 bytes less the fixed 40 leave room for 2 ids of 4
    // bytes. Keeping the 3 would send readers past the end of the buffer.
    EXPECT_EQ(a->numPoints, 2);
    EXPECT_EQ(xMovePointAssetIds(a)[1], 0xBBu);
    xObjAssetForgetAll();
}

}  // namespace
