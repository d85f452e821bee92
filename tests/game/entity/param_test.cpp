// Model parameter lists read from model information written by the tools.
#include "tests/game/entity/entity_scene.h"

namespace {

using enttest::Data;
using enttest::id;

// Loads one model information asset with five parameters and one without, and fetches the first
// one's list for each test.
class ModelParams : public enttest::EntityScene {
protected:
    void SetUp() override {
        // The base goes first, because Load needs its disc, heap mark and scene.
        EntityScene::SetUp();
        Load({}, {Data(id("box"), "MODL", enttest::Box()),
                  Data(id("npc"), "MINF",
                       enttest::ModelInfo({{id("box"), 0, 0, 0}}, 0,
                                          {{"Speed", "2.5"},
                                           {"Count", "7"},
                                           {"Name", "robot"},
                                           {"Range", "1, 2, 3, 4"},
                                           {"Offset", "0.5 1.5"}})),
                  Data(id("bare"), "MINF", enttest::ModelInfo({{id("box"), 0, 0, 0}}))});
        list = zEntGetModelParams(id("npc"), &size);
    }
    xModelAssetParam* list = nullptr;
    uint32_t size = 0;
};

TEST_F(ModelParams, ValuesByNameWithDefaults) {
    ASSERT_NE(list, nullptr);
    // The sizes fit a head of five bytes plus the text and its NUL, rounded up to a multiple of
    // four: "2.5" needs 9 and takes 12, "7" needs 7 and takes 8, "robot" needs 11 and takes 12.
    EXPECT_EQ(size, 12u + 8u + 12u + 16u + 16u);
    EXPECT_STREQ(zParamGetString(list, size, "Name", "x"), "robot");
    EXPECT_STREQ(zParamGetString(list, size, "NAME", "x"), "robot");  // names hash without case
    EXPECT_STREQ(zParamGetString(list, size, "Missing", "x"), "x");
    EXPECT_EQ(zParamGetInt(list, size, "Count", 1), 7);
    EXPECT_EQ(zParamGetInt(list, size, "Missing", -3), -3);
    EXPECT_FLOAT_EQ(zParamGetFloat(list, size, "Speed", 1), 2.5f);
    EXPECT_FLOAT_EQ(zParamGetFloat(list, size, "Missing", 1.25f), 1.25f);

    const float def[5] = {9, 9, 9, 9, 9};
    float out[5];
    // Five values are asked for and the text has four. The result is the number read from the
    // text, and the rest is filled from the defaults.
    EXPECT_EQ(zParamGetFloatList(list, size, "Range", 5, def, out), 4);
    EXPECT_FLOAT_EQ(out[3], 4.0f);
    EXPECT_FLOAT_EQ(out[4], 9.0f);
    EXPECT_EQ(zParamGetFloatList(list, size, "Missing", 2, def, out), 0);
    EXPECT_FLOAT_EQ(out[0], 9.0f);

    xVec3 v;
    // Numbers may be parted by blanks as well as commas. The text gives x and y, so z keeps its
    // default of 9.
    EXPECT_EQ(zParamGetVector(list, size, "Offset", xVec3{7, 8, 9}, &v), 2);
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.y, 1.5f);
    EXPECT_FLOAT_EQ(v.z, 9.0f);
    EXPECT_EQ(zParamGetVector(list, size, "Missing", xVec3{7, 8, 9}, &v), 0);
    EXPECT_FLOAT_EQ(v.x, 7.0f);
}

TEST_F(ModelParams, OnlyModelInformationHasParameters) {
    // Starts at a value other than 0, so the check shows that a failed lookup clears the size.
    uint32_t n = 5;
    EXPECT_EQ(zEntGetModelParams(id("bare"), &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(zEntGetModelParams(id("box"), &n), nullptr);
    EXPECT_EQ(zEntGetModelParams(id("nothing"), &n), nullptr);
}

TEST_F(ModelParams, ARecordRunningPastTheListEndsTheSearch) {
    ASSERT_NE(list, nullptr);
    // The list cut inside "Range": it and what follows are not found.
    EXPECT_EQ(zParamGetInt(list, 12 + 8 + 12 + 10, "Count", 1), 7);
    // The first three records take 32 bytes, so a size of 42 ends ten bytes into "Range".
    EXPECT_EQ(zParamGetFloatList(list, 12 + 8 + 12 + 10, "Range", 1, nullptr, nullptr), 0);
    xVec3 v;
    EXPECT_EQ(zParamGetVector(list, 12 + 8 + 12 + 10, "Offset", xVec3{1, 1, 1}, &v), 0);
    // A record whose text does not end inside it.
    std::vector<uint8_t> bad(list->String - reinterpret_cast<uint8_t*>(list) + 3, 'a');
    // The leading bytes keep the record's name a match for "Speed", while the bytes from the fifth
    // on stay 'a'. The text thus reaches the end of the list without a NUL, and the default is
    // returned.
    std::memcpy(bad.data(), list, 5);
    bad[4] = 0;
    EXPECT_STREQ(zParamGetString(reinterpret_cast<xModelAssetParam*>(bad.data()), uint32_t(bad.size()), "Speed", "d"),
                 "d");
    // A null list gives the default whatever size comes with it.
    EXPECT_STREQ(zParamGetString(nullptr, 100, "Speed", "d"), "d");
}

}  // namespace
