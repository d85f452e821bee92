#include <gtest/gtest.h>

#include <cmath>

#include "morph_fixture.h"

namespace {

using namespace morphtest;

// A quad, a block of two targets (the quad moved up 1, and right 2) and a
// sequence over them.
struct Sequence : ::testing::Test
{
    Assets assets;
    Model m{quad()};
    std::vector<uint8_t> block;
    float blockScale = 0;
    void SetUp() override
    {
        draws().clear();
        block = morphtool::WriteTargetBlock({shifted(m, 0, 1, 0), shifted(m, 2, 0, 0)}, &blockScale);
        assets.add("face", m.atomic, Assets::kModel);
        assets.add("face.mph", block.data(), uint32_t(block.size()));
    }
    static morphtool::SeqKey key(float time, std::vector<int> targets, std::vector<float> start, std::vector<float> end,
                                 uint32_t model = 0)
    {
        morphtool::SeqKey k;
        k.time = time;
        k.model = model;
        for (size_t i = 0; i < targets.size(); ++i)
            k.targets[i] = targets[i], k.start[i] = start[i], k.end[i] = end[i];
        return k;
    }
    std::vector<uint8_t> sequence(const std::vector<morphtool::SeqKey>& keys)
    {
        return morphtool::WriteSequence({{"face", "face.mph"}}, keys);
    }
    const Draw* drawAt(std::vector<uint8_t>& seq, float t)
    {
        draws().clear();
        RwMatrix mat;
        RwMatrixSetIdentity(&mat);
        xMorphRender(file(seq), &mat, t);
        return draws().empty() ? nullptr : &draws().back();
    }
    // The first vertex as the block's quantisation gives it back.
    RwV3d moved(float dx, float dy) const
    {
        const RwV3d v = m.own()[0];
        auto q = [&](float c) { return std::round(c / blockScale) * blockScale; };
        return {q(v.x + dx), q(v.y + dy), q(v.z)};
    }
};

// The marker reads the same before and after set-up; set-up marks the
// sequence once and a second set-up changes nothing.
TEST_F(Sequence, MarkerAndSetUpBit)
{
    std::vector<uint8_t> seq = sequence({key(0, {0}, {1}, {1}), key(1, {0}, {1}, {1})});
    EXPECT_TRUE(xMorphSeqIsSequence(seq.data()));
    EXPECT_EQ(seq[0], 0x51);
    setup(seq);
    EXPECT_EQ(seq[0], 0xD1);
    EXPECT_TRUE(xMorphSeqIsSequence(seq.data()));
    const std::vector<uint8_t> once = seq;
    const size_t resolved = Assets::names().size();
    setup(seq);
    EXPECT_EQ(seq, once);
    EXPECT_EQ(Assets::names().size(), resolved);
    uint8_t skeletal[4] = {0x53, 0x4B, 0x42, 0x31};
    EXPECT_FALSE(xMorphSeqIsSequence(skeletal));
    EXPECT_FLOAT_EQ(xMorphSeqDuration(file(seq)), 1.0f);
}

// Keys run from their time to the next at their rate; weights are
// interpolated and rounded toward zero.
TEST_F(Sequence, KeysAndWeightsOverTime)
{
    std::vector<uint8_t> seq =
        sequence({key(0, {0, 1}, {1, 0}, {0, 1}), key(2, {1}, {1}, {1}), key(3, {1}, {1}, {1})});
    setup(seq);
    struct Case
    {
        float t;
        RwV3d want;
    } cases[] = {
        {-1, moved(0, 1)},  // clamped to the start: all target 0
        {0, moved(0, 1)},
        {1, {0.5f * (moved(0, 1).x + moved(2, 0).x), 0.5f * (moved(0, 1).y + moved(2, 0).y), moved(0, 0).z}},
        {2, moved(2, 0)},   // still the first key at its end
        {2.5f, moved(2, 0)},
        {9, moved(2, 0)},
    };
    for (const Case& c : cases)
    {
        const Draw* d = drawAt(seq, c.t);
        ASSERT_NE(d, nullptr) << c.t;
        EXPECT_NEAR(d->verts[0].x, c.want.x, 1e-4f) << c.t;
        EXPECT_NEAR(d->verts[0].y, c.want.y, 1e-4f) << c.t;
        EXPECT_NEAR(d->verts[0].z, c.want.z, 1e-4f) << c.t;
    }
    // A third of the way the weights are 16384 * 2/3 and 16384 / 3, each
    // rounded toward zero.
    const Draw* d = drawAt(seq, 2.0f / 3.0f);
    const float w0 = float(short(16384 - 16384 * (1.0f / 3.0f))), w1 = float(short(16384 * (1.0f / 3.0f)));
    const float scale = blockScale / 16384;
    const float x0 = std::round((m.own()[0].x) / blockScale), x1 = std::round((m.own()[0].x + 2) / blockScale);
    EXPECT_FLOAT_EQ(d->verts[0].x, scale * (w0 * x0 + w1 * x1));
}

TEST_F(Sequence, OneKeyAlwaysDrawsItsMix)
{
    std::vector<uint8_t> seq = sequence({key(0.5f, {0, 1}, {0.5f, 0.5f}, {0, 1})});
    setup(seq);
    for (float t : {0.0f, 0.25f, 0.5f, 3.0f})
    {
        const Draw* d = drawAt(seq, t);
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(d->verts[0].x, 0.5f * (moved(0, 1).x + moved(2, 0).x), 1e-4f) << t;
    }
}

// A key without a first target draws the model as it is; the names go to
// the resolver in table order.
TEST_F(Sequence, UnmorphedKeysAndNames)
{
    std::vector<uint8_t> seq = sequence({key(0, {-1}, {0}, {0}), key(1, {-1}, {0}, {0})});
    setup(seq);
    EXPECT_EQ(Assets::names(), (std::vector<std::string>{"face", "face.mph"}));
    const Draw* d = drawAt(seq, 0.5f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->verts[0].x, m.own()[0].x);
}

// Damaged sequences: a model index past the table, or a model word naming
// something else than a model, draws nothing; targets
// past the block or a block made for another vertex count draw the model
// unmorphed; counts past the sequence's bytes leave it without keys.
TEST_F(Sequence, DamagedSequencesAreCheckedAtSetUp)
{
    std::vector<uint8_t> badModel = sequence({key(0, {0}, {1}, {1}, 5), key(1, {0}, {1}, {1})});
    setup(badModel);
    EXPECT_EQ(drawAt(badModel, 0.5f), nullptr);
    // A table whose words name the wrong kinds of asset.
    std::vector<uint8_t> swapped = morphtool::WriteSequence({{"face.mph", "face"}}, {key(0, {0}, {1}, {1})});
    setup(swapped);
    EXPECT_EQ(drawAt(swapped, 0.5f), nullptr);

    std::vector<uint8_t> badTarget = sequence({key(0, {0, 2}, {1, 1}, {1, 1}), key(1, {0}, {1}, {1})});
    setup(badTarget);
    const Draw* d = drawAt(badTarget, 0.5f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->verts[0].x, m.own()[0].x);
    std::vector<uint8_t> negative = sequence({key(0, {-7}, {1}, {1}), key(1, {0}, {1}, {1})});
    setup(negative);
    d = drawAt(negative, 0.5f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->verts[0].y, m.own()[0].y);

    morphtool::Target three;
    three.positions.assign(3, RwV3d{1, 1, 1});
    std::vector<uint8_t> small = morphtool::WriteTargetBlock({three});
    assets.add("face.mph", small.data(), uint32_t(small.size()));
    std::vector<uint8_t> otherCount = sequence({key(0, {0}, {1}, {1}), key(1, {0}, {1}, {1})});
    setup(otherCount);
    d = drawAt(otherCount, 0.5f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->verts[0].x, m.own()[0].x);

    std::vector<uint8_t> cut = sequence({key(0, {0}, {1}, {1}), key(1, {0}, {1}, {1})});
    cut.resize(cut.size() - 10);
    setup(cut);
    EXPECT_EQ(drawAt(cut, 0.5f), nullptr);
    EXPECT_FLOAT_EQ(xMorphSeqDuration(file(cut)), 0.0f);
    std::vector<uint8_t> huge = sequence({key(0, {0}, {1}, {1})});
    huge[8] = 0x7F; // a key count far past the bytes
    setup(huge);
    EXPECT_EQ(drawAt(huge, 0.5f), nullptr);
}

} // namespace
