#include "tools/common/objasset_scene.h"
#include "tools/common/objasset_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "engine/entity/xEnt.h"
#include "engine/objects/xObjAsset.h"

namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
float bef(const std::vector<uint8_t>& b, size_t at) { return std::bit_cast<float>(be32(b, at)); }

// The entity header as stored, and as the game reads it once prepared.
TEST(EntityAssets, HeaderAsOnTheDiscAndAsRead) {
    std::vector<objwrite::SceneAsset> assets;
    std::string error;
    ASSERT_TRUE(objwrite::ParseScene(
        "entity P1 PLAT 6 1 entflags=3 subtype=12 pflags=0x21 moreFlags=0x80 surface=S1 ang=0.5,1,1.5 "
        "pos=1,2,3 scale=2,2,2 color=0.5,0.25,1 seeThru=0.75 model=M1 animList=A1 u32:77\n"
        "link 0 216 P2 1\n"
        "entity P2 SIMP 11 1\n",
        &assets, &error))
        << error;
    ASSERT_EQ(assets.size(), 2u);
    std::vector<uint8_t> b = assets[0].bytes;
    ASSERT_EQ(b.size(), 84u + 4u + 32u);
    EXPECT_EQ(b[5], 1);  // the link
    EXPECT_EQ(b[8], 3);
    EXPECT_EQ(b[9], 12);
    EXPECT_EQ(b[10], 0x21);
    EXPECT_EQ(b[11], 0x80);
    EXPECT_EQ(be32(b, 12), 0u);
    EXPECT_EQ(be32(b, 16), objwrite::nameId("S1"));
    EXPECT_EQ(bef(b, 20), 0.5f);
    EXPECT_EQ(bef(b, 40), 3.0f);
    EXPECT_EQ(bef(b, 44), 2.0f);
    EXPECT_EQ(bef(b, 60), 0.25f);
    EXPECT_EQ(bef(b, 68), 0.75f);
    EXPECT_EQ(be32(b, 76), objwrite::nameId("M1"));
    EXPECT_EQ(be32(b, 80), objwrite::nameId("A1"));
    EXPECT_EQ(be32(b, 84), 77u);  // the type's own part follows the header

    // Defaults: visible, unit scale and colours, opaque.
    const std::vector<uint8_t>& d = assets[1].bytes;
    ASSERT_EQ(d.size(), 84u);
    EXPECT_EQ(d[8], 1);
    EXPECT_EQ(bef(d, 44), 1.0f);
    EXPECT_EQ(bef(d, 64), 1.0f);
    EXPECT_EQ(bef(d, 68), 1.0f);

    alignas(4) uint8_t mem[120];
    std::memcpy(mem, b.data(), b.size());
    ASSERT_TRUE(xObjAssetPrepare(0x53494D50 /*SIMP*/, mem, uint32_t(b.size())));
    const xEntAsset* a = reinterpret_cast<const xEntAsset*>(mem);
    EXPECT_EQ(a->base.id, objwrite::nameId("P1"));
    EXPECT_EQ(a->subtype, 12);
    EXPECT_EQ(a->surfaceID, objwrite::nameId("S1"));
    EXPECT_EQ(a->ang.z, 1.5f);
    EXPECT_EQ(a->pos.y, 2.0f);
    EXPECT_EQ(a->blueMult, 1.0f);
    EXPECT_EQ(a->modelInfoID, objwrite::nameId("M1"));
    EXPECT_EQ(a->animListID, objwrite::nameId("A1"));
    // Asking again changes nothing.
    ASSERT_TRUE(xObjAssetPrepare(0x53494D50, mem, uint32_t(b.size())));
    EXPECT_EQ(a->pos.y, 2.0f);
    xObjAssetForgetAll();
}

TEST(EntityAssets, ShortEntityAssetIsRefused) {
    std::vector<objwrite::SceneAsset> assets;
    std::string error;
    ASSERT_TRUE(objwrite::ParseScene("entity T1 TRIG 1 1 size=83\n", &assets, &error)) << error;
    alignas(4) uint8_t mem[84];
    std::memcpy(mem, assets[0].bytes.data(), 83);
    EXPECT_EQ(xObjAssetPrepare(0x54524947 /*TRIG*/, mem, 83), 0);
    xObjAssetForgetAll();
}

TEST(EntityAssets, CollisionTables) {
    std::vector<objwrite::SceneAsset> assets;
    std::string error;
    ASSERT_TRUE(objwrite::ParseScene("coll C1 BASE COLLM 0 BASE2 0 CAMM\n"
                                     "coll C2 count=9 A B 0\n"
                                     "coll C3\n",
                                     &assets, &error))
        << error;
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[0].type, "COLL");
    const std::vector<uint8_t>& c = assets[0].bytes;
    ASSERT_EQ(c.size(), 4u + 24u);
    EXPECT_EQ(be32(c, 0), 2u);
    EXPECT_EQ(be32(c, 4), objwrite::nameId("BASE"));
    EXPECT_EQ(be32(c, 8), objwrite::nameId("COLLM"));
    EXPECT_EQ(be32(c, 12), 0u);
    EXPECT_EQ(be32(c, 20), 0u);
    EXPECT_EQ(be32(c, 24), objwrite::nameId("CAMM"));
    EXPECT_EQ(be32(assets[1].bytes, 0), 9u);  // a count that overstates the entries
    EXPECT_EQ(assets[1].bytes.size(), 16u);
    EXPECT_EQ(assets[2].bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// The pickup table's rows, and a pickup whose own part is padded to its
// links' place; a pickup shorter than that is refused.
TEST(EntityAssets, PickupTableAndPickups) {
    std::vector<objwrite::SceneAsset> assets;
    std::string error;
    ASSERT_TRUE(objwrite::ParseScene("pickups TABLE PurpleShiny:M1 Underwear:M2:A2\n"
                                     "entity P PKUP 4 1 id:Underwear\n"
                                     "link 35 11 C\n"
                                     "entity SHORT PKUP 4 1 size=91\n",
                                     &assets, &error))
        << error;
    ASSERT_EQ(assets.size(), 3u);
    const std::vector<uint8_t>& t = assets[0].bytes;
    EXPECT_EQ(assets[0].type, "PICK");
    ASSERT_EQ(t.size(), 8u + 2u * 20u);
    EXPECT_EQ(be32(t, 4), 2u);
    EXPECT_EQ(be32(t, 8), objwrite::nameId("PurpleShiny"));
    EXPECT_EQ(be32(t, 20), objwrite::nameId("M1"));
    EXPECT_EQ(be32(t, 24), 0u);
    EXPECT_EQ(be32(t, 28), objwrite::nameId("Underwear"));
    EXPECT_EQ(be32(t, 44), objwrite::nameId("A2"));

    std::vector<uint8_t> b = assets[1].bytes;
    ASSERT_EQ(b.size(), 92u + 32u);
    alignas(4) uint8_t mem[124];
    b[89] = 0x3;  // the flags, big-endian
    std::memcpy(mem, b.data(), b.size());
    ASSERT_NE(xObjAssetPrepare(0x504B5550 /*PKUP*/, mem, 124), 0);
    uint32_t row = 0;
    uint16_t flags = 0;
    std::memcpy(&row, mem + 84, 4);
    std::memcpy(&flags, mem + 88, 2);
    EXPECT_EQ(row, objwrite::nameId("Underwear"));
    EXPECT_EQ(flags, 3);
    uint16_t source = 0;
    std::memcpy(&source, mem + 92, 2);
    EXPECT_EQ(source, 35);  // the links are swapped too

    alignas(4) uint8_t shorter[92];
    std::memcpy(shorter, assets[2].bytes.data(), 91);
    EXPECT_EQ(xObjAssetPrepare(0x504B5550, shorter, 91), 0);
    xObjAssetForgetAll();
}

TEST(EntityAssets, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"entity E SIMP 11 1 pos=1,2\n", "line 1: bad entity field 'pos=1,2'"},
        {"entity E SIMP 11 1 subtype=300\n", "line 1: bad entity field 'subtype=300'"},
        {"entity E SIMP 11\n", "line 1: entity needs NAME TYPE BASETYPE FLAGS"},
        {"coll C A B\n", "line 1: coll entries come as BASE COLL CAM"},
        {"coll C A B 0\nlink 1 2 X\n", "line 2: a collision table has no links"},
        {"pickups T PurpleShiny\n", "line 1: a pickup row is KIND:MODEL[:ANIM], not 'PurpleShiny'"},
        {"pickups T PurpleShiny:M:\n", "line 1: a pickup row is KIND:MODEL[:ANIM], not 'PurpleShiny:M:'"},
        {"pickups\n", "line 1: pickups needs NAME [KIND:MODEL[:ANIM]...]"},
    };
    for (const Case& c : cases) {
        std::vector<objwrite::SceneAsset> assets;
        std::string error;
        EXPECT_FALSE(objwrite::ParseScene(c.text, &assets, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
