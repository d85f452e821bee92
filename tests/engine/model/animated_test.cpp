// Model instances driven by animation players: skeletal animation from
// "SKB1" data and morph sequences, through update, evaluation and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>

#include "engine/anim/xAnim.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "platform/anim/iAnim.h"
#include "tests/engine/morph/morph_fixture.h"
#include "tests/platform/model/model_fixture.h"
#include "tools/common/anim_writer.h"

namespace {

using modeltest::Loaded;

constexpr float kPi = 3.14159265f;

// A wave of the left arm: the upper arm turns about z from 0 to 120 degrees
// over a second, every other bone holds its bind pose.
std::vector<uint8_t> wave(const std::vector<rwshapes::CharacterBone>& sk)
{
    animwrite::SkbAnim a;
    for (size_t i = 0; i < sk.size(); ++i)
    {
        const RwV3d o = rwshapes::characterBoneOrigin(sk, int(i));
        // Translations are relative to the parent bone. The root is measured against itself, so
        // its translation comes out as zero.
        const RwV3d p = i ? rwshapes::characterBoneOrigin(sk, sk[i].parent) : o;
        animwrite::BoneKey k0, k1;
        k1.time = 1;
        for (animwrite::BoneKey* k : {&k0, &k1})
        {
            k->tran[0] = o.x - p.x, k->tran[1] = o.y - p.y, k->tran[2] = o.z - p.z;
            if (i == 5)
            {
                // A quaternion holds half the angle, hence the division by 360: 120 degrees gives
                // a half angle of 60, so z is about 0.866 and w is 0.5. The first key gets z = 0
                // and w = 1, no turn.
                const float half = (k == &k0 ? 0.0f : 120.0f) * kPi / 360.0f;
                k->quat[2] = std::sin(half), k->quat[3] = std::cos(half);
            }
        }
        a.bones.push_back({k0, k1});
    }
    std::string error;
    std::vector<uint8_t> data = animwrite::skbAnimation(a, &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(iAnimSKBPrepare(data.data(), uint32_t(data.size())));
    return data;
}

// Fixture that gives each test fresh instance and player pools inside its own heap mark, and
// builds one-state animation tables.
struct Animated : ::testing::Test
{
    int32_t mark = 0;
    xMemPool players{};
    // Owns the animation bytes. The tables are given raw pointers into them, so the buffers must
    // outlive the players that read them.
    std::deque<std::vector<uint8_t>> raws;
    void SetUp() override
    {
        // The mark comes before the set-up calls, so that popping it in TearDown also releases
        // what they took from this heap.
        mark = xMemPushBase();
        xAnimInit();
        xAnimTempTransitionInit(16);
        xModelInit();
        // Four instances of 64 matrices for the character, whose 17 bones and frame need 18, and
        // four of a single matrix for plain models.
        xModelPoolInit(4, 64);
        xModelPoolInit(4, 1);
        xAnimPoolInit(&players, 2, 1, 1, 4);
        // The list of draws is static and would otherwise still hold those of an earlier test.
        morphtest::draws().clear();
    }
    void TearDown() override { xMemPopBase(mark); }
    // Builds a table whose single state plays `raw`. The same helper serves skeletal data and
    // morph sequences, which must be prepared or set up beforehand.
    xAnimTable* table(const char* state, void* raw, uint32_t flags = kAnimStateLoop)
    {
        xAnimTable* t = xAnimTableNew("test", nullptr, 0);
        xAnimState* s = xAnimTableNewState(t, state, flags, 0, 1.0f, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                           nullptr, nullptr);
        xAnimTableAddFileID(t, xAnimFileNew(raw, state, 0, nullptr), s->id, 0, 0);
        return t;
    }
};

TEST_F(Animated, UpdateAndEvaluateMoveTheBones)
{
    const std::vector<rwshapes::CharacterBone> sk = rwshapes::characterSkeleton(17);
    Loaded hero(rwshapes::makeCharacter(rwshapes::CharacterOptions()));
    raws.push_back(wave(sk));
    xModelInstance* m = xModelInstanceAlloc(hero.atomic, nullptr, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    xAnimPlay* play = xAnimPoolAlloc(&players, nullptr, table("Wave", raws.back().data()), m);
    ASSERT_NE(play, nullptr);
    // The instance was made with no flags and no player; allocating the player with it as the
    // owner fills in both.
    EXPECT_EQ(m->anim, play);
    EXPECT_EQ(m->flags & (kModelAnimate | kModelAutoTransitions), kModelAnimate | kModelAutoTransitions);
    m->mat[0].pos = {0, 0, 5};
    // Update only moves the player's time on; xModelEval then turns that time into bone matrices,
    // so the order matters. A quarter of the one-second wave is 30 of its 120 degrees.
    xModelUpdate(m, 0.25f);
    xModelEval(m);
    EXPECT_FLOAT_EQ(play->single[0].time, 0.25f);
    // The hand (bone 7) has swung 30 degrees about the shoulder.
    const RwV3d shoulder = sk[5].joint, hand = sk[7].joint;
    // The arm hangs straight down in the bind pose, so a turn by t about z moves the hand from (0,
    // -reach) to (reach * sin t, -reach * cos t) from the shoulder.
    const float reach = shoulder.y - hand.y;
    // Matrix 0 is the instance's frame, so bone 7 is at index 8.
    const xVec3 at = xModelGetBoneLocation(*m, 8);
    EXPECT_NEAR(at.x, shoulder.x + reach * std::sin(kPi / 6), 2e-3f);
    EXPECT_NEAR(at.y, shoulder.y - reach * std::cos(kPi / 6), 2e-3f);
    EXPECT_NEAR(at.z, 5, 1e-4f);
    // Without the animate flag the player stands still.
    m->flags &= uint16_t(~kModelAnimate);
    xModelUpdate(m, 0.25f);
    EXPECT_FLOAT_EQ(play->single[0].time, 0.25f);
}

// Freeing an instance gives its player back to the pool.
TEST_F(Animated, FreeingGivesThePlayerBack)
{
    const std::vector<rwshapes::CharacterBone> sk = rwshapes::characterSkeleton(17);
    Loaded hero(rwshapes::makeCharacter(rwshapes::CharacterOptions()));
    raws.push_back(wave(sk));
    xAnimTable* t = table("Wave", raws.back().data());
    xModelInstance* root = xModelInstanceAlloc(hero.atomic, nullptr, 0, 0, nullptr);
    xModelInstance* child = xModelInstanceAlloc(hero.atomic, nullptr, kModelCopyParent, 0, nullptr);
    xModelInstanceAttach(child, root);
    // Both players run on the same table, but each belongs to its own instance.
    xAnimPlay* a = xAnimPoolAlloc(&players, nullptr, t, root);
    xAnimPlay* b = xAnimPoolAlloc(&players, nullptr, t, child);
    ASSERT_NE(b, nullptr);
    // Freeing the root frees the attached child too, so both players must come back.
    xModelInstanceFree(root);
    xAnimPlay* again[2] = {xAnimPoolAlloc(&players, nullptr, t, nullptr), xAnimPoolAlloc(&players, nullptr, t, nullptr)};
    // The order in which the pool hands out returned players does not matter here, so either
    // pairing passes.
    EXPECT_TRUE((again[0] == a && again[1] == b) || (again[0] == b && again[1] == a));
}

// Golden frames: the character waving, drawn through its instance at two
// times of the animation. The checksums pin evaluation, skinning and drawing.
TEST_F(Animated, WavingCharacterAtTwoTimes)
{
    modeltest::Camera cam(128);
    const std::vector<rwshapes::CharacterBone> sk = rwshapes::characterSkeleton(17);
    Loaded hero(rwshapes::makeCharacter(rwshapes::CharacterOptions()));
    raws.push_back(wave(sk));
    xModelInstance* m = xModelInstanceAlloc(hero.atomic, nullptr, 0, 0, nullptr);
    xAnimPoolAlloc(&players, nullptr, table("Wave", raws.back().data()), m);
    m->mat[0].pos = {0, -1.0f, 2.6f};
    xVec3 up = {0, 1, 0};
    xMat3x3RotC(&m->mat[0], up.x, up.y, up.z, 200 * kPi / 180);
    uint32_t sums[2];
    for (int i = 0; i < 2; ++i)
    {
        // The steps add up: 0.25, then 0.25 + 0.5 = 0.75, which puts the arm at 30 and then 90
        // degrees.
        xModelUpdate(m, i == 0 ? 0.25f : 0.5f); // times 0.25 and 0.75
        xModelEval(m);
        cam.begin();
        RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(rwCULLMODECULLBACK));
        xModelRender(m);
        cam.end();
        sums[i] = cam.checksum();
        // Set MODEL_TEST_DUMP to a directory to get the frames as images, for judging by eye why a
        // checksum changed.
        if (const char* dir = std::getenv("MODEL_TEST_DUMP"))
            cam.dump((std::string(dir) + "/wave" + std::to_string(i) + ".png").c_str());
    }
    // Catches an animation that stands still, separately from a change in the picture itself.
    EXPECT_NE(sums[0], sums[1]);
    EXPECT_EQ(sums[0], 2246381753u);
    EXPECT_EQ(sums[1], 2605052126u);
}

// A table with a morph state draws through the player's morph single.
TEST_F(Animated, MorphStatesDrawThroughTheSequence)
{
    morphtest::Assets assets;
    morphtest::Model face(morphtest::quad());
    std::vector<uint8_t> block = morphtool::WriteTargetBlock({morphtest::shifted(face, 0, 1, 0),
                                                              morphtest::shifted(face, 0, 3, 0)});
    assets.add("face", face.atomic, morphtest::Assets::kModel);
    assets.add("face.mph", block.data(), uint32_t(block.size()));
    morphtool::SeqKey k0, k1;
    // Over its two seconds the first key fades target 0 from 1 to 0 and target 1 from 0 to 1; the
    // second key then holds target 1.
    k0.targets[0] = 0, k0.targets[1] = 1, k0.start[0] = 1, k0.end[1] = 1;
    k1.time = 2, k1.targets[0] = 1, k1.start[0] = k1.end[0] = 1;
    raws.push_back(morphtool::WriteSequence({{"face", "face.mph"}}, {k0, k1}));
    // Set-up changes the sequence in place, so it runs on the stored copy, and before the table is
    // built from those bytes.
    morphtest::setup(raws.back());
    xAnimTable* t = table("Talk", raws.back().data());
    EXPECT_EQ(t->morphMask, 1u);
    xModelInstance* m = xModelInstanceAlloc(face.atomic, nullptr, 0, 0, nullptr);
    xAnimPoolAlloc(&players, nullptr, t, m);
    EXPECT_TRUE(m->flags & kModelMorph);
    m->mat[0].pos = {0, 0, 5};
    modeltest::Camera cam;
    cam.begin();
    // One second is the middle of the first key, so both weights are a half: 0.5 * 1 + 0.5 * 3 = 2
    // upwards.
    xModelUpdate(m, 1.0f);
    xModelRender(m);
    cam.end();
    ASSERT_EQ(morphtest::draws().size(), 1u);
    EXPECT_NEAR(morphtest::draws()[0].verts[0].y, face.own()[0].y + 2, 1e-3f); // half-way from +1 to +3
}

} // namespace
