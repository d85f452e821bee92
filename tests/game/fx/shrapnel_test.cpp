// Debris assets: their reader and the fragment pool.
#include "game/fx/zShrapnel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "platform/model/iModel.h"
#include "tests/support/scene_assets_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {

// Writes the most significant byte first, so 0x5EB1 becomes 00 00 5E B1 and the reader has to
// convert it on a little-endian host.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}
void putF(std::vector<uint8_t>& b, size_t at, float f) {
    // Copies the float's bits, so they go through the same byte order as the integers.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, at, v);
}

uint32_t lengthOf(uint32_t type) {
    switch (type) {
    case 3: return kFragBytesParticle;
    case 4: return kFragBytesProjectile;
    case 5: return kFragBytesLightning;
    case 6: return kFragBytesSound;
    // An unknown type still gets 24 bytes, enough for the life that debris() writes at +16.
    default: return 24;
    }
}

// A debris asset: its count, id, then descriptions of the types (id i + 1,
// life 2 + i, delay 0), cut to `size` bytes when given.
std::vector<uint8_t> debris(uint32_t count, std::vector<uint32_t> types, uint32_t id = 0x5EB1, size_t size = 0) {
    std::vector<uint8_t> b(12, 0);
    // The count is written as given and not taken from the types, so a test can claim more or
    // fewer descriptions than follow.
    put32(b, 0, count);
    put32(b, 4, id);
    for (size_t i = 0; i < types.size(); ++i) {
        const size_t at = b.size();
        // The new bytes are zero, which leaves the delay, the parents and all fields not written
        // below at 0.
        b.resize(at + lengthOf(types[i]), 0);
        put32(b, at, types[i]);
        put32(b, at + 4, uint32_t(i + 1));
        putF(b, at + 16, 2.0f + float(i));
        if (types[i] == 6) putF(b, at + 64, 1.0f);
    }
    if (size) b.resize(size);
    return b;
}

TEST(ShrapnelAsset, TheWalkStopsAtUnknownTypesTheCountAndTheEnd) {
    const uint32_t P = 3, J = 4, L = 5, S = 6;
    // The 12-byte head and the lengths of a particle, projectile, lightning and sound description,
    // 804 in all. Cutting one byte leaves 803, too few for the sound, so three are kept.
    const size_t full = 12 + 468 + 144 + 104 + 76;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // A read fails when the 12-byte head is incomplete, as with 11 bytes. A description that
        // is cut short or unknown just ends the walk and keeps those before it. After type 7 the
        // next start can't be found, so the two sounds behind it are lost. With a count of
        // 0xFFFFFFFF it is the end of the bytes that stops the walk.
        bool ok;
        size_t kept;
    } cases[] = {
        {"one of each", debris(4, {P, J, L, S}), true, 4},
        {"a count beyond the descriptions", debris(9, {P, J, L, S}), true, 4},
        {"a count short of them", debris(2, {P, J, L, S}), true, 2},
        {"an unknown type", debris(4, {J, 7, S, S}), true, 1},
        {"a type of no length", debris(3, {S, 0, S}), true, 1},
        {"the last cut short", debris(4, {P, J, L, S}, 0x5EB1, full - 1), true, 3},
        {"a head cut short", debris(2, {S, S}, 0x5EB1, 12 + 76 + 10), true, 1},
        {"no descriptions", debris(0, {}), true, 0},
        {"shorter than its head", debris(0, {}, 0x5EB1, 11), false, 0},
        {"a huge count", debris(0xFFFFFFFF, {S}), true, 1},
    };
    for (const Case& c : cases) {
        std::vector<zFragAsset> out;
        uint32_t id = 0;
        EXPECT_EQ(zShrapnel_ReadAsset(c.bytes.data(), uint32_t(c.bytes.size()), &id, &out), c.ok) << c.what;
        EXPECT_EQ(out.size(), c.kept) << c.what;
        if (c.ok) {
            EXPECT_EQ(id, 0x5EB1u) << c.what;
        }
    }
}

TEST(ShrapnelAsset, FieldsAreReadInHostOrder) {
    std::vector<uint8_t> b = debris(1, {4});
    // Each place is the 12 bytes of the asset's head plus the field's offset in the description.
    // The last one, 12 + 140, is the final float of the 144-byte projectile.
    put32(b, 12 + 8, 7);         // first parent
    putF(b, 12 + 20, 0.5f);      // delay
    put32(b, 12 + 32, 2);        // launch: an offset from a bone, rotated by it
    put32(b, 12 + 36, 3);        // bone 3
    putF(b, 12 + 48, -1.5f);     // offset z
    putF(b, 12 + 104, 0.5f);     // restitution
    // Has to come back as a signed -1 and not as a huge positive limit.
    put32(b, 12 + 108, uint32_t(-1));  // no limit of bounces
    put32(b, 12 + 112, 0x21);
    putF(b, 12 + 140, 9.8f);
    std::vector<zFragAsset> out;
    // The id pointer may be null when the caller does not need the id.
    ASSERT_TRUE(zShrapnel_ReadAsset(b.data(), uint32_t(b.size()), nullptr, &out));
    ASSERT_EQ(out.size(), 1u);
    const zFragAsset& d = out[0];
    EXPECT_EQ(d.type, 4u);
    EXPECT_EQ(d.parentID[0], 7u);
    EXPECT_FLOAT_EQ(d.lifetime, 2.0f);
    EXPECT_FLOAT_EQ(d.delay, 0.5f);
    EXPECT_EQ(d.launch.kind, 2u);
    EXPECT_EQ(d.launch.bone, 3u);
    EXPECT_FLOAT_EQ(d.launch.offset.z, -1.5f);
    EXPECT_FLOAT_EQ(d.restitution, 0.5f);
    EXPECT_EQ(d.maxBounces, -1);
    EXPECT_EQ(d.flags, 0x21u);
    EXPECT_FLOAT_EQ(d.gravity, 9.8f);
    // The model and child ids are 0 in these bytes, and both pointers come out null.
    EXPECT_EQ(d.model, nullptr);
    EXPECT_EQ(d.child, nullptr);
}

class Shrapnel : public testpkg::SceneAssetsTest {
protected:
    Shrapnel() : SceneAssetsTest("shrapnel") {}
    xMat4x3 mats[2] = {};
    xModelInstance model = {};
    void SetUp() override {
        SceneAssetsTest::SetUp();
        zShrapnel_GameInit();
        mats[0].right = {1, 0, 0}, mats[0].up = {0, 1, 0}, mats[0].at = {0, 0, 1};
        model.mat = mats;
    }
    void TearDown() override {
        // Empties the fragment pool while the scene's assets are still loaded, so no fragment
        // outlasts what it points to.
        zShrapnel_SceneInit(nullptr);
        SceneAssetsTest::TearDown();
    }
};

TEST_F(Shrapnel, SceneStartGivesEveryAssetItsCallbackAndAFullPoolStopsSpawning) {
    std::vector<uint8_t> five = debris(5, {6, 6, 6, 6, 6});
    // The callback is chosen by the id inside the asset, here the hash of a name, and not by the
    // key 0x12 it is loaded under.
    std::vector<uint8_t> named = debris(1, {6}, xStrHash("destruct_obj_shrapnel"));
    load("SH01", {testpkg::DataAsset(0x11, "SHRP", five, 16), testpkg::DataAsset(0x12, "SHRP", named, 16)});
    // Has to follow the load, since it gives callbacks to the debris assets it finds there.
    zShrapnel_SceneInit(nullptr);
    void* a = xSTFindAsset(0x11, nullptr);
    void* b = xSTFindAsset(0x12, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(zShrapnel_AssetInitCB(a), &zShrapnel_DefaultInit);
    EXPECT_EQ(zShrapnel_AssetInitCB(b), &zShrapnel_DestructObjInit);
    // The address of a local vector is no loaded asset, so the lookup gives null and not a default
    // callback.
    EXPECT_EQ(zShrapnel_AssetInitCB(&five), nullptr);
    // With 148 of the 150 active, two of the five descriptions spawn.
    for (int i = 0; i < 148; ++i) ASSERT_NE(zFrag_Alloc(eFragSound), nullptr);
    // Five descriptions are offered and two places are left. The spawn stops at 150 and leaves the
    // fragments already active alone.
    zShrapnel_AssetInitCB(a)(a, &model, nullptr, nullptr);
    EXPECT_EQ(zShrapnel_ActiveCount(), 150u);
    EXPECT_EQ(zFrag_Alloc(eFragSound), nullptr);
    // The fragments wait their delay, then live their life.
    zShrapnel_SceneInit(nullptr);
    EXPECT_EQ(zShrapnel_ActiveCount(), 0u);
    zShrapnel_DefaultInit(a, &model, nullptr, nullptr);
    EXPECT_EQ(zShrapnel_ActiveCount(), 5u);
    for (int i = 0; i < 130; ++i) zShrapnel_Update(1.0f / 60);  // past the first two lives (2 s, 3 s)
    // 130 steps of 1/60 s are about 2.17 s. The five lives are 2, 3, 4, 5 and 6 s, so one fragment
    // has ended and four remain.
    EXPECT_EQ(zShrapnel_ActiveCount(), 4u);
    // A four-description floor of the wrong kinds spawns nothing.
    zShrapnel_QD03FloorInit(a, &model, nullptr, nullptr);
    EXPECT_EQ(zShrapnel_ActiveCount(), 4u);
    // Nothing is made without a model to break.
    zShrapnel_DefaultInit(a, nullptr, nullptr, nullptr);
    EXPECT_EQ(zShrapnel_ActiveCount(), 4u);
}

// A projectile description of the box model, living 2 s, flying straight
// up (velocity from its location), with a child debris asset when given.
std::vector<uint8_t> projectile(uint32_t modelID, uint32_t childID) {
    std::vector<uint8_t> b = debris(1, {4});
    put32(b, 12 + 24, modelID);
    put32(b, 12 + 68, 0);            // velocity: an offset of the root
    // A location holds its kind, its bone and then the offset's x, y and z, so y lies 12 bytes in.
    // The launch location at 32 follows the same layout, with its offset z at 48.
    putF(b, 12 + 68 + 12, 3.0f);     // up 3 a second
    put32(b, 12 + 112, 0x8);         // the velocity from its location
    put32(b, 12 + 116, childID);
    putF(b, 12 + 124, 1.0f);
    putF(b, 12 + 128, 1.0f);
    return b;
}

std::vector<uint8_t> boxStream() {
    rwshapes::ShapeOptions o;
    RpClump* c = rwshapes::makeBox(o);
    std::vector<uint8_t> b = rwshapes::clumpStream(c);
    RpClumpDestroy(c);
    return b;
}

class Projectiles : public Shrapnel {
protected:
    void SetUp() override {
        Shrapnel::SetUp();
        iModelInit();
        xModelInit();
        xModelPoolInit(8, 4);
    }
    void TearDown() override {
        Shrapnel::TearDown();
        // These model globals outlast the test, so they are reset by hand, after the base class
        // has let the fragments go.
        xModelInstStaticAlloc = 0;
        xModelLookupList = nullptr;
        xModelLookupCount = 0;
    }
};

TEST_F(Projectiles, APieceFliesFadesOverItsLastSecondOrBreaksIntoItsChild) {
    const uint32_t box = xStrHash("box");
    // The model is loaded under the hash of "box", the same value the projectiles carry as their
    // model id. Asset 0x22 names 0x23 as its child, while 0x21 has none.
    load("SH02", {testpkg::DataAsset(box, "MODL", boxStream(), 16),
                  testpkg::DataAsset(0x21, "SHRP", projectile(box, 0), 16),
                  testpkg::DataAsset(0x22, "SHRP", projectile(box, 0x23), 16),
                  testpkg::DataAsset(0x23, "SHRP", debris(3, {6, 6, 6}), 16)});
    zShrapnel_SceneInit(nullptr);
    void* plain = xSTFindAsset(0x21, nullptr);
    void* parent = xSTFindAsset(0x22, nullptr);
    ASSERT_NE(plain, nullptr);
    zShrapnel_DefaultInit(plain, &model, nullptr, nullptr);
    ASSERT_EQ(zShrapnel_ActiveCount(), 1u);
    // The piece is looked up by type, so the test does not depend on which pool slot it was given.
    const zFrag* f = nullptr;
    for (uint32_t i = 0; i < kShrapnelPoolSize; ++i)
        if (zShrapnel_Pool()[i].type == eFragProjectile) f = &zShrapnel_Pool()[i];
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->model, nullptr);
    for (int i = 0; i < 90; ++i) zShrapnel_Update(1.0f / 60);  // 1.5 s
    // 1.5 s at 3 a second is 4.5. The tolerance is just over one step of travel, 3 / 60 = 0.05.
    EXPECT_NEAR(f->model->mat[0].pos.y, 4.5f, 0.06f);  // 3 a second, no gravity
    zShrapnel_Render();
    // At 1.5 s of a 2 s life half a second is left, so alpha is 0.5. Rendering comes first because
    // the fade is read from the model after it, and one step changes it by about 0.017.
    EXPECT_NEAR(f->model->alpha, 0.5f, 0.02f);  // the last second fades
    for (int i = 0; i < 40; ++i) zShrapnel_Update(1.0f / 60);
    EXPECT_EQ(zShrapnel_ActiveCount(), 0u);
    // With a child asset the piece stays opaque and breaks into the child's three.
    zShrapnel_DefaultInit(parent, &model, nullptr, nullptr);
    for (int i = 0; i < 90; ++i) zShrapnel_Update(1.0f / 60);
    zShrapnel_Render();
    for (uint32_t i = 0; i < kShrapnelPoolSize; ++i)
        if (zShrapnel_Pool()[i].type == eFragProjectile) {
            EXPECT_FLOAT_EQ(zShrapnel_Pool()[i].model->alpha, 1.0f);
        }
    for (int i = 0; i < 40; ++i) zShrapnel_Update(1.0f / 60);
    // The piece breaks after about 120 steps, and the remaining ten or so are far less than the
    // children's lives of 2, 3 and 4 s, so all three are still active.
    EXPECT_EQ(zShrapnel_ActiveCount(), 3u);
    // The children followed the broken piece, whose model is gone.
    for (uint32_t i = 0; i < kShrapnelPoolSize; ++i)
        if (zShrapnel_Pool()[i].type == eFragSound) {
            EXPECT_EQ(zShrapnel_Pool()[i].parent[0], nullptr);
        }
}

}  // namespace
