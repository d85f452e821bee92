// Sound objects written from a scene description and read back by the engine.
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/sfx/xSFX.h"
#include "tools/common/objasset_scene.h"
#include "tools/common/objasset_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ObjWriteSfx, ASoundObjectLineAsTheEngineReadsIt) {
    std::vector<objwrite::SceneAsset> assets;
    std::string error;
    ASSERT_TRUE(objwrite::ParseScene("sfx RIVER 1 river_loop sfxflags=0x20E freq=2 freqm=0.5 attach=0x99 "
                                     "priority=9 volume=60 pos=1,-2.5,3 inner=4 outer=30\n"
                                     "link 191 24 RIVER\n"
                                     "sfx BEEP 1 0x1234\n",
                                     &assets, &error))
        << error;
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].type, "SFX");
    ASSERT_EQ(assets[0].bytes.size(), 48u + 32u);
    EXPECT_EQ(objwrite::ManifestLines(assets, "DEFAULT").substr(0, 36), "asset RIVER SFX RIVER.obj DEFAULT 16");

    std::vector<uint32_t> words(assets[0].bytes.size() / 4);
    std::memcpy(words.data(), assets[0].bytes.data(), assets[0].bytes.size());
    xObjAssetForgetAll();
    ASSERT_EQ(xObjAssetPrepare(0x53465820, words.data(), uint32_t(assets[0].bytes.size())), 1);
    xSFX sfx{};
    xSFXInit(static_cast<void*>(&sfx), words.data());
    const xSFXAsset* a = sfx.asset;
    EXPECT_EQ(sfx.base.id, objwrite::nameId("RIVER"));
    EXPECT_EQ(sfx.base.baseType, 19);
    EXPECT_EQ(a->sfxFlags, 0x20E | XSFX_SENDS_DONE);
    EXPECT_EQ(a->freq, 2);
    EXPECT_FLOAT_EQ(a->freqm, 0.5f);
    EXPECT_EQ(a->soundID, objwrite::nameId("river_loop"));
    EXPECT_EQ(a->attachID, 0x99u);
    EXPECT_EQ(a->priority, 9);
    EXPECT_EQ(a->volume, 60);
    EXPECT_FLOAT_EQ(a->pos.y, -2.5f);
    EXPECT_FLOAT_EQ(a->innerRadius, 4.0f);
    EXPECT_FLOAT_EQ(a->outerRadius, 30.0f);
    ASSERT_EQ(sfx.base.linkCount, 1);
    EXPECT_EQ(sfx.base.links[0].sourceEvent, eEventDone);
    EXPECT_EQ(sfx.base.links[0].targetId, objwrite::nameId("RIVER"));

    const auto& beep = assets[1].bytes;  // the defaults: full volume, pitch factor 1
    EXPECT_EQ(beep[26], 100);
    EXPECT_EQ(beep[12], 0x3F);
}

TEST(ObjWriteSfx, BadSoundObjectLines) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"sfx S 1\n", "line 1: sfx needs NAME FLAGS SOUND"},
        {"sfx S 1 X volume=300\n", "line 1: bad field 'volume=300'"},
        {"sfx S 1 X pos=1,2\n", "line 1: bad field 'pos=1,2'"},
        {"sfx S 1 X pos=1,2,3,4\n", "line 1: bad field 'pos=1,2,3,4'"},
        {"sfx S 1 X u8:3\n", "line 1: a sound object takes KEY=VALUE fields, not 'u8:3'"},
        {"sfx S 1 X loud=1\n", "line 1: bad field 'loud=1'"},
    };
    for (const Case& c : cases) {
        std::vector<objwrite::SceneAsset> assets;
        std::string error;
        EXPECT_FALSE(objwrite::ParseScene(c.text, &assets, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
