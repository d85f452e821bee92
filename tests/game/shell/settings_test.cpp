// The settings file: every key's default, the keys' units and the
// file-level keys, read from "WX.INI" on a test disc.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/camera/xCamera.h"
#include "game/camera/zCamera.h"
#include "game/shell/zGame.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMain.h"
#include "sdk/dvd/dvd.h"

namespace {

namespace fs = std::filesystem;
// Turns degrees into radians: 90 * kDeg is about 1.5708.
constexpr float kDeg = 3.14159265f / 180.0f;

// The camera's tuning globals, whose values a key left out of the file keeps.
float* const kCameraGlobals[] = {
    &xcam_collis_radius,  &xcam_collis_stiffness, &zcam_pad_pyaw_scale,  &zcam_pad_pitch_scale, &zcam_near_d,
    &zcam_near_h,         &zcam_near_pitch,       &zcam_far_d,           &zcam_far_h,           &zcam_far_pitch,
    &zcam_above_d,        &zcam_above_h,          &zcam_above_pitch,     &zcam_below_d,         &zcam_below_h,
    &zcam_below_pitch,    &zcam_highbounce_d,     &zcam_highbounce_h,    &zcam_highbounce_pitch, &zcam_wall_d,
    &zcam_wall_h,         &zcam_wall_pitch,       &zcam_overrot_min,     &zcam_overrot_mid,     &zcam_overrot_max,
    &zcam_overrot_rate,   &zcam_overrot_tstart,   &zcam_overrot_tend,    &zcam_overrot_velmin,  &zcam_overrot_velmax,
    &zcam_overrot_tmanual, &gSkipTimeFlythrough,
};
// Their values as the program starts.
const std::vector<float> kCameraStart = [] {
    // Runs once during static initialization, before a test has read a settings file, so the
    // copies are the untouched starting values.
    std::vector<float> v;
    for (float* g : kCameraGlobals) v.push_back(*g);
    return v;
}();

// Gives each test its own empty disc directory and two ways to read the settings: read starts from
// the program's camera values, readOver keeps what the camera globals hold.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test runs at the same time out of each other's directory.
        disc = fs::path(TEST_BUILD_DIR) / "test_discs" / ("settings." + std::to_string(getpid()));
        fs::remove_all(disc);
        fs::create_directories(disc);
        DVDSetRootDir(disc.string().c_str());
    }
    void TearDown() override { fs::remove_all(disc); }

    // Writes the file (none for null) and reads it afresh, as a program
    // that has just started does.
    void read(const char* text) {
        // A camera key left out of the file keeps the global's value, so without this step values
        // read by an earlier case would pass into the next.
        for (size_t i = 0; i < kCameraStart.size(); ++i) *kCameraGlobals[i] = kCameraStart[i];
        readOver(text);
    }
    // The same over what the globals hold now.
    void readOver(const char* text) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before zMainReadINI opens it. Opening it this way also empties a file written
        // earlier.
        if (text) std::ofstream(disc / "WX.INI", std::ios::binary) << text;
        zMainInitGlobals();
        // Both are put back to their starting values by hand, so that a BOOT or ShowMenuOnBoot key
        // from an earlier read does not linger.
        gSoak = 0;
        sShowMenuOnBoot = 1;
        zMainReadINI();
    }
    fs::path disc;
};

// One setting to check. The getter is a function because the settings have different types and
// some need a cast to float, and it is called when the values are compared, not when the table is
// built.
struct Value {
    const char* what;
    std::function<float()> get;
    float expected;
};

void expectAll(const std::vector<Value>& values) {
    // The tolerance is absolute and leaves room for rounding in the converted angles and times.
    // The label names the key in a failure.
    for (const Value& v : values) EXPECT_NEAR(v.get(), v.expected, 1e-5f) << v.what;
}

TEST_F(Settings, AMissingFileLeavesEveryDefault) {
    // The disc directory is new and empty at this point, so the file is really missing.
    read(nullptr);
    const zPlayerSettings& wx = globals.characterSettings[0];
    const zPlayerSettings& kessra = globals.characterSettings[2];
    // The expected values are in the units the game stores: frame counts as seconds at 30 a
    // second, angles as radians, and the two carry angles as cosines. A default of 20 frames is
    // therefore 20 / 30, and 45 degrees for carrying is cos(45 degrees).
    expectAll({
        {"g.AnalogMin", [] { return float(globals.AnalogMin); }, 32},
        {"g.AnalogMax", [] { return float(globals.AnalogMax); }, 110},
        {"g.ShinyValuePurple", [] { return float(globals.ShinyValuePurple); }, 100},
        {"g.ShinyValueRed", [] { return float(globals.ShinyValueRed); }, 1},
        {"g.ShinyValueCombo15", [] { return float(globals.ShinyValueCombo[15]); }, 100},
        {"g.ShinyValueCombo2", [] { return float(globals.ShinyValueCombo[2]); }, 2},
        {"g.BSpinMaxFrame", [] { return globals.BSpinMaxFrame; }, 20.0f / 30.0f},
        {"g.KessraMeleeMinFrame", [] { return globals.KessraMeleeMinFrame; }, 1.0f / 30.0f},
        {"g.BubbleBowlLaunchPosAt", [] { return globals.BubbleBowlLaunchPos.z; }, 1.5f},
        {"g.BubbleBowlLaunchVelAt", [] { return globals.BubbleBowlLaunchVel.z; }, 10.0f},
        {"g.SlideVelDblBoost", [] { return globals.SlideVelDblBoost; }, 6.0f},
        {"g.TakeDamage", [] { return float(globals.TakeDamage); }, 1},
        {"g.StartSlideAngle", [] { return globals.StartSlideAngle; }, 30 * kDeg},
        {"g.Gravity", [] { return globals.Gravity; }, 30},
        {"gSkipTimeCutscene", [] { return globals.SkipTimeCutscene; }, 1},
        {"gSkipTimeFlythrough", [] { return gSkipTimeFlythrough; }, 1},
        {"carry.maxCosAngle", [] { return globals.carry.maxCosAngle; }, std::cos(45 * kDeg)},
        {"carry.throwMaxCosAngle", [] { return globals.carry.throwMaxCosAngle; }, std::cos(25 * kDeg)},
        {"carry.fruitLifetime", [] { return globals.carry.fruitLifetime; }, 15},
        {"zcam_near_pitch", [] { return zcam_near_pitch; }, 10 * kDeg},
        {"zcam_below_pitch", [] { return zcam_below_pitch; }, -70 * kDeg},
        {"zcam_overrot_max", [] { return zcam_overrot_max; }, 170 * kDeg},
        {"WX.model_index.shadow_body", [] { return float(globals.partIndex[10]); }, 13},
        {"WX.model_index.shadow_wand", [] { return float(globals.partIndex[13]); }, 10},
        {"WX.model_index.bubble_shoe_r", [] { return float(globals.partIndex[9]); }, 9},
        {"ShowMenuOnBoot", [] { return float(sShowMenuOnBoot); }, 1},
        {"wx.MoveSpeed[2]", [&] { return wx.MoveSpeed[2]; }, 7},
        {"wx.AnimWalk[2]", [&] { return wx.AnimWalk[2]; }, 2.5f},
        {"wx.ledge.animGrab", [&] { return wx.ledge.animGrab; }, 3.0f / 30.0f},
        {"wx.Jump.height", [&] { return wx.Jump.height; }, 2},
        {"wx.Spring.height", [&] { return wx.Spring.height; }, 3},
        {"kessra.Bounce.holdTime", [&] { return kessra.Bounce.holdTime; }, 0.2f},
        {"wx.spin_damp_y", [&] { return wx.spin_damp_y; }, 15},
        {"kessra.characterIndex", [&] { return float(kessra.characterIndex); }, 2},
    });
    EXPECT_EQ(globals.playerSettings, &globals.characterSettings[0]);
    EXPECT_STREQ(globals.startScene, "");
    // An empty start scene gives the ID 0, not a code made from blank characters.
    EXPECT_EQ(zMainStartSceneID(), 0u);
}

TEST_F(Settings, KeysAreReadInTheirUnits) {
    // Several keys change on the way in. 30 frames become 1 second and 60 degrees become a cosine
    // of 0.5. A cutscene skip time of 0.5 is raised to 1, and a flythrough time of -2 to 0.
    // CheatAlwaysPortal stays 0 whatever the file says, and a MoveSpeed list of two numbers leaves
    // the third at its default of 7.
    read("# units\n"
         "g.BSpinMaxFrame = 30\n"
         "g.StartSlideAngle = 90\n"
         "gSkipTimeCutscene = 0.5\n"
         "gSkipTimeFlythrough = -2\n"
         "carry.maxCosAngle = 60\n"
         "g.AnalogMax = 100\n"
         "ScrFxLetterBoxAlpha = 511\n"
         "g.CheatAlwaysPortal = 1\n"
         "g.BubbleBowl = 1\n"
         "wx.MoveSpeed = 1 2\n"
         "orlup.Jump = 4.5\n"
         "wx.JumpGravity = 8\n"
         "zcam_overrot_min = 45\n"
         "zcam_near_pitch = 0.5\n"
         "ShowMenuOnBoot = 0\n");
    const zPlayerSettings& wx = globals.characterSettings[0];
    const zPlayerSettings& orlup = globals.characterSettings[1];
    // The first jump speed is the square root of 2 * gravity * height: with 8 and the default
    // height of 2 it is about 5.66. For orlup the same formula with 7 and 4.5 would give about
    // 7.94 and an apex after 1.13 s. That is past the 0.7 s of low gravity, so the stronger pull
    // afterwards demands the higher 8.29.
    expectAll({
        {"g.BSpinMaxFrame", [] { return globals.BSpinMaxFrame; }, 1.0f},
        {"g.StartSlideAngle", [] { return globals.StartSlideAngle; }, 90 * kDeg},
        {"gSkipTimeCutscene", [] { return globals.SkipTimeCutscene; }, 1.0f},
        {"gSkipTimeFlythrough", [] { return gSkipTimeFlythrough; }, 0.0f},
        {"carry.maxCosAngle", [] { return globals.carry.maxCosAngle; }, 0.5f},
        {"g.AnalogMax", [] { return float(globals.AnalogMax); }, 100},
        {"g.CheatAlwaysPortal", [] { return float(globals.CheatAlwaysPortal); }, 0},
        {"g.BubbleBowl", [] { return float(globals.BubbleBowl); }, 1},
        {"initialBubbleBowl", [] { return float(globals.initialBubbleBowl); }, 1},
        {"wx.MoveSpeed[0]", [&] { return wx.MoveSpeed[0]; }, 1},
        {"wx.MoveSpeed[1]", [&] { return wx.MoveSpeed[1]; }, 2},
        {"wx.MoveSpeed[2] keeps its default", [&] { return wx.MoveSpeed[2]; }, 7},
        {"orlup.Jump.height", [&] { return orlup.Jump.height; }, 4.5f},
        {"orlup.Jump.gravityTime keeps its default", [&] { return orlup.Jump.gravityTime; }, 0.7f},
        // The take-off speed is worked out for each jump after the keys.
        {"wx.Jump.impulse", [&] { return wx.Jump.impulse; }, std::sqrt(2.0f * 8.0f * 2.0f)},
        // 4.5 high under 7 for 0.7 s: the apex falls while gravity blends to 30.
        {"orlup.Jump.impulse", [&] { return orlup.Jump.impulse; }, 8.2858343f},
        {"zcam_overrot_min (always degrees)", [] { return zcam_overrot_min; }, 45 * kDeg},
        // Without "zcam_highbounce_pitch" the pitches are radians.
        {"zcam_near_pitch", [] { return zcam_near_pitch; }, 0.5f},
        {"ShowMenuOnBoot", [] { return float(sShowMenuOnBoot); }, 0},
    });
}

// The unit of the pitch keys hangs on another key: when zcam_highbounce_pitch is present they are
// degrees, otherwise radians. Changing how that key is detected changes how the other pitches are
// read.
TEST_F(Settings, TheHighBouncePitchDecidesThePitchUnits) {
    struct Case {
        const char* text;
        float nearPitch, highPitch;
    };
    // In the third case the near pitch is not in the file and keeps its 10 degrees, already in
    // radians, without a second conversion. In the last the high bounce pitch keeps its default of
    // 89 degrees. The 180 in the second case is stored as it stands.
    const Case cases[] = {
        {"zcam_highbounce_pitch = 45\nzcam_near_pitch = 30\n", 30 * kDeg, 45 * kDeg},
        // 180 counts as absent: radians.
        {"zcam_highbounce_pitch = 180\nzcam_near_pitch = 0.25\n", 0.25f, 180.0f},
        {"zcam_highbounce_pitch = 45\n", 10 * kDeg, 45 * kDeg},
        {"zcam_near_pitch = 0.25\n", 0.25f, 89 * kDeg},
    };
    for (const Case& c : cases) {
        // Starts afresh for each text, so a pitch left out falls back to the program's value and
        // not to the one from the case before.
        read(c.text);
        EXPECT_NEAR(zcam_near_pitch, c.nearPitch, 1e-5f) << c.text;
        EXPECT_NEAR(zcam_highbounce_pitch, c.highPitch, 1e-5f) << c.text;
    }
}

TEST_F(Settings, CameraKeysLeftOutKeepTheGlobalsValues) {
    struct Case {
        const char* text;
        float nearD, overrotMin, wallPitch, nearPitch, collisRadius, skipFly;
    };
    // In the first case 30 becomes about 0.524, while the wall pitch must stay 0.3: multiplying a
    // held value by the degree factor would shrink it to about 0.005. The second shows that
    // zcam_overrot_min is read as degrees even when the pitches are radians.
    const Case cases[] = {
        // Degrees: the given pitch converts, the others stay in radians as held.
        {"zcam_highbounce_pitch = 45\nzcam_near_pitch = 30\n", 4.25f, 1.0f, 0.3f, 30 * kDeg, 0.9f, 2.5f},
        {"zcam_near_d = 2\nzcam_overrot_min = 60\n", 2.0f, 60 * kDeg, 0.3f, 0.7f, 0.9f, 2.5f},
        {"xcam_collis_radius = 0.25\ngSkipTimeFlythrough = 3\n", 4.25f, 1.0f, 0.3f, 0.7f, 0.25f, 3.0f},
        {"", 4.25f, 1.0f, 0.3f, 0.7f, 0.9f, 2.5f},
    };
    for (const Case& c : cases) {
        read(nullptr);
        // These values are set after the first read and differ from the program's own, so a reader
        // that fell back to fixed defaults would be caught.
        zcam_near_d = 4.25f, zcam_overrot_min = 1.0f, zcam_wall_pitch = 0.3f, zcam_near_pitch = 0.7f;
        xcam_collis_radius = 0.9f, gSkipTimeFlythrough = 2.5f;
        // read would put the starting values back and undo the lines above.
        readOver(c.text);
        EXPECT_FLOAT_EQ(zcam_near_d, c.nearD) << c.text;
        EXPECT_FLOAT_EQ(zcam_overrot_min, c.overrotMin) << c.text;
        EXPECT_FLOAT_EQ(zcam_wall_pitch, c.wallPitch) << c.text;
        EXPECT_FLOAT_EQ(zcam_near_pitch, c.nearPitch) << c.text;
        EXPECT_FLOAT_EQ(xcam_collis_radius, c.collisRadius) << c.text;
        EXPECT_FLOAT_EQ(gSkipTimeFlythrough, c.skipFly) << c.text;
    }
}

// A BOOT value of four characters becomes the start scene, except for the word soak, which in
// either spelling tested selects the scene "mnu3" and sets gSoak.
TEST_F(Settings, OnlyAFourCharacterBootValueNamesAScene) {
    struct Case {
        const char* text;
        const char* startScene;
        int soak;
    };
    const Case cases[] = {
        {"BOOT = DM01\n", "DM01", 0},
        {"BOOT = soak\n", "mnu3", 1},
        {"BOOT = SOAK\n", "mnu3", 1},
        // Neither the boot package nor a cut name: no game scene at all.
        {"BOOT = DM012\n", "", 0},
        {"BOOT = DM\n", "", 0},
        {"BOOT =\n", "", 0},
        {"NoMusic = 2\n", "", 0},
    };
    for (const Case& c : cases) {
        read(c.text);
        EXPECT_STREQ(globals.startScene, c.startScene) << c.text;
        // Checked for the ordinary names too, since the soak cases run before others and must not
        // leave the flag set.
        EXPECT_EQ(gSoak, c.soak) << c.text;
    }
    // Belongs to the last case, NoMusic = 2, whose value is stored as the flag 1. It holds only
    // while that case stays at the end of the table.
    EXPECT_EQ(globals.NoMusic, 1);
    read("BOOT = DM01\n");
    // The scene ID is the four ASCII characters with the first in the highest byte: 0x44 'D', 0x4D
    // 'M', 0x30 '0', 0x31 '1'.
    EXPECT_EQ(zMainStartSceneID(), 0x444D3031u);
}

TEST_F(Settings, TheTextEndsWhereTheFileEnds) {
    // 11 bytes, loaded into a buffer rounded up to 32: the last line has no
    // line break and the rest of the buffer is no text.
    read("BOOT = QH01");
    // One stray character from the rest of the buffer would make the name longer than four, and
    // the start scene would then be empty.
    EXPECT_STREQ(globals.startScene, "QH01");
    // The same for a number: these 14 bytes also end without a line break, right after the last
    // digit.
    read("g.Gravity = 12");
    EXPECT_FLOAT_EQ(globals.Gravity, 12.0f);
}

}  // namespace
