#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/cutscene/xCutscene.h"
#include "engine/cutscene/xCutsceneStream.h"
#include "sdk/rw/rw.h"
#include "tools/common/cutscene_writer.h"

namespace {

using renderwrite::JDeltaShape;

void putBE(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// One time chunk holding one joint-delta item, read and prepared as playback
// finds it; `data` points at the item's data afterwards.
struct Chunk {
    std::vector<uint32_t> words;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    explicit Chunk(const std::vector<uint8_t>& item) {
        std::vector<uint8_t> b;
        putBE(b, 0), putBE(b, 0x3F800000), putBE(b, 1), putBE(b, 0);
        putBE(b, kCutsceneItemJDelta), putBE(b, 0), putBE(b, uint32_t(item.size())), putBE(b, 0);
        b.insert(b.end(), item.begin(), item.end());
        while (b.size() % 16) b.push_back(0);
        words.assign(b.size() / 4, 0);
        std::memcpy(words.data(), b.data(), b.size());
        uint8_t* chunk = reinterpret_cast<uint8_t*>(words.data());
        xCutsceneChunkPrepare(chunk, uint32_t(b.size()));
        if (const xCutsceneItemHdr* h = xCutsceneChunkItem(chunk, kCutsceneItemJDelta, 0)) {
            data = reinterpret_cast<const uint8_t*>(h + 1);
            size = h->Size;
        }
    }
};

struct Atomic {
    RpAtomic* atomic = RpAtomicCreate();
    RpGeometry* geometry = RpGeometryCreate(4, 0, 0);
    Atomic() { RpAtomicSetGeometry(atomic, geometry, 0); }
    ~Atomic() {
        RpAtomicDestroy(atomic);
        RpGeometryDestroy(geometry);
    }
    RwV3d vertex(int i) const { return geometry->morphTargets[0].verts[i]; }
};

// A base shape of floats on vertices 0-1 and one 16-bit delta on vertex 1,
// weighted 0 at the first key (time 1) and 1 at the second (time 3).
std::vector<uint8_t> twoKeyItem(float deltaScale) {
    JDeltaShape base, delta;
    base.ranges = {{0, 2}};
    base.values = {1, 2, 3, 4, 5, 6};
    delta.scale = deltaScale;
    delta.ranges = {{1, 1}};
    delta.values = {2, -4, 8};
    return renderwrite::jdeltaItemData({1, 3}, {{0}, {1}}, base, {delta});
}

TEST(JointDeltas, WeightsBetweenKeysClampedToTheEnds) {
    const struct {
        float time, weight;
    } cases[] = {{0, 0}, {1, 0}, {2, 0.5f}, {2.5f, 0.75f}, {3, 1}, {9, 1}};
    for (const auto& c : cases) {
        Chunk chunk(twoKeyItem(0.5f));
        ASSERT_NE(chunk.data, nullptr);
        Atomic a;
        JDeltaEval(a.atomic, chunk.data, chunk.size, c.time);
        EXPECT_FLOAT_EQ(a.vertex(0).x, 1) << c.time;
        EXPECT_FLOAT_EQ(a.vertex(0).z, 3) << c.time;
        EXPECT_FLOAT_EQ(a.vertex(1).x, 4 + 2 * c.weight) << c.time;
        EXPECT_FLOAT_EQ(a.vertex(1).y, 5 - 4 * c.weight) << c.time;
        EXPECT_FLOAT_EQ(a.vertex(1).z, 6 + 8 * c.weight) << c.time;
    }
}

// A scale stored as -0 holds floats, as a scale of 0 does: reading the chunk
// and playing it take the same size for the values.
TEST(JointDeltas, NegativeZeroScaleHoldsFloats) {
    for (float scale : {0.0f, -0.0f}) {
        Chunk chunk(twoKeyItem(scale));
        ASSERT_NE(chunk.data, nullptr) << std::signbit(scale);
        Atomic a;
        JDeltaEval(a.atomic, chunk.data, chunk.size, 3);
        EXPECT_FLOAT_EQ(a.vertex(1).x, 6) << std::signbit(scale);
        EXPECT_FLOAT_EQ(a.vertex(1).y, 1) << std::signbit(scale);
        EXPECT_FLOAT_EQ(a.vertex(1).z, 14) << std::signbit(scale);
    }
}

// Ranges past the geometry write nothing there, even where the first vertex
// plus the count would wrap.
TEST(JointDeltas, RangesPastTheGeometryWriteNothing) {
    JDeltaShape base;
    base.ranges = {{0xFFFFFFFF, 2}, {3, 2}};
    base.values = {7, 7, 7, 7, 7, 7, 9, 9, 9, 8, 8, 8};
    Chunk chunk(renderwrite::jdeltaItemData({0}, {{}}, base, {}));
    ASSERT_NE(chunk.data, nullptr);
    Atomic a;
    JDeltaEval(a.atomic, chunk.data, chunk.size, 0);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a.vertex(i).x, 0) << i;
    EXPECT_FLOAT_EQ(a.vertex(3).y, 9);
}

}  // namespace
