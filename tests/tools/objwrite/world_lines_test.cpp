// The world lines of scene descriptions: move points, portals, markers,
// model information, animation lists and the motions of movers, written as
// on the disc and read back the way the game reads them.
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntMotion.h"
#include "engine/objects/xMovePoint.h"
#include "engine/objects/xObjAsset.h"
#include "tools/common/objasset_scene.h"
#include "tools/common/objasset_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// Each byte is widened to uint32_t before its shift, since a plain byte promotes to int and 0x80
// or more shifted by 24 would reach the sign bit. There is no bounds check, so at + 3 must lie
// inside the vector.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
float bef(const std::vector<uint8_t>& b, size_t at) { return std::bit_cast<float>(be32(b, at)); }

// A failed parse is reported but does not end the test, because gtest's ASSERT macros cannot be
// used in a function that returns a value. Callers therefore assert the number of assets before
// they index the result.
std::vector<objwrite::SceneAsset> parse(const std::string& text) {
    std::vector<objwrite::SceneAsset> assets;
    std::string error;
    EXPECT_TRUE(objwrite::ParseScene(text, &assets, &error)) << error;
    return assets;
}

// The asset prepared as the scene prepares it, in aligned memory.
struct Prepared {
    // The copy into this buffer is not bounded, so an asset given to Prepared must be at most 512
    // bytes; the largest here is a surface with one link, 332 bytes. The alignment lets the tests
    // view the bytes as engine structs.
    alignas(8) uint8_t mem[512];
    int32_t usable;
    // The constructor calls xObjAssetForgetAll even while earlier Prepared objects are still in
    // scope. A test with several of them finishes its checks on one before it makes the next, and
    // new checks should keep that order.
    Prepared(const char* type, const std::vector<uint8_t>& bytes) {
        xObjAssetForgetAll();
        std::memcpy(mem, bytes.data(), bytes.size());
        // The first character goes in the highest byte, so "MVPT" gives 0x4D565054. The casts
        // through uint8_t keep a signed char from spreading its sign over the other bytes.
        const uint32_t code = (uint32_t(uint8_t(type[0])) << 24) | (uint32_t(uint8_t(type[1])) << 16) |
                              (uint32_t(uint8_t(type[2])) << 8) | uint32_t(uint8_t(type[3]));
        // The true length goes along with the memory, which is what lets the tests below see an
        // asset that is too short come back with 0.
        usable = xObjAssetPrepare(code, mem, uint32_t(bytes.size()));
    }
    ~Prepared() { xObjAssetForgetAll(); }
};

TEST(WorldLines, MovePointsAsOnTheDiscAndAsRead) {
    // MP1 names MP2 before MP2 is described, which works because the id comes from the name alone.
    // The link line adds to the object above it, so three lines give two assets.
    auto assets = parse(
        "movepoint MP1 1 1,2,3 weight=7 on=0 curve=1 delay=0.5 zone=4 arena=8 MP2 0x99\n"
        "link 31 1 MP2\n"
        "movepoint MP2 1 0,0,0\n");
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].type, "MVPT");
    const auto& b = assets[0].bytes;
    // 40 fixed bytes, two ids of four bytes and one link of 32 make 80. The ids therefore lie at
    // 40 and 44, and the link starts at 48.
    ASSERT_EQ(b.size(), 40u + 8u + 32u);
    EXPECT_EQ(b[4], 13);
    EXPECT_EQ(b[5], 1);
    EXPECT_EQ(bef(b, 16), 3.0f);
    EXPECT_EQ(b[20], 0);
    EXPECT_EQ(b[21], 7);
    EXPECT_EQ(b[22], 0);
    EXPECT_EQ(b[23], 1);
    EXPECT_EQ(b[27], 2);
    EXPECT_EQ(bef(b, 28), 0.5f);
    EXPECT_EQ(bef(b, 32), 4.0f);
    EXPECT_EQ(bef(b, 36), 8.0f);
    EXPECT_EQ(be32(b, 40), objwrite::nameId("MP2"));
    EXPECT_EQ(be32(b, 44), 0x99u);
    EXPECT_EQ(be32(b, 48), (31u << 16) | 1u);  // the link after the ids

    Prepared p("MVPT", b);
    // This has to stop the test on failure, since the lines after it read the memory through
    // engine structs, which is only meaningful once the asset has been prepared.
    ASSERT_EQ(p.usable, 1);
    xMovePoint m{};
    xMovePointInit(&m, reinterpret_cast<xMovePointAsset*>(p.mem));
    EXPECT_EQ(m.pos->y, 2.0f);
    EXPECT_EQ(m.on, 0);
    EXPECT_EQ(m.delay, 0.5f);
    EXPECT_EQ(m.asset->wt, 7);
    EXPECT_EQ(xMovePointAssetIds(m.asset)[1], 0x99u);
}

TEST(WorldLines, PortalsMarkersListsAndModelInformation) {
    // The two param lines extend the minf above them and make no asset of their own, so six lines
    // give four assets.
    auto assets = parse(
        "portal P1 1 ARRIVE HB01 camera=CAM1 angle=90\n"
        "marker ARRIVE 1,2.5,-3\n"
        "alst AL1 IDLE 0 0 WAVE\n"
        "minf MI1 atbl=TABLE BODY HAT:0x2020:0:3\n"
        "param Speed 2.5\n"
        "param Colour 1, 0.5, 0.25\n");
    ASSERT_EQ(assets.size(), 4u);
    const auto& port = assets[0].bytes;
    EXPECT_EQ(assets[0].type, "PORT");
    ASSERT_EQ(port.size(), 24u);
    EXPECT_EQ(port[4], 16);
    EXPECT_EQ(be32(port, 8), objwrite::nameId("CAM1"));
    EXPECT_EQ(be32(port, 12), objwrite::nameId("ARRIVE"));
    EXPECT_EQ(bef(port, 16), 90.0f);
    EXPECT_EQ(std::string(port.begin() + 20, port.end()), "HB01");

    const auto& mark = assets[1].bytes;
    EXPECT_EQ(assets[1].type, "MRKR");
    ASSERT_EQ(mark.size(), 12u);
    EXPECT_EQ(bef(mark, 4), 2.5f);

    const auto& list = assets[2].bytes;
    EXPECT_EQ(assets[2].type, "ALST");
    // The list has a fixed size of ten ids of four bytes. IDLE, 0, 0 and WAVE fill the first four,
    // and the places left over up to offset 36 are written as zero.
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(be32(list, 0), objwrite::nameId("IDLE"));
    EXPECT_EQ(be32(list, 4), 0u);
    EXPECT_EQ(be32(list, 12), objwrite::nameId("WAVE"));
    EXPECT_EQ(be32(list, 36), 0u);

    const auto& mi = assets[3].bytes;
    EXPECT_EQ(assets[3].type, "MINF");
    // The tag is stored with its letters reversed, while the count and the ids after it are
    // big-endian like the other words.
    EXPECT_EQ(std::string(mi.begin(), mi.begin() + 4), "FNIM");
    EXPECT_EQ(be32(mi, 4), 2u);
    EXPECT_EQ(be32(mi, 8), objwrite::nameId("TABLE"));
    EXPECT_EQ(be32(mi, 20), objwrite::nameId("BODY"));
    // Model rows start at 20 and take 56 bytes each, so BODY lies at 20 and HAT at 76. HAT's
    // 0x2020 fills two bytes and its 0 and 3 one byte each.
    const size_t hat = 20 + 56;
    EXPECT_EQ(be32(mi, hat), objwrite::nameId("HAT"));
    EXPECT_EQ(mi[hat + 4], 0x20);
    EXPECT_EQ(mi[hat + 5], 0x20);
    EXPECT_EQ(mi[hat + 6], 0);
    EXPECT_EQ(mi[hat + 7], 3);
    // The text and its NUL from byte 5: "2.5" takes a word more than the
    // eight bytes, the twelve characters of the second three.
    const size_t params = 20 + 2 * 56;
    ASSERT_EQ(mi.size(), params + 12 + 20);
    EXPECT_EQ(be32(mi, params), objwrite::nameId("Speed"));
    // Byte 4 counts the words past the first eight bytes. "2.5" with its NUL ends at byte 9,
    // rounded up to 12, so (12 - 8) / 4 = 1; the second text ends at 5 + 13 = 18, rounded up to
    // 20, which gives 3.
    EXPECT_EQ(mi[params + 4], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&mi[params + 5])), "2.5");
    EXPECT_EQ(mi[params + 12 + 4], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&mi[params + 12 + 5])), "1, 0.5, 0.25");
}

// A motion takes 48 bytes at an offset fixed by the owner's type: 144 for PLAT, 84 for PEND and
// 108 for BUTN. Each motion or link line belongs to the entity last described before it.
TEST(WorldLines, MotionsLieAtTheirOwnersPlace) {
    auto assets = parse(
        "entity PL1 PLAT 6 1 subtype=4 u8:4 u8:0 u16:4\n"
        "motion mech kind=slide_then_rot mechflags=3 slide_axis=y rot_axis=z slide=4,2,0.5,0.5 rot=90,1,0,0 "
        "delays=1,2 flags=4\n"
        "link 10 1 PL1\n"
        "entity PE1 PEND 18 1\n"
        "motion pen length=3 range=0.5 period=2 phase=0.25\n"
        "entity BU1 BUTN 24 1 u32:7\n"
        "motion er ret=0,0,0 ext=0,-1,0 times=0.5,0,0.5,0\n"
        "entity MV1 PLAT 6 1\n"
        "motion mp start=MP1 speed=3 mpflags=1 flags=1\n");
    ASSERT_EQ(assets.size(), 4u);
    // The motion ends the entity, 144 + 48 = 192, and the link's 32 bytes come after it. In the
    // same way 84 + 48 = 132 and 108 + 48 = 156 for the two below, which have no links.
    EXPECT_EQ(assets[0].bytes.size(), 192u + 32u);
    EXPECT_EQ(assets[1].bytes.size(), 132u);
    EXPECT_EQ(assets[2].bytes.size(), 156u);
    EXPECT_EQ(be32(assets[0].bytes, 192 + 4), objwrite::nameId("PL1"));  // the link after the motion

    Prepared plat("PLAT", assets[0].bytes);
    ASSERT_EQ(plat.usable, 1);
    const auto* ma = reinterpret_cast<const xEntMotionAsset*>(plat.mem + 144);
    EXPECT_EQ(ma->type, k_XENTMOTIONTYPE_MECH);
    EXPECT_EQ(ma->flags, k_XENTMOTION_STOPPED);
    EXPECT_EQ(ma->mech.type, k_XENTMOTIONMECH_SLIDE_THEN_ROT);
    EXPECT_EQ(ma->mech.flags, 3);
    // Axes are written as letters and stored as numbers, y as 1 and z as 2.
    EXPECT_EQ(ma->mech.sld_axis, 1);
    EXPECT_EQ(ma->mech.rot_axis, 2);
    EXPECT_EQ(ma->mech.sld_dist, 4.0f);
    EXPECT_EQ(ma->mech.rot_dist, 90.0f);
    EXPECT_EQ(ma->mech.post_ret_delay, 2.0f);
    EXPECT_EQ(reinterpret_cast<const xBaseAsset*>(plat.mem)->linkCount, 1);

    Prepared pend("PEND", assets[1].bytes);
    ASSERT_EQ(pend.usable, 1);
    ma = reinterpret_cast<const xEntMotionAsset*>(pend.mem + 84);
    EXPECT_EQ(ma->type, k_XENTMOTIONTYPE_PEN);
    EXPECT_EQ(ma->pen.len, 3.0f);
    EXPECT_EQ(ma->pen.phase, 0.25f);

    Prepared butn("BUTN", assets[2].bytes);
    ASSERT_EQ(butn.usable, 1);
    // The button's own field sits at 84 and its motion only at 108, so the writer has to fill the
    // bytes between them; a motion put straight after the field would be read from the wrong
    // place.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(butn.mem + 84), 7u);
    ma = reinterpret_cast<const xEntMotionAsset*>(butn.mem + 108);
    EXPECT_EQ(ma->type, k_XENTMOTIONTYPE_ER);
    EXPECT_EQ(ma->er.ext_dpos.y, -1.0f);
    EXPECT_EQ(ma->er.ret_tm, 0.5f);

    Prepared mv("PLAT", assets[3].bytes);
    ASSERT_EQ(mv.usable, 1);
    ma = reinterpret_cast<const xEntMotionAsset*>(mv.mem + 144);
    EXPECT_EQ(ma->mp.mp_id, objwrite::nameId("MP1"));
    EXPECT_EQ(ma->mp.speed, 3.0f);
    EXPECT_EQ(ma->mp.flags, 1u);
    EXPECT_EQ(ma->flags, k_XENTMOTION_ORIENT);
}

// With no motion line the bytes stop after the entity's own fields, before the end of the 48 bytes
// where the motion would be. Preparing must return 0, or the game would read a motion past the end
// of the asset.
TEST(WorldLines, AMoverTooShortForItsMotionIsRefused) {
    for (const char* type : {"PLAT", "PEND", "BUTN"}) {
        auto assets = parse(std::string("entity M ") + type + " 6 1\n");
        Prepared p(type, assets[0].bytes);
        EXPECT_EQ(p.usable, 0) << type;
    }
}

// A surface is written whole (300 bytes, then its links) and read back with
// its floats in host order; a mapper's rows follow its count.
TEST(WorldLines, SurfacesAndMappers) {
    auto assets = parse(
        "surface S 1 damage=4 sticky=2 damageflags=1 slide=12,4 physics=0x11 friction=0.5 oob=2.5\n"
        "link 38 39 S\n"
        "surface T 1 on=0\n"
        "mapper M S:2 T:0x10003\n");
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[0].type, "SURF");
    const auto& b = assets[0].bytes;
    ASSERT_EQ(b.size(), 300u + 32u);
    EXPECT_EQ(b[4], 26);
    EXPECT_EQ(b[5], 1);
    Prepared p("SURF", b);
    ASSERT_EQ(p.usable, 1);
    const uint8_t* a = p.mem;
    EXPECT_EQ(a[0x08], 4);
    EXPECT_EQ(a[0x09], 2);
    EXPECT_EQ(a[0x0A], 1);
    EXPECT_EQ(a[0x0D], 12);
    EXPECT_EQ(a[0x0E], 4);
    EXPECT_EQ(a[0x0F], 0x11);
    float f;
    std::memcpy(&f, a + 0x10, 4);
    EXPECT_EQ(f, 0.5f);
    // The description of S has no on= word, so this 1 is the default; T below says on=0 and gets
    // 0.
    EXPECT_EQ(a[0x114], 1);
    std::memcpy(&f, a + 0x118, 4);
    EXPECT_EQ(f, 2.5f);
    uint32_t w;
    // Preparing has already put the link's words in host order, so the id is copied out as it is;
    // be32 would turn its bytes round.
    std::memcpy(&w, a + 300 + 4, 4);
    EXPECT_EQ(w, objwrite::nameId("S"));
    EXPECT_EQ(assets[1].bytes[0x114], 0);
    // One byte less than the 300 of a whole surface is enough for a refusal.
    Prepared shortOne("SURF", std::vector<uint8_t>(b.begin(), b.begin() + 299));
    EXPECT_EQ(shortOne.usable, 0);

    EXPECT_EQ(assets[2].type, "MAPR");
    const auto& m = assets[2].bytes;
    // Eight bytes come before the rows, the count in the second word, and each row is a surface id
    // and a material of four bytes each. The 0x10003 below needs more than 16 bits, so it shows
    // that the material keeps its whole word.
    ASSERT_EQ(m.size(), 8u + 16u);
    EXPECT_EQ(be32(m, 4), 2u);
    EXPECT_EQ(be32(m, 8), objwrite::nameId("S"));
    EXPECT_EQ(be32(m, 12), 2u);
    EXPECT_EQ(be32(m, 16), objwrite::nameId("T"));
    EXPECT_EQ(be32(m, 20), 0x10003u);
}

TEST(WorldLines, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        // The whole message is compared, with its line number counted from 1. A null here asks
        // only that the text be refused, whatever the message says.
        const char* error;
    } cases[] = {
        {"motion er\n", "line 1: motion before any object"},
        {"counter C 1 0\nmotion er\n", "line 2: motion before any object"},
        {"entity P PLAT 6 1\nmotion spin\n", "line 2: motion needs KIND: er, orbit, spline, mp, mech or pen"},
        {"entity P PLAT 6 1\nmotion er speed=2\n", "line 2: bad field 'speed=2'"},
        {"entity P PLAT 6 1\nmotion mech kind=twirl\n", "line 2: bad field 'kind=twirl'"},
        {"entity P PLAT 6 1\nmotion er\nmotion er\n", "line 3: 'P' has a motion already"},
        {"entity P PEND 18 1 u32:1\nmotion pen\n", "line 2: the fields of 'P' run past its motion at 84"},
        {"param A 1\n", "line 1: param before any minf"},
        {"minf M BODY\nparam A\n", "line 2: param needs NAME VALUE"},
        {"minf M BODY:1:2:3:4\n", "line 1: bad field 'BODY:1:2:3:4'"},
        {"minf M BODY:0x10000\n", "line 1: bad field 'BODY:0x10000'"},
        {"alst A 1 2 3 4 5 6 7 8 9 10 11\n", "line 1: an animation list has at most ten animations"},
        {"marker K 1,2\n", "line 1: marker needs NAME X,Y,Z"},
        {"movepoint M 1\n", "line 1: movepoint needs NAME FLAGS ..."},
        {"movepoint M 1 1,2\n", "line 1: movepoint needs NAME FLAGS X,Y,Z"},
        {"movepoint M 1 0,0,0 weight=70000\n", "line 1: bad field 'weight=70000'"},
        {"portal P 1 MARK HB0\n", "line 1: portal needs NAME FLAGS MARKER SCENE (four characters)"},
        {"portal P 1 MARK HB01 angle=x\n", "line 1: bad field 'angle=x'"},
        {"minf ../M BODY\n", nullptr},
        {"surface S\n", "line 1: surface needs NAME FLAGS"},
        {"surface S 1 slide=30\n", "line 1: bad field 'slide=30'"},
        {"surface S 1 slide=91,10\n", "line 1: bad field 'slide=91,10'"},
        {"surface S 1 on=2\n", "line 1: bad field 'on=2'"},
        {"surface S 1 friction\n", "line 1: bad field 'friction'"},
        {"mapper M S:x\n", "line 1: a mapper row is SURFACE:MATERIAL, not 'S:x'"},
        {"mapper M :2\n", "line 1: a mapper row is SURFACE:MATERIAL, not ':2'"},
    };
    for (const Case& c : cases) {
        // The list and the message are new for each case, so nothing left by one text can affect
        // the next.
        std::vector<objwrite::SceneAsset> assets;
        std::string error;
        EXPECT_FALSE(objwrite::ParseScene(c.text, &assets, &error)) << c.text;
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.text;
        }
    }
}

}  // namespace
