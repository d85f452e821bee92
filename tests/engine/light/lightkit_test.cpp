/*
 * Checks how a light kit asset is turned into renderer lights in place and how kits are switched
 * in a world. Preparing puts the words in host order, limits the light count to what the asset
 * holds and creates a light for each record. Enabling then replaces the lights of the kit before
 * it, which is remembered in a global together with a prelight switch. Destroying a kit has to
 * undo both if it is the current one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/light/xLightKit.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"
#include "tools/common/render_writer.h"

namespace {

using renderwrite::KitLight;

// Keeps the asset bytes and treats them as the kit itself, so they must not be resized or freed
// while the kit is in use. The destructor releases the lights before the bytes go.
struct Kit {
    std::vector<uint8_t> bytes;
    explicit Kit(const std::vector<KitLight>& lights, uint32_t group = 0)
        : bytes(renderwrite::lightKitAsset(0x4C4B4954, group, lights)) {}
    ~Kit() { xLightKit_Destroy(kit()); }
    xLightKit* kit() { return reinterpret_cast<xLightKit*>(bytes.data()); }
    void prepare() { xLightKit_Prepare(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    RpLight* light(int i) { return xLightKit_PlatLight(&xLightKit_Lights(kit())[i]); }
};

KitLight light(uint32_t type, float r, float g, float b) {
    KitLight l;
    l.type = type;
    l.color[0] = r, l.color[1] = g, l.color[2] = b;
    return l;
}

// The colour is divided by its largest component when that is above 1, which keeps the
// proportions: (2, 1, 0.5) / 2 = (1, 0.5, 0.25). Smaller colours are left as they are.
TEST(LightKit, ColoursAboveOneAreScaledDown) {
    struct Case {
        float in[3], out[3];
    } cases[] = {
        {{2, 1, 0.5f}, {1, 0.5f, 0.25f}},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
        {{0, 0, 4}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        Kit k({light(1, c.in[0], c.in[1], c.in[2])});
        k.prepare();
        ASSERT_NE(k.light(0), nullptr);
        const RwRGBAReal* got = RpLightGetColor(k.light(0));
        EXPECT_FLOAT_EQ(got->red, c.out[0]);
        EXPECT_FLOAT_EQ(got->green, c.out[1]);
        EXPECT_FLOAT_EQ(got->blue, c.out[2]);
        EXPECT_FLOAT_EQ(got->alpha, 1.0f);
    }
}

TEST(LightKit, RecordsBecomeLightsOfTheirType) {
    KitLight sun = light(2, 1, 1, 1), lamp = light(3, 1, 0, 0), spot = light(4, 0, 1, 0);
    sun.at[0] = 0, sun.at[1] = -1, sun.at[2] = 0;
    lamp.pos[0] = 1, lamp.pos[1] = 2, lamp.pos[2] = 3;
    lamp.radius = 7;
    spot.radius = 5, spot.angle = 0.4f;
    Kit k({light(1, 0.2f, 0.2f, 0.2f), sun, lamp, spot});
    k.prepare();
    EXPECT_EQ(k.kit()->lightCount, 4u);
    EXPECT_EQ(RpLightGetType(k.light(0)), rpLIGHTAMBIENT);
    // An ambient light has neither place nor direction, so it gets no frame and one must not be
    // assumed.
    EXPECT_EQ(RpLightGetFrame(k.light(0)), nullptr);
    EXPECT_EQ(RpLightGetType(k.light(1)), rpLIGHTDIRECTIONAL);
    const RwMatrix* m = RwFrameGetLTM(RpLightGetFrame(k.light(1)));
    EXPECT_NEAR(m->at.y, -1.0f, 1e-6);  // the record's negated at row, put right
    EXPECT_EQ(RpLightGetType(k.light(2)), rpLIGHTPOINT);
    EXPECT_FLOAT_EQ(RpLightGetRadius(k.light(2)), 7.0f);
    EXPECT_FLOAT_EQ(RwFrameGetLTM(RpLightGetFrame(k.light(2)))->pos.y, 2.0f);
    EXPECT_EQ(RpLightGetType(k.light(3)), rpLIGHTSPOTSOFT);
    EXPECT_FLOAT_EQ(RpLightGetConeAngle(k.light(3)), 0.4f);
}

TEST(LightKit, PreparedOnce) {
    Kit k({light(1, 1, 1, 1), light(2, 1, 1, 1)});
    k.prepare();
    RpLight* first = k.light(0);
    RpLight* second = k.light(1);
    k.prepare();
    // The same light pointers show that the second call created nothing, which would have left the
    // first lights without an owner.
    EXPECT_EQ(k.light(0), first);
    EXPECT_EQ(k.light(1), second);
    EXPECT_EQ(k.kit()->lightCount, 2u);  // the header is not swapped back
}

TEST(LightKit, RecordsPastTheAssetAreLeftAlone) {
    Kit k({light(1, 1, 1, 1), light(1, 1, 1, 1), light(1, 1, 1, 1)});
    // The header takes 16 bytes and a record 96. The size given covers two records and 40 bytes of
    // the third, so the count drops from 3 to 2.
    xLightKit_Prepare(k.bytes.data(), 16 + 96 * 2 + 40);
    EXPECT_EQ(k.kit()->lightCount, 2u);
    EXPECT_NE(k.light(1), nullptr);
    std::vector<uint8_t> tiny(12, 0);
    // 12 bytes are less than a header, so nothing may be read as a kit or written.
    xLightKit_Prepare(tiny.data(), 12);
    EXPECT_EQ(tiny, std::vector<uint8_t>(12, 0));
}

// A file whose offset word already reads as prepared still keeps to its
// size.
TEST(LightKit, StoredOffsetKeepsToTheAsset) {
    Kit k({light(1, 1, 1, 1), light(2, 1, 1, 1)});
    std::vector<uint8_t>& b = k.bytes;
    b[12] = 16, b[13] = b[14] = b[15] = 0;  // reads as 16 on this host
    // These bytes are 64 in one byte order and 0x40000000 in the other. Both exceed the two
    // records present, so the limit has to apply even when the offset says the kit is already
    // prepared.
    b[8] = b[9] = b[10] = 0, b[11] = 0x40;  // a count far past the asset
    k.prepare();
    EXPECT_EQ(k.kit()->lightCount, 2u);
}

// A handle stored in a record reaches no other kit's light: the record gets
// its own, and destroying its kit leaves the other's alone.
TEST(LightKit, StoredHandlesAreNotTrusted) {
    Kit other({light(1, 1, 1, 1)});
    other.prepare();
    RpLight* theirs = other.light(0);
    Kit k({light(3, 1, 1, 1)});
    // Offset 95 is the last byte of the first record, the low byte of its handle word.
    k.bytes[16 + 95] = 1;  // big-endian handle 1, the other kit's
    k.prepare();
    ASSERT_NE(k.light(0), nullptr);
    EXPECT_NE(k.light(0), theirs);
    EXPECT_EQ(RpLightGetType(k.light(0)), rpLIGHTPOINT);
    // The destructor of k calls this again at the end of the test, so a second call on the same
    // kit has to do no harm.
    xLightKit_Destroy(k.kit());
    EXPECT_EQ(other.light(0), theirs);
    EXPECT_EQ(RpLightGetType(theirs), rpLIGHTAMBIENT);
}

TEST(LightKit, EnableSwapsKitsInTheWorld) {
    RpWorld* world = RpWorldCreate(nullptr);
    Kit a({light(1, 1, 1, 1), light(2, 1, 1, 1)}), b({light(3, 1, 1, 1)});
    a.prepare();
    b.prepare();
    xLightKit_Enable(a.kit(), world);
    EXPECT_EQ(world->lights.size(), 2u);
    EXPECT_EQ(iModelHack_DisablePrelight, 1);
    xLightKit_Enable(a.kit(), world);  // again: nothing changes
    EXPECT_EQ(world->lights.size(), 2u);
    xLightKit_Enable(b.kit(), world);
    // The two lights of the first kit left the world before the one of the second came in.
    ASSERT_EQ(world->lights.size(), 1u);
    EXPECT_EQ(world->lights[0], b.light(0));
    EXPECT_EQ(xLightKit_GetCurrent(world), b.kit());
    // Enabling no kit takes the last lights out, so the world can be destroyed before the kits,
    // which live until the end of the test.
    xLightKit_Enable(nullptr, world);
    EXPECT_TRUE(world->lights.empty());
    EXPECT_EQ(iModelHack_DisablePrelight, 0);
    EXPECT_EQ(gLastLightKit, nullptr);
    RpWorldDestroy(world);
}

TEST(LightKit, DestroyingTheCurrentKitLeavesNoKit) {
    RpWorld* world = RpWorldCreate(nullptr);
    {
        Kit a({light(1, 1, 1, 1)});
        a.prepare();
        // Leaving the block destroys the kit while it is current. The world would be left with
        // pointers to freed lights if they were not taken out first.
        xLightKit_Enable(a.kit(), world);
    }
    EXPECT_TRUE(world->lights.empty());
    EXPECT_EQ(gLastLightKit, nullptr);
    EXPECT_EQ(iModelHack_DisablePrelight, 0);
    xLightKit_Destroy(nullptr);
    RpWorldDestroy(world);
}

}  // namespace
