// Surfaces and the world's surface mapper, made from "SURF" and "MAPR" assets
// loaded as a scene's: the getters, the mapper, short and corrupt assets, the
// per-frame animation and the events.
#include "engine/collision/xCollide.h"
#include "engine/model/xModel.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/serial/xserializer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zSurface.h"
#include "sdk/gx/gx_types.h"
#include "sdk/rw/rw.h"
#include "tests/support/scene_assets_fixture.h"
#include "tools/common/rw_level.h"
#include "tools/common/rw_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

void put8(std::vector<uint8_t>& b, size_t at, uint8_t v) { b[at] = v; }
// Indexing does not grow the vector, so the buffer must already cover the bytes written; link()
// resizes before it calls this.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // The highest byte goes first whatever the host's own order: 0x01020304 is stored as 01 02 03
    // 04.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void putf(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t v;
    // Copies the bit pattern instead of converting the number, so 1.0f goes out as 3F 80 00 00.
    std::memcpy(&v, &f, 4);
    put32(b, at, v);
}
void putv(std::vector<uint8_t>& b, size_t at, xVec3 v) {
    putf(b, at, v.x), putf(b, at + 4, v.y), putf(b, at + 8, v.z);
}

// A surface asset as the disc holds it (big-endian), on at start, friction 1,
// sliding from 20 degrees to 10, no out-of-bounds delay.
struct SurfAsset {
    // 300 bytes is the fixed part of the asset. Bytes that no setter touches stay zero, and link
    // rows are appended from offset 300 on.
    std::vector<uint8_t> b = std::vector<uint8_t>(300, 0);
    explicit SurfAsset(uint32_t id) {
        put32(b, 0, id);
        put8(b, 4, 26);
        put16(b, 6, 1);
        put8(b, 0x0D, 20);
        put8(b, 0x0E, 10);
        putf(b, 0x10, 1.0f);
        put8(b, 0x114, 1);
        putf(b, 0x118, -1.0f);
    }
    // The comma operator does the writes from left to right and hands back *this, which is what
    // lets the setters be chained.
    SurfAsset& damage(uint8_t type, uint8_t flags) { return put8(b, 0x08, type), put8(b, 0x0A, flags), *this; }
    SurfAsset& sticky(uint8_t v) { return put8(b, 0x09, v), *this; }
    SurfAsset& slide(uint8_t start, uint8_t stop) { return put8(b, 0x0D, start), put8(b, 0x0E, stop), *this; }
    SurfAsset& physics(uint8_t f) { return put8(b, 0x0F, f), *this; }
    SurfAsset& friction(float f) { return putf(b, 0x10, f), *this; }
    SurfAsset& off() { return put8(b, 0x114, 0), *this; }
    SurfAsset& oobDelay(float s) { return putf(b, 0x118, s), *this; }
    SurfAsset& texFlags(uint32_t f) { return put32(b, 0x34, f), *this; }
    SurfAsset& tex(int k, uint16_t mode, uint32_t group, float fps) {
        // Two entries of 12 bytes fill 0x38 to 0x4F, so k must be 0 or 1; a k of 2 would write
        // over the uv flags at 0x50.
        const size_t at = 0x38 + 12 * size_t(k);
        return put16(b, at + 2, mode), put32(b, at + 4, group), putf(b, at + 8, fps), *this;
    }
    SurfAsset& uvFlags(uint32_t f) { return put32(b, 0x50, f), *this; }
    // Layer k: mode, rotation and its speed, offset and its speed, scale and
    // its speed.
    SurfAsset& uv(int k, uint32_t mode, float rot, float rotSpd, xVec3 off, xVec3 offSpd, xVec3 scale, xVec3 scaleSpd) {
        // Two layers of 96 bytes run from 0x54 up to 0x114, where the on-at-start byte sits, so
        // here too k must be 0 or 1.
        const size_t at = 0x54 + 96 * size_t(k);
        put32(b, at, mode);
        putf(b, at + 4, rot), putf(b, at + 8, rotSpd);
        putv(b, at + 0x0C, off), putv(b, at + 0x18, offSpd), putv(b, at + 0x24, scale), putv(b, at + 0x30, scaleSpd);
        return *this;
    }
    SurfAsset& pulse(int k, xVec3 start, xVec3 end, xVec3 freq) {
        const size_t at = 0x54 + 96 * size_t(k);
        // Mode 2 makes the layer a pulse. The scale bytes are not written, so a layer built with
        // this call alone has a scale of zero in the asset.
        put32(b, at, 2);
        putv(b, at + 0x3C, start), putv(b, at + 0x48, end), putv(b, at + 0x54, freq);
        return *this;
    }
    // A link row (32 bytes) after the fixed part.
    SurfAsset& link(uint16_t src, uint16_t dst, uint32_t target) {
        // The old size is the new row's offset, so it has to be read before the resize. Byte 5
        // holds the link count and is raised with each row, which keeps the count and the rows in
        // step unless a test overwrites it.
        const size_t at = b.size();
        b.resize(at + 32, 0);
        put16(b, at, src), put16(b, at + 2, dst), put32(b, at + 4, target);
        put8(b, 5, uint8_t(b[5] + 1));
        return *this;
    }
};

struct MapRow {
    uint32_t surface, material;
};
// A negative count stands for the true number of rows. Any other value is written as given without
// changing the rows, so a test can claim more than the asset holds.
std::vector<uint8_t> mapper(const std::vector<MapRow>& rows, int32_t count = -1) {
    std::vector<uint8_t> b(8 + 8 * rows.size(), 0);
    put32(b, 4, count < 0 ? uint32_t(rows.size()) : uint32_t(count));
    // Rows start after the 8-byte header and take 8 bytes each, surface id first: row 1 has its
    // surface at 16 and its material at 20.
    for (size_t i = 0; i < rows.size(); ++i) put32(b, 8 + 8 * i, rows[i].surface), put32(b, 12 + 8 * i, rows[i].material);
    return b;
}

pkgtool::AssetSpec asset(uint32_t id, const char* type, std::vector<uint8_t> bytes) {
    return testpkg::DataAsset(id, type, std::move(bytes), 16);
}

class SurfaceObjects : public testpkg::SceneAssetsTest {
protected:
    SurfaceObjects() : SceneAssetsTest("surfaces") {}
    void SetUp() override {
        SceneAssetsTest::SetUp();
        // Object assets and surfaces are program-wide, so what an earlier test left behind is
        // dropped before this one loads.
        xObjAssetForgetAll();
        zSurfaceExit();
    }
    void TearDown() override {
        // Surfaces go before the base fixture is torn down, because their props point into the
        // loaded asset bytes.
        zSurfaceExit();
        SceneAssetsTest::TearDown();
    }
    // Loads the assets and makes the scene's surfaces.
    void make(std::vector<pkgtool::AssetSpec> assets, uint32_t mapperId = 0) {
        // Each set in a scene of its own, the one before unloaded.
        static const char* const kScenes[] = {"SF01", "SF02", "SF03", "SF04"};
        // The first call has no earlier scene to unload. Later calls do, and a test must call
        // zSurfaceExit() before them so that no surface still points into the scene being
        // unloaded.
        if (made_ > 0) {
            xSTUnLoadScene(0, 0);
            xObjAssetForgetAll();
        }
        // There are four scene names, so a test may call make() up to four times. A failed
        // assertion here returns from make() only, and the test itself goes on.
        ASSERT_LT(made_, 4);
        load(kScenes[made_++], std::move(assets));
        zSurfaceInit();
        // An id of 0 registers nothing, which leaves a test free to register its mappers itself.
        zSurfaceRegisterMapper(mapperId);
    }
    int made_ = 0;
    static xSurface* byId(uint32_t id) {
        // Gives nullptr when no surface has the id. That includes a surface whose asset was too
        // short, since it is listed with id 0.
        for (uint16_t i = 0; i < zSurfaceCount(); ++i)
            if (zSurfaceGetByIdx(i)->base.id == id) return zSurfaceGetByIdx(i);
        return nullptr;
    }
    static xCollis worldHit(uint32_t material) {
        // Zeroing leaves object and model null, so the lookup goes by the material id and not by a
        // model's surface.
        xCollis c = {};
        c.flags = k_HIT_IT;
        c.id = material;
        return c;
    }
};

// Each getter of a surface made from its asset, against the default surface
// and a surface without properties.
TEST_F(SurfaceObjects, GettersReadTheAsset) {
    // Each physics bit is set on one of the three surfaces, so a getter reading the wrong bit
    // fails on another row. Bit 0x08 works the other way round from the rest: set, it makes
    // zSurfaceGetStandOn() return 0.
    make({asset(1, "SURF", SurfAsset(1).physics(0x01).slide(30, 15).friction(0.5f).sticky(3).b),
          asset(2, "SURF", SurfAsset(2).physics(0x02 | 0x04).damage(4, 1).oobDelay(2.5f).b),
          asset(3, "SURF", SurfAsset(3).physics(0x08 | 0x10).friction(3.0f).damage(2, 0).b)});
    ASSERT_EQ(zSurfaceCount(), 3u);
    xSurface noProps = {};
    // Friction is a field of the surface itself, not of its props, so it needs a value here. Left
    // at 0, the slickness would be 1000 instead of 1.
    noProps.friction = 1.0f;
    struct Row {
        const char* what;
        const xSurface* s;
        // Match and step are expected as the masked bits themselves, 2 and 4, so callers may test
        // them for non-zero but not compare them with 1.
        uint32_t slide, match, step;
        int32_t standOn;
        uint32_t oob;
        // The asset holds degrees and the getters return radians: the builder's 20 degrees is
        // 0.349066, the same start angle the default surface has.
        float start, stop;
        uint32_t damage, pass, sticky;
        float oobDelay, friction;
        // Slickness falls as friction rises and is a whole number. The expected values fit 1 /
        // friction without its fraction: 0.5 gives 2, 1.0 gives 1 and 3.0 gives 0.
        int32_t slickness;
    } rows[] = {
        {"slide", byId(1), 1, 0, 0, 1, 0, 30 * kPi / 180, 15 * kPi / 180, 0, 0, 3, -1.0f, 0.5f, 2},
        {"step", byId(2), 0, 2, 4, 1, 0, 20 * kPi / 180, 10 * kPi / 180, 4, 1, 0, 2.5f, 1.0f, 1},
        {"no stand", byId(3), 0, 0, 0, 0, 1, 20 * kPi / 180, 10 * kPi / 180, 2, 0, 0, -1.0f, 3.0f, 0},
        {"default", zSurfaceGetDefault(), 0, 0, 0, 1, 0, 0.349066f, 0.174533f, 0, 0, 0, -1.0f, 1.0f, 1},
        {"no properties", &noProps, 0, 0, 0, 1, 0, 0.349066f, 0.174533f, 0, 0, 0, -1.0f, 1.0f, 1},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.s, nullptr) << r.what;
        EXPECT_EQ(zSurfaceGetSlide(r.s), r.slide) << r.what;
        EXPECT_EQ(zSurfaceGetMatchOrient(r.s), r.match) << r.what;
        EXPECT_EQ(zSurfaceGetStep(r.s), r.step) << r.what;
        EXPECT_EQ(zSurfaceGetStandOn(r.s), r.standOn) << r.what;
        EXPECT_EQ(zSurfaceOutOfBounds(r.s), r.oob) << r.what;
        EXPECT_NEAR(zSurfaceGetSlideStartAngle(r.s), r.start, 1e-6f) << r.what;
        EXPECT_NEAR(zSurfaceGetSlideStopAngle(r.s), r.stop, 1e-6f) << r.what;
        EXPECT_EQ(zSurfaceGetDamageType(r.s), r.damage) << r.what;
        EXPECT_EQ(zSurfaceGetDamagePassthrough(r.s), r.pass) << r.what;
        EXPECT_EQ(zSurfaceGetSticky(r.s), r.sticky) << r.what;
        EXPECT_FLOAT_EQ(zSurfaceGetOutOfBoundsDelay(r.s), r.oobDelay) << r.what;
        EXPECT_FLOAT_EQ(zSurfaceGetFriction(r.s), r.friction) << r.what;
        EXPECT_EQ(zSurfaceGetSlickness(r.s), r.slickness) << r.what;
        EXPECT_FLOAT_EQ(zSurfaceGetDamping(r.s, 0.25f), std::pow(0.25f, r.friction)) << r.what;
    }
    // Repeats one damping case as a plain number, independent of the std::pow in the loop:
    // friction 0.5 takes the square root of 0.25, which is 0.5.
    EXPECT_FLOAT_EQ(zSurfaceGetDamping(byId(1), 0.25f), 0.5f);
}

// A friction of 0 (or below) is as slippery as a surface gets, not a
// division by zero.
TEST_F(SurfaceObjects, NoFrictionIsTheMostSlippery) {
    make({asset(1, "SURF", SurfAsset(1).friction(0.0f).b), asset(2, "SURF", SurfAsset(2).friction(-2.0f).b)});
    EXPECT_EQ(zSurfaceGetSlickness(byId(1)), 1000);
    EXPECT_EQ(zSurfaceGetSlickness(byId(2)), 1000);
}

TEST_F(SurfaceObjects, InitTakesTheStateFromTheAsset) {
    make({asset(7, "SURF", SurfAsset(7).off().link(38, 39, 99).b), asset(8, "SURF", SurfAsset(8).b)});
    xSurface* a = byId(7);
    xSurface* b = byId(8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The surface's state has the opposite sense to the asset's byte: an asset that is off at
    // start gives state 1, one that is on gives 0.
    EXPECT_EQ(a->state, 1u);
    EXPECT_EQ(b->state, 0u);
    EXPECT_EQ(a->idx, 0u);
    EXPECT_EQ(b->idx, 1u);
    EXPECT_EQ(a->base.baseType, 26u);
    EXPECT_EQ(a->base.eventHandler, &zSurfaceEventCB);
    ASSERT_EQ(a->base.linkCount, 1u);
    ASSERT_NE(a->base.links, nullptr);
    EXPECT_EQ(a->base.links[0].targetId, 99u);
    EXPECT_EQ(b->base.links, nullptr);
    // The props keep a pointer to the loaded asset, not a copy of it, so the scene has to stay
    // loaded for as long as the surface is used.
    EXPECT_EQ(a->props->asset, static_cast<const uint8_t*>(xSTFindAsset(7, nullptr)));
}

// World materials reach surfaces through the mapper by their low 16 bits;
// the first row naming the material and a surface object wins.
TEST_F(SurfaceObjects, TheMapperTakesMaterialsToSurfaces) {
    // Id 777 names no asset in the scene, so material 0 falls through to the second row. Material
    // 3 has two usable rows, and the one for surface 2 comes first.
    make({asset(1, "SURF", SurfAsset(1).physics(1).b), asset(2, "SURF", SurfAsset(2).damage(4, 0).b),
          asset(50, "MAPR", mapper({{777, 0}, {1, 0}, {2, 3}, {1, 3}, {0, 4}}))},
         50);
    struct Row {
        uint32_t material;
        const xSurface* want;
        const char* what;
    } rows[] = {
        {0, byId(1), "a row naming no surface is passed over"},
        {3, byId(2), "the first matching row"},
        {0x10003, byId(2), "the layer bit is not part of the index"},
        {1, zSurfaceGetDefault(), "unmapped"},
        {4, zSurfaceGetDefault(), "a row naming id 0"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(zSurfaceGetSurface(r.material), r.want) << r.what;
        const xCollis c = worldHit(r.material);
        // The overload taking a contact must agree with the one taking the bare material id.
        EXPECT_EQ(zSurfaceGetSurface(&c), r.want) << r.what;
    }
    // A contact that missed, and one with an entity's model, never map.
    xCollis missed = worldHit(3);
    // Material 3 is mapped to surface 2, so getting the default here shows that the hit flag is
    // tested before the mapper is asked.
    missed.flags = 0;
    EXPECT_EQ(zSurfaceGetSurface(&missed), zSurfaceGetDefault());
    xModelInstance model = {};
    xBase object = {};
    xCollis onModel = worldHit(3);
    onModel.object = &object;
    onModel.model = &model;
    EXPECT_EQ(zSurfaceGetSurface(&onModel), zSurfaceGetDefault());
    // A model with a surface of its own decides the result: surface 1 comes back although the
    // contact's material still maps to surface 2.
    model.surf = byId(1);
    EXPECT_EQ(zSurfaceGetSurface(&onModel), byId(1));
}

TEST_F(SurfaceObjects, OnlyTheFirstMapperCounts) {
    make({asset(1, "SURF", SurfAsset(1).b), asset(2, "SURF", SurfAsset(2).b), asset(50, "MAPR", mapper({{1, 5}})),
          asset(51, "MAPR", mapper({{2, 5}, {2, 6}}))});
    EXPECT_EQ(zSurfaceGetSurface(5), zSurfaceGetDefault()) << "no mapper yet";
    zSurfaceRegisterMapper(0);
    zSurfaceRegisterMapper(1234);  // names nothing
    EXPECT_EQ(zSurfaceGetSurface(5), zSurfaceGetDefault());
    zSurfaceRegisterMapper(50);
    // The second mapper would send material 5 to surface 2 and add material 6. Neither happens,
    // because the place is already taken by asset 50.
    zSurfaceRegisterMapper(51);
    EXPECT_EQ(zSurfaceGetSurface(5), byId(1));
    EXPECT_EQ(zSurfaceGetSurface(6), zSurfaceGetDefault());
    // The scene's exit forgets it.
    zSurfaceExit();
    EXPECT_EQ(zSurfaceGetSurface(5), zSurfaceGetDefault());
    EXPECT_EQ(zSurfaceCount(), 0u);
    EXPECT_EQ(zSurfaceGetByIdx(0), nullptr);
}

// Bad mappers: a count past the rows the asset holds is cut to them; one
// shorter than its header, or an asset of another type, maps nothing.
TEST_F(SurfaceObjects, BadMappersAreCutOrRefused) {
    // The header claims a million rows while the bytes hold two. Both real rows must still work,
    // so the count is cut and the mapper is not thrown away.
    make({asset(1, "SURF", SurfAsset(1).b), asset(50, "MAPR", mapper({{1, 5}, {1, 6}}, 1000000))}, 50);
    EXPECT_EQ(zSurfaceGetSurface(5), byId(1));
    EXPECT_EQ(zSurfaceGetSurface(6), byId(1));
    // Releases the surfaces and the mapper while their assets are still loaded; the next make()
    // unloads that scene.
    zSurfaceExit();

    // Six bytes end before the 8-byte header does, so there is not even a full row count to read.
    make({asset(1, "SURF", SurfAsset(1).b), asset(52, "MAPR", {0, 0, 0, 0, 0, 0}),
          asset(53, "MAPR", mapper({{1, 5}}))},
         52);
    EXPECT_EQ(zSurfaceGetSurface(5), zSurfaceGetDefault());
    // Since only the first mapper counts, asset 53 can register only if the short one left the
    // place free.
    zSurfaceRegisterMapper(53);  // the short one was not kept
    EXPECT_EQ(zSurfaceGetSurface(5), byId(1));
    zSurfaceExit();

    // The bytes are a well-formed mapper, so the asset type alone is the reason for the refusal.
    make({asset(1, "SURF", SurfAsset(1).b), asset(54, "TEXT", mapper({{1, 5}}))}, 54);
    EXPECT_EQ(zSurfaceGetSurface(5), zSurfaceGetDefault());
}

// A surface asset too short for its fixed part stands in as the default
// surface and is not found by id; links past the asset are cut.
TEST_F(SurfaceObjects, ShortAndCorruptSurfaceAssets) {
    std::vector<uint8_t> shortOne = SurfAsset(9).physics(1).damage(2, 1).b;
    // The physics and damage bytes lie below offset 200 and survive the cut. The default values
    // expected further down therefore show that a short asset is ignored as a whole, not read as
    // far as it goes.
    shortOne.resize(200);
    std::vector<uint8_t> manyLinks = SurfAsset(10).link(38, 39, 5).b;
    manyLinks[5] = 40;  // 40 links in one link's bytes
    make({asset(9, "SURF", shortOne), asset(10, "SURF", manyLinks), asset(50, "MAPR", mapper({{9, 1}, {10, 2}}))},
         50);
    ASSERT_EQ(zSurfaceCount(), 2u);
    // The short asset still takes a slot, so the indices keep following the order of the assets
    // and the next surface is at 1.
    xSurface* bad = zSurfaceGetByIdx(0);
    EXPECT_EQ(bad->base.id, 0u);
    EXPECT_EQ(zSurfaceGetSlide(bad), 0u);
    EXPECT_EQ(zSurfaceGetDamageType(bad), 0u);
    EXPECT_FLOAT_EQ(zSurfaceGetFriction(bad), 1.0f);
    EXPECT_NEAR(zSurfaceGetSlideStartAngle(bad), 0.349066f, 1e-6f);
    // The mapper's row names id 9, which no surface carries now, so material 1 is treated as
    // unmapped.
    EXPECT_EQ(zSurfaceGetSurface(1), zSurfaceGetDefault());
    xSurface* cut = byId(10);
    ASSERT_NE(cut, nullptr);
    // The asset is 332 bytes long. Less the 300 of the fixed part that leaves 32, room for one of
    // the 40 links claimed.
    EXPECT_EQ(cut->base.linkCount, 1u);
    EXPECT_EQ(zSurfaceGetSurface(2), cut);
}

// Scrolling wraps the rotation into [0, 360), the offset into [0, 1) and the
// scale into [0, 8); the texture frames step through their group.
TEST_F(SurfaceObjects, ScrollWrapsAndFramesStep) {
    make({asset(1, "SURF",
                SurfAsset(1)
                    .uvFlags(0x1)
                    .uv(0, 0, 350, 20, {0.9f, 0.5f, 0}, {0.2f, -0.75f, 0}, {7.5f, 1, 1}, {1, -2, 0})
                    .uv(1, 0, 0, 90, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0})
                    .b)});
    xSurface* s = byId(1);
    ASSERT_NE(s, nullptr);
    // With a step of one second each value moves by exactly its speed.
    zSurfaceUpdate(&s->base, nullptr, 1.0f);
    const zSurfUVFX& uv = s->props->uvfx[0];
    // The rotation goes 350 + 20 = 370 and wraps to 10. The offset's y goes 0.5 - 0.75 = -0.25 and
    // comes back in from the top as 0.75. The scale wraps at 8 in the same way: 7.5 + 1 = 8.5
    // becomes 0.5, and 1 - 2 = -1 becomes 7.
    EXPECT_NEAR(uv.rot, 10.0f, 1e-4f);
    EXPECT_NEAR(uv.trans.x, 0.1f, 1e-5f);
    EXPECT_NEAR(uv.trans.y, 0.75f, 1e-5f);
    EXPECT_NEAR(uv.scale.x, 0.5f, 1e-5f);
    EXPECT_NEAR(uv.scale.y, 7.0f, 1e-5f);
    // This layer has a speed of 90, so only the missing flag bit 0x2 keeps it still.
    EXPECT_FLOAT_EQ(s->props->uvfx[1].rot, 0.0f) << "layer 1 is not animated";
}

TEST_F(SurfaceObjects, WobbleFollowsTheFrameCounter) {
    make({asset(1, "SURF", SurfAsset(1).uvFlags(0x2).uv(1, 1, 0, 0, {}, {}, {1, 1, 1}, {}).b)});
    xSurface* s = byId(1);
    // The frame counter is global, so it is put back right after the update and later tests see it
    // unchanged.
    const int32_t saved = gFrameCount;
    gFrameCount = 30;
    zSurfaceUpdate(&s->base, nullptr, 0.1f);
    gFrameCount = saved;
    const zSurfUVFX& uv = s->props->uvfx[1];
    // The time step of 0.1 plays no part; the angle is 0.04 per frame counted, so frame 30 gives
    // sin(1.2), about 0.932, for both axes of the offset and the scale.
    const float w = std::sin(0.04f * 30);
    EXPECT_FLOAT_EQ(uv.trans.x, w);
    EXPECT_FLOAT_EQ(uv.trans.y, w);
    EXPECT_FLOAT_EQ(uv.scale.x, w);
    EXPECT_FLOAT_EQ(uv.scale.y, w);
}

// A pulse of frequency 0.5 runs from its start to its end and back in 4 s;
// an axis of frequency 0 stays at its start.
TEST_F(SurfaceObjects, APulseRunsThereAndBack) {
    make({asset(1, "SURF", SurfAsset(1).uvFlags(0x1).pulse(0, {0.2f, 0.4f, 0}, {1.0f, 0.9f, 0}, {0.5f, 0, 0}).b)});
    xSurface* s = byId(1);
    const zSurfUVFX& uv = s->props->uvfx[0];
    // The x values follow 0.2 + 0.8 * |sin(pi * t / 4)|: about 0.766 at 1 s, 1.0 at 2 s and 0.2
    // again at 4 s. At 5 s it rises again and does not dip below its start, so the sine's sign is
    // dropped.
    struct Step {
        float t, x;
    } steps[] = {{1.0f, 0.2f + 0.8f * std::sin(kPi / 4)}, {2.0f, 1.0f}, {3.0f, 0.2f + 0.8f * std::sin(kPi * 3 / 4)},
                 {4.0f, 0.2f}, {5.0f, 0.2f + 0.8f * std::sin(kPi / 4)}, {6.0f, 1.0f}};
    float t = 0.0f;
    for (const Step& st : steps) {
        // The time carries over from row to row, so each row continues the same run. The small
        // margin keeps rounding from adding an extra update.
        for (; t < st.t - 1e-4f; t += 0.25f) zSurfaceUpdate(&s->base, nullptr, 0.25f);
        EXPECT_NEAR(uv.trans.x, st.x, 1e-3f) << "at " << st.t << " s";
        EXPECT_FLOAT_EQ(uv.trans.y, 0.4f);
        // The builder left this layer's scale bytes at zero, so the 1 expected here is not what
        // those bytes say.
        EXPECT_FLOAT_EQ(uv.scale.x, 1.0f);
        EXPECT_FLOAT_EQ(uv.scale.y, 1.0f);
    }
}

// A group of texture objects in host order.
struct Group {
    std::vector<uint32_t> words;
    xGroup g = {};
    Group(uint32_t id, uint16_t count) {
        // Three header words come before the member ids, and a vector of 32-bit words gives the
        // asset laid over it the alignment it needs. The ids from 1000 on need not name anything,
        // as the tests using this type look at the frame index and not at the members.
        words.assign(3 + count, 0);
        xGroupAsset* a = reinterpret_cast<xGroupAsset*>(words.data());
        a->base = {id, 17, 0, 1};
        a->itemCount = count;
        for (uint16_t i = 0; i < count; ++i) words[3 + i] = 1000u + i;
        xGroupInit(&g, a);
    }
};

TEST_F(SurfaceObjects, TextureFramesStepByMode) {
    make({asset(1, "SURF", SurfAsset(1).texFlags(0x3).tex(0, 0, 0, 2.5f).tex(1, 1, 0, 2.0f).b),
          asset(2, "SURF", SurfAsset(2).texFlags(0x1).tex(0, 2, 0, 10.0f).b)});
    xSurface* s = byId(1);
    Group three(300, 3);
    // The fourth parameter picks the entry an event is meant for: 0 is the first, while 1 here and
    // 2 in EventsSwitchAndSteer both mean the second.
    const float first[] = {0, 0, 0, 0};
    const float second[] = {0, 0, 0, 1};
    EXPECT_EQ(s->props->texanim[0].mode, 0u);
    EXPECT_EQ(s->props->texanim[1].mode, 1u);
    // Without a group nothing moves.
    zSurfaceUpdate(&s->base, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(s->props->texanim[0].frame, 0.0f);
    zSurfaceEventCB(nullptr, &s->base, 247, first, &three.g.base);
    zSurfaceEventCB(nullptr, &s->base, 247, second, &three.g.base);
    EXPECT_EQ(s->props->texanim[0].group_id, 300u);
    // At 2.5 frames a second one second gives two whole steps, from member 0 to 2, and the
    // remaining 0.5 is kept in frame for the next update. The second entry runs backwards: two
    // steps from 0 go through 2 to 1.
    zSurfaceUpdate(&s->base, nullptr, 1.0f);
    EXPECT_EQ(s->props->texanim[0].group_idx, 2u);
    EXPECT_FLOAT_EQ(s->props->texanim[0].frame, 0.5f);
    EXPECT_EQ(s->props->texanim[1].group_idx, 1u) << "two back from 0 in a group of 3";
    zSurfaceUpdate(&s->base, nullptr, 0.2f);  // 0.5 + 0.5: one more
    EXPECT_EQ(s->props->texanim[0].group_idx, 0u) << "wrapped";
    // Random frames stay inside the group.
    xSurface* r = byId(2);
    zSurfaceEventCB(nullptr, &r->base, 247, first, &three.g.base);
    // Each update is worth 2.5 frames. The member picked is random, so the test repeats the update
    // and checks only the upper limit.
    for (int i = 0; i < 50; ++i) {
        zSurfaceUpdate(&r->base, nullptr, 0.25f);
        EXPECT_LT(r->props->texanim[0].group_idx, 3u);
    }
}

TEST_F(SurfaceObjects, EventsSwitchAndSteer) {
    make({asset(1, "SURF", SurfAsset(1).friction(0.25f).texFlags(0x2).b)});
    xSurface* s = byId(1);
    xBase* b = &s->base;
    const float first[] = {3.5f, 0, 0, 0};
    const float second[] = {1.5f, 0, 0, 2};
    // The rows run in order on one surface, so each expectation builds on the row before. Event 15
    // flips the state; 241 sets an entry's flag bit, 242 clears it and 243 flips it. Clearing
    // twice must leave 0x1 alone, and event 39 must work without parameters.
    struct Row {
        uint32_t event;
        const float* params;
        uint8_t state;
        uint32_t texFlags;
    } rows[] = {
        {39, first, 1, 0x2},  {38, first, 0, 0x2},  {15, first, 1, 0x2},  {15, first, 0, 0x2},
        {241, first, 0, 0x3}, {242, second, 0, 0x1}, {242, second, 0, 0x1}, {243, second, 0, 0x3},
        {243, first, 0, 0x2}, {244, first, 0, 0x2},  {39, nullptr, 1, 0x2}, {10, first, 0, 0x2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(zSurfaceEventCB(nullptr, b, r.event, r.params, nullptr), 1);
        EXPECT_EQ(s->state, r.state) << "event " << r.event;
        EXPECT_EQ(s->props->texanim_flags, r.texFlags) << "event " << r.event;
    }
    // Speed, and a step only while the first entry animates.
    zSurfaceEventCB(nullptr, b, 248, second, nullptr);
    EXPECT_FLOAT_EQ(s->props->texanim[1].speed, 1.5f);
    zSurfaceEventCB(nullptr, b, 249, second, nullptr);
    EXPECT_FLOAT_EQ(s->props->texanim[1].frame, 0.0f) << "only the second entry animates";
    // The flags go from 0x2 to 0x3, and the same step event that did nothing above now moves the
    // second entry by 1.5.
    zSurfaceEventCB(nullptr, b, 241, first, nullptr);
    zSurfaceEventCB(nullptr, b, 249, second, nullptr);
    EXPECT_FLOAT_EQ(s->props->texanim[1].frame, 1.5f);
    zSurfaceEventCB(nullptr, b, 249, first, nullptr);
    EXPECT_FLOAT_EQ(s->props->texanim[0].frame, 3.5f);
    // A group only from a group object; anything else clears it.
    Group g(300, 2);
    zSurfaceEventCB(nullptr, b, 247, second, &g.g.base);
    EXPECT_EQ(s->props->texanim[1].group, &g.g);
    xBase notAGroup = {};
    // A non-zero id makes the check for group_id 0 mean something: the id must be cleared too, not
    // taken from the object that was refused.
    notAGroup.id = 301;
    notAGroup.baseType = 26;
    zSurfaceEventCB(nullptr, b, 247, second, &notAGroup);
    EXPECT_EQ(s->props->texanim[1].group, nullptr);
    EXPECT_EQ(s->props->texanim[1].group_id, 0u);
    // Reset takes the friction back from the asset and turns it on.
    s->friction = 9.0f;
    zSurfaceEventCB(nullptr, b, 39, first, nullptr);
    zSurfaceEventCB(nullptr, b, 10, first, nullptr);
    EXPECT_FLOAT_EQ(zSurfaceGetFriction(s), 0.25f);
    EXPECT_EQ(s->state, 0u);
}

// Set-up finds the texture-frame groups by id, only groups.
TEST_F(SurfaceObjects, SetupResolvesTheGroups) {
    // No texture flags are set, so the groups are resolved for entries that are not animating as
    // well.
    make({asset(1, "SURF", SurfAsset(1).tex(0, 0, 300, 1).tex(1, 0, 301, 1).b)});
    zSceneObjHashtableInit(8);
    Group g(300, 2);
    xBase other = {};
    other.id = 301;
    other.baseType = 26;
    zSceneObjHashtableAdd(300, &g.g.base);
    // Object 301 is in the table, so the null group expected for it comes from its type and not
    // from a failed lookup.
    zSceneObjHashtableAdd(301, &other);
    xSurface* s = byId(1);
    zSurfaceSetup(s);
    EXPECT_EQ(s->props->texanim[0].group, &g.g);
    EXPECT_EQ(s->props->texanim[1].group, nullptr);
    // The table was given pointers to locals of this test, so it is emptied before they go out of
    // scope.
    zSceneObjHashtableExit();
}

std::vector<uint8_t> textureAsset(const char* name) {
    RwTexDictionary* dict = RwTexDictionaryCreate();
    RwTexDictionaryAddTexture(dict, rwshapes::makeTexture(name, GX_TF_RGBA8, 4, 4, rwshapes::Pattern::Solid,
                                                          {9, 9, 9, 255}));
    // The stream has to be made before the dictionary is destroyed, because destroying it also
    // destroys the texture in it.
    std::vector<uint8_t> bytes = rwshapes::texDictionaryStream(dict);
    RwTexDictionaryDestroy(dict);
    return bytes;
}

// The world's materials take the current texture of their surface's first
// texture-frame entry; a surface animating only its second entry, and a group
// member that is not a texture, change nothing.
TEST_F(SurfaceObjects, WorldMaterialsTakeTheirSurfacesAnimatedTexture) {
    make({asset(1, "SURF", SurfAsset(1).texFlags(0x1).tex(0, 0, 300, 1).b),
          asset(2, "SURF", SurfAsset(2).texFlags(0x2).tex(1, 0, 300, 1).b),
          asset(50, "MAPR", mapper({{1, 1}, {2, 2}})), asset(401, "RWTX", textureAsset("frame_a")),
          asset(402, "RWTX", textureAsset("frame_b"))},
         50);
    rwlevel::Level level;
    std::string why;
    // Materials a, b and c become world materials 0, 1 and 2. The mapper names 1 and 2, which
    // leaves the first as the unmapped case.
    ASSERT_TRUE(rwlevel::Parse("material a - FFFFFFFF\nmaterial b - FFFFFFFF\nmaterial c - FFFFFFFF\n"
                               "box a 0 0 0 1 1 1\nbox b 2 0 0 3 1 1\nbox c 4 0 0 5 1 1\n",
                               &level, &why))
        << why;
    RpWorld* world = rwlevel::Build(level);
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(RpWorldGetNumMaterials(world), 3);
    // The group: the two textures, then the first surface (not a texture).
    std::vector<uint32_t> words = {0, 0, 0, 401, 402, 1};
    xGroupAsset* ga = reinterpret_cast<xGroupAsset*>(words.data());
    ga->base = {300, 17, 0, 1};
    ga->itemCount = 3;
    ga->groupFlags = 0;
    xGroup group = {};
    xGroupInit(&group, ga);
    const float first[] = {0, 0, 0, 0};
    const float second[] = {0, 0, 0, 1};
    // zSurfaceSetup() is not called here, so the assets' group id 300 is not looked up and the
    // events hand the group over directly.
    zSurfaceEventCB(nullptr, &byId(1)->base, 247, first, &group.base);
    zSurfaceEventCB(nullptr, &byId(2)->base, 247, second, &group.base);
    auto* a = static_cast<RwTexture*>(xSTFindAsset(401, nullptr));
    auto* b = static_cast<RwTexture*>(xSTFindAsset(402, nullptr));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    zEnvSetSurfaceTextures(world);
    EXPECT_EQ(RpMaterialGetTexture(RpWorldGetMaterial(world, 0)), nullptr) << "unmapped";
    EXPECT_EQ(RpMaterialGetTexture(RpWorldGetMaterial(world, 1)), a);
    EXPECT_EQ(RpMaterialGetTexture(RpWorldGetMaterial(world, 2)), nullptr) << "only the second entry animates";
    // The index is set by hand in place of an update, which picks the member without depending on
    // time or speed.
    byId(1)->props->texanim[0].group_idx = 1;
    zEnvSetSurfaceTextures(world);
    EXPECT_EQ(RpMaterialGetTexture(RpWorldGetMaterial(world, 1)), b);
    // Member 2 is the surface with id 1. The material must keep the texture it got last and not
    // lose it.
    byId(1)->props->texanim[0].group_idx = 2;
    zEnvSetSurfaceTextures(world);
    EXPECT_EQ(RpMaterialGetTexture(RpWorldGetMaterial(world, 1)), b) << "a member that is not a texture";
    // A null world has to be accepted as nothing to do.
    zEnvSetSurfaceTextures(nullptr);
    RpWorldDestroy(world);
}

TEST(SurfaceNames, ByType) {
    char buf[16];
    struct Row {
        int32_t type;
        const char* name;
    } rows[] = {{0, "DEFAULT"}, {3, "SHORTGRASS"}, {17, "SHALLOWWATER"}, {21, "DeepAcid"}, {22, "NONE"},
                {23, ""},       {-1, ""}};
    for (const Row& r : rows) {
        // Known text goes in first, so a name left over from the row before cannot pass for this
        // row's result.
        std::strcpy(buf, "x");
        zSurfaceGetName(r.type, buf);
        EXPECT_STREQ(buf, r.name) << r.type;
    }
}

}  // namespace
