// The settings file "WX.INI": every key with its built-in default.
#include <cmath>
#include <cstring>

#include "engine/camera/xCamera.h"
#include "engine/ini/xIni.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerBungeeState.h"
#include "game/player/zEntPlayerOOBState.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMain.h"
#include "game/text/ztalkbox.h"
#include "game/ui/zUI.h"
#include "platform/file/iFile.h"
#include "sdk/os/os.h"

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;
// Frame counts in the file are at 30 frames a second.
constexpr float kFramesToSeconds = 1.0f / 30.0f;
const char* const kSettingsFile = "WX.INI";

float getFloat(xIniFile* ini, const char* key, float def) { return xIniGetFloat(ini, key, def); }
int32_t getInt(xIniFile* ini, const char* key, int32_t def) { return xIniGetInt(ini, key, def); }

// The defaults first; the file's numbers then replace the leading entries
// (ParseFloatList, the string service's xStrParseFloatList).
void getList(xIniFile* ini, const char* key, float* out, const float* defaults, int count) {
    // Fills all entries before the file is looked at, so a short list still leaves a complete
    // array. With "4 5" for MoveSpeed, the first two speeds become 4 and 5 and the other four stay
    // 7, 0.1, 0.5 and 1.
    std::memcpy(out, defaults, sizeof(float) * size_t(count));
    if (const char* text = xIniGetString(ini, key, nullptr)) xStrParseFloatList(out, text, count);
}

void getJump(xIniFile* ini, const char* key, zJumpParam& out, const float (&defaults)[4]) {
    float v[4];
    getList(ini, key, v, defaults, 4);
    out = {v[0], v[1], v[2], v[3]};
}

// One character's keys, "wx." for the title character, "orlup." and
// "kessra." for the others.
void parseCharacter(xIniFile* ini, const char* prefix, zPlayerSettings& ps, bool titleCharacter) {
    char key[64];
    // Joins prefix and field into the one key buffer, so "wx." and "Jump" give "wx.Jump". Each
    // call overwrites the result of the last one: use the returned pointer before calling again,
    // and never put two calls in one argument list.
    auto name = [&](const char* field) {
        std::snprintf(key, sizeof key, "%s%s", prefix, field);
        return key;
    };
    static const float kMoveSpeed[6] = {0.6f, 3.0f, 7.0f, 0.1f, 0.5f, 1.0f};
    static const float kAnimSneak[3] = {1.5f, 0.5f, 1.5f};
    static const float kAnimWalk[3] = {3.0f, 0.5f, 2.5f};
    static const float kAnimRun[3] = {3.0f, 0.5f, 2.5f};
    getList(ini, name("MoveSpeed"), ps.MoveSpeed, kMoveSpeed, 6);
    getList(ini, name("AnimSneak"), ps.AnimSneak, kAnimSneak, 3);
    getList(ini, name("AnimWalk"), ps.AnimWalk, kAnimWalk, 3);
    getList(ini, name("AnimRun"), ps.AnimRun, kAnimRun, 3);
    ps.JumpGravity = getFloat(ini, name("JumpGravity"), 7.0f);
    ps.GravSmooth = getFloat(ini, name("GravSmooth"), 0.25f);
    ps.FloatSpeed = getFloat(ini, name("FloatSpeed"), 1.0f);
    ps.ButtsmashSpeed = getFloat(ini, name("ButtsmashSpeed"), 5.0f);
    ps.ledge.animGrab = getFloat(ini, name("ledge.animGrab"), 3.0f);
    // Runs after animGrab is stored, because it is given the ledge record to adjust and would
    // otherwise work with the old value.
    zLedgeAdjust(&ps.ledge);

    // These loaders take the file by reference, so a null ini must not get this far. Tying them to
    // the title character runs them once for each read of the settings instead of once for each
    // character.
    if (titleCharacter && ini) {
        // The take-over modes read their own keys from the same file.
        bungee_state::load_settings(*ini);
        oob_state::load_settings(*ini);
        ztalkbox::load_settings(*ini);
    }

    getJump(ini, name("Jump"), ps.Jump, {2.0f, 0.7f, 0.35f, 0.0f});
    getJump(ini, name("Double"), ps.Double, {1.0f, 0.7f, 0.35f, 0.0f});
    getJump(ini, name("Bounce"), ps.Bounce, {1.5f, 0.2f, 0.2f, 0.0f});
    getJump(ini, name("Spring"), ps.Spring, {3.0f, 0.2f, 0.2f, 0.0f});
    getJump(ini, name("Wall"), ps.Wall, {0.0f, 0.0f, 0.0f, 0.0f});
    ps.WallJumpVelocity = getFloat(ini, name("WallJumpVelocity"), 0.0f);
    // The other two characters' damping fields are not touched here and keep what they held, which
    // is zero after the start-up clear.
    if (titleCharacter) {
        ps.spin_damp_xz = getFloat(ini, name("spin_damp_xz"), 15.0f);
        ps.spin_damp_y = getFloat(ini, name("spin_damp_y"), 15.0f);
    }

    // CalcJumpImpulse is handed only the jump, with null for its second argument, so the active
    // settings are pointed at this character during the call and put back afterwards. Without the
    // swap, the second and third characters' jumps would be worked out with the first one's
    // settings active. The loop must stay below the lines that read the gravity values and the
    // jumps, as it works on what they stored.
    for (zJumpParam* jump : {&ps.Jump, &ps.Bounce, &ps.Spring, &ps.Wall, &ps.Double}) {
        const zPlayerSettings* active = globals.playerSettings;
        globals.playerSettings = &ps;
        CalcJumpImpulse(jump, nullptr);
        globals.playerSettings = const_cast<zPlayerSettings*>(active);
    }
}

// A camera key given in the file replaces its global, scaled into the
// global's unit; an absent key keeps what the global holds.
void keepOrRead(xIniFile* ini, const char* key, float* value, float scale = 1.0f) {
    // The present value is divided by the scale so that the fallback handed to getFloat is in the
    // file's unit, and the result is scaled back. With kDegToRad, a 30 in the file is stored as
    // about 0.524, and a fallback of 0.524 would go out as 30 and come back unchanged.
    if (xIniGetIndex(ini, key) >= 0) *value = getFloat(ini, key, *value / scale) * scale;
}

// Pairs each key with the camera global it sets. There are no defaults in these tables: the
// starting values are those the camera code gave its globals, and a second read without a key
// keeps the value from the first.
void parseCamera(xIniFile* ini) {
    struct Key {
        const char* key;
        float* value;
    };
    const Key plain[] = {
        {"xcam_collis_radius", &xcam_collis_radius},     {"xcam_collis_stiffness", &xcam_collis_stiffness},
        {"zcam_pad_pyaw_scale", &zcam_pad_pyaw_scale},   {"zcam_pad_pitch_scale", &zcam_pad_pitch_scale},
        {"zcam_near_d", &zcam_near_d},                   {"zcam_near_h", &zcam_near_h},
        {"zcam_far_d", &zcam_far_d},                     {"zcam_far_h", &zcam_far_h},
        {"zcam_above_d", &zcam_above_d},                 {"zcam_above_h", &zcam_above_h},
        {"zcam_below_d", &zcam_below_d},                 {"zcam_below_h", &zcam_below_h},
        {"zcam_highbounce_d", &zcam_highbounce_d},       {"zcam_highbounce_h", &zcam_highbounce_h},
        {"zcam_wall_d", &zcam_wall_d},                   {"zcam_wall_h", &zcam_wall_h},
    };
    for (const Key& k : plain) keepOrRead(ini, k.key, k.value);
    // Always degrees.
    const Key overrotAngles[] = {
        {"zcam_overrot_min", &zcam_overrot_min}, {"zcam_overrot_mid", &zcam_overrot_mid},
        {"zcam_overrot_max", &zcam_overrot_max},
    };
    // A 90 in the file is stored as about 1.571.
    for (const Key& k : overrotAngles) keepOrRead(ini, k.key, k.value, kDegToRad);
    const Key overrot[] = {
        {"zcam_overrot_rate", &zcam_overrot_rate},     {"zcam_overrot_tstart", &zcam_overrot_tstart},
        {"zcam_overrot_tend", &zcam_overrot_tend},     {"zcam_overrot_velmin", &zcam_overrot_velmin},
        {"zcam_overrot_velmax", &zcam_overrot_velmax}, {"zcam_overrot_tmanual", &zcam_overrot_tmanual},
    };
    // Rates, times and speeds are stored as written, which is why they are kept apart from the
    // angles above.
    for (const Key& k : overrot) keepOrRead(ini, k.key, k.value);

    // A file that gives the high-bounce pitch (any value but 180) gives all six
    // pitches in degrees; otherwise they are radians.
    const bool degrees = getFloat(ini, "zcam_highbounce_pitch", 180.0f) != 180.0f;
    const Key pitches[] = {
        {"zcam_near_pitch", &zcam_near_pitch},   {"zcam_far_pitch", &zcam_far_pitch},
        {"zcam_above_pitch", &zcam_above_pitch}, {"zcam_below_pitch", &zcam_below_pitch},
        {"zcam_highbounce_pitch", &zcam_highbounce_pitch}, {"zcam_wall_pitch", &zcam_wall_pitch},
    };
    // One unit serves all six. If the file sets zcam_highbounce_pitch to 45, a zcam_near_pitch of
    // 20 is stored as about 0.349. If it leaves the high-bounce key out, the near pitch has to be
    // written as 0.349 to mean the same angle. Adding or removing that one key therefore changes
    // how the other five are read.
    for (const Key& k : pitches) keepOrRead(ini, k.key, k.value, degrees ? kDegToRad : 1.0f);
}

}  // namespace

// Apart from the camera and fly-through values, which keep what they hold, each setting read here
// is overwritten with the file's value or its default, so a second call does not build on the
// first. The characters are read near the end, once the general values are in place, because their
// jump impulses are computed during that step.
void zMainParseINIGlobals(xIniFile* ini) {
    globals.AnalogMin = s16(getInt(ini, "g.AnalogMin", 32));
    globals.AnalogMax = s16(getInt(ini, "g.AnalogMax", 110));
    xScrFxLetterBoxSetSize(getFloat(ini, "ScrFxLetterBoxSize", 0.0f));
    // Only the low eight bits are passed on, so the usable range is 0 to 255; 256 would arrive as
    // 0.
    xScrFxLetterBoxSetAlpha(uint8_t(getInt(ini, "ScrFxLetterBoxAlpha", 255)));
    globals.InitialShinyCount = getInt(ini, "g.InitialShinyCount", 0);
    globals.InitialSpatulaCount = getInt(ini, "g.InitialSpatulaCount", 0);
    globals.ShinyValuePurple = getInt(ini, "g.ShinyValuePurple", 100);
    globals.ShinyValueBlue = getInt(ini, "g.ShinyValueBlue", 25);
    globals.ShinyValueGreen = getInt(ini, "g.ShinyValueGreen", 10);
    globals.ShinyValueYellow = getInt(ini, "g.ShinyValueYellow", 5);
    globals.ShinyValueRed = getInt(ini, "g.ShinyValueRed", 1);
    // Entry i is the default for the key ending in i: g.ShinyValueCombo7 falls back to 15, while 0
    // and 1 fall back to nothing. The table needs as many entries as globals.ShinyValueCombo,
    // since the loop uses one index for both.
    static const int32_t kCombo[16] = {0, 0, 2, 3, 3, 5, 10, 15, 20, 25, 30, 40, 50, 60, 75, 100};
    for (int i = 0; i < 16; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "g.ShinyValueCombo%d", i);
        globals.ShinyValueCombo[i] = getInt(ini, key, kCombo[i]);
    }
    globals.ComboTimer = getFloat(ini, "g.ComboTimer", 1.0f);
    globals.SundaeTime = getFloat(ini, "g.SundaeTime", 6.0f);
    globals.SundaeMult = getFloat(ini, "g.SundaeMult", 1.5f);
    globals.BBashTime = getFloat(ini, "g.BBashTime", 0.3f);
    globals.BBashHeight = getFloat(ini, "g.BBashHeight", 3.0f);
    globals.BBashDelay = getFloat(ini, "g.BBashDelay", 0.15f);
    globals.BBashCVTime = getFloat(ini, "g.BBashCVTime", 0.15f);
    globals.BBounceSpeed = getFloat(ini, "g.BBounceSpeed", 10.0f);
    // Stored in seconds: the default window of 2 to 20 frames becomes about 0.067 to 0.667. Code
    // that uses these fields must compare them with times, not frame counts.
    globals.BSpinMinFrame = getFloat(ini, "g.BSpinMinFrame", 2.0f) * kFramesToSeconds;
    globals.BSpinMaxFrame = getFloat(ini, "g.BSpinMaxFrame", 20.0f) * kFramesToSeconds;
    globals.BSpinRadius = getFloat(ini, "g.BSpinRadius", 0.3f);
    // The same conversion: frames 1 to 9 become about 0.033 to 0.3 seconds.
    globals.KessraMeleeMinFrame = getFloat(ini, "g.KessraMeleeMinFrame", 1.0f) * kFramesToSeconds;
    globals.KessraMeleeMaxFrame = getFloat(ini, "g.KessraMeleeMaxFrame", 9.0f) * kFramesToSeconds;
    globals.KessraMeleeRadius = getFloat(ini, "g.KessraMeleeRadius", 0.3f);
    globals.DamageTimeHit = getFloat(ini, "g.DamageTimeHit", 0.5f);
    globals.DamageTimeSurface = getFloat(ini, "g.DamageTimeSurface", 1.0f);
    globals.DamageTimeEGen = getFloat(ini, "g.DamageTimeEGen", 1.0f);
    globals.DamageSurfKnock = getFloat(ini, "g.DamageSurfKnock", 1.75f);
    globals.DamageGiveHealthKnock = getFloat(ini, "g.DamageGiveHealthKnock", 1.75f);
    globals.BubbleBowlTimeDelay = getFloat(ini, "g.BubbleBowlTimeDelay", 1.0f);
    // Three separate keys fill one vector in the order left, up, at, so a file may change one
    // component and leave the other two at their defaults.
    globals.BubbleBowlLaunchPos = {getFloat(ini, "g.BubbleBowlLaunchPosLeft", 0.0f),
                                   getFloat(ini, "g.BubbleBowlLaunchPosUp", 1.0f),
                                   getFloat(ini, "g.BubbleBowlLaunchPosAt", 1.5f)};
    globals.BubbleBowlLaunchVel = {getFloat(ini, "g.BubbleBowlLaunchVelLeft", 0.0f),
                                   getFloat(ini, "g.BubbleBowlLaunchVelUp", 0.0f),
                                   getFloat(ini, "g.BubbleBowlLaunchVelAt", 10.0f)};
    globals.BubbleBowlPercentIncrease = getFloat(ini, "g.BubbleBowlPercentIncrease", 0.85f);
    globals.BubbleBowlMinSpeed = getFloat(ini, "g.BubbleBowlMinSpeed", 0.1f);
    globals.BubbleBowlMinRecoverTime = getFloat(ini, "g.BubbleBowlMinRecoverTime", 0.15f);

    struct FloatKey {
        const char* key;
        float* value;
        float def;
    };
    // Each row ties a key to the address of its field and to its default. A new slide setting
    // needs one row here and a field in zGlobals. The three parts of a row have to be kept in step
    // by hand, as the compiler can't tell one float field from another.
    const FloatKey slides[] = {
        {"g.SlideAccelVelMin", &globals.SlideAccelVelMin, 6.0f},
        {"g.SlideAccelVelMax", &globals.SlideAccelVelMax, 9.0f},
        {"g.SlideAccelStart", &globals.SlideAccelStart, 9.0f},
        {"g.SlideAccelEnd", &globals.SlideAccelEnd, 4.5f},
        {"g.SlideAccelPlayerFwd", &globals.SlideAccelPlayerFwd, 5.0f},
        {"g.SlideAccelPlayerBack", &globals.SlideAccelPlayerBack, 5.0f},
        {"g.SlideAccelPlayerSide", &globals.SlideAccelPlayerSide, 15.0f},
        {"g.SlideVelMaxStart", &globals.SlideVelMaxStart, 12.0f},
        {"g.SlideVelMaxEnd", &globals.SlideVelMaxEnd, 17.0f},
        {"g.SlideVelMaxIncTime", &globals.SlideVelMaxIncTime, 6.0f},
        {"g.SlideVelMaxIncAccel", &globals.SlideVelMaxIncAccel, 1.0f},
        {"g.SlideAirHoldTime", &globals.SlideAirHoldTime, 1.0f},
        {"g.SlideAirSlowTime", &globals.SlideAirSlowTime, 1.5f},
        {"g.SlideAirDblHoldTime", &globals.SlideAirDblHoldTime, 1.0f},
        {"g.SlideAirDblSlowTime", &globals.SlideAirDblSlowTime, 1.5f},
        {"g.SlideVelDblBoost", &globals.SlideVelDblBoost, 6.0f},
    };
    for (const FloatKey& k : slides) *k.value = getFloat(ini, k.key, k.def);

    globals.TakeDamage = getInt(ini, "g.TakeDamage", 1);
    globals.CheatFloskball = getInt(ini, "g.CheatFloskball", 0);
    globals.CheatPlayerSwitch = getInt(ini, "g.CheatPlayerSwitch", 0);
    globals.CheatAlwaysPortal = getInt(ini, "g.CheatAlwaysPortal", 0);
    globals.CheatFlyToggle = getInt(ini, "g.CheatFlyToggle", 0);
    // Read, but never in force.
    globals.CheatAlwaysPortal = 0;
    globals.CheatFlyToggle = 0;
    globals.DisableForceConversation = getInt(ini, "g.DisableForceConversation", 0);
    // The three angles are written in degrees and held in radians: the defaults of 30 and 10
    // become about 0.524 and 0.175.
    globals.StartSlideAngle = getFloat(ini, "g.StartSlideAngle", 30.0f) * kDegToRad;
    globals.StopSlideAngle = getFloat(ini, "g.StopSlideAngle", 10.0f) * kDegToRad;
    globals.RotMatchMaxAngle = getFloat(ini, "g.RotMatchMaxAngle", 30.0f) * kDegToRad;
    globals.RotMatchMatchTime = getFloat(ini, "g.RotMatchMatchTime", 0.1f);
    globals.RotMatchRelaxTime = getFloat(ini, "g.RotMatchRelaxTime", 0.3f);
    globals.Gravity = getFloat(ini, "g.Gravity", 30.0f);

    parseCamera(ini);

    // The skip time can't go below 1: a file value of 0.25 is stored as 1, and 2.5 stays 2.5.
    globals.SkipTimeCutscene = std::fmax(getFloat(ini, "gSkipTimeCutscene", 1.0f), 1.0f);
    // The fly-through's global, like the camera's, keeps its value when the key is left out.
    keepOrRead(ini, "gSkipTimeFlythrough", &gSkipTimeFlythrough);
    // The floor is applied whether or not the key was given, so a negative value already in the
    // global also becomes 0.
    gSkipTimeFlythrough = std::fmax(gSkipTimeFlythrough, 0.0f);

    zGlobalCarry& c = globals.carry;
    c.minDist = getFloat(ini, "carry.minDist", 0.675f);
    c.maxDist = getFloat(ini, "carry.maxDist", 1.9f);
    c.minHeight = getFloat(ini, "carry.minHeight", -0.2f);
    c.maxHeight = getFloat(ini, "carry.maxHeight", 0.4f);
    // The cosine is taken once here, so a facing test can compare it with a dot product directly.
    // It falls as the angle widens: the default 45 degrees gives about 0.707, and the throw's 25
    // degrees below gives about 0.906. Being inside the cone therefore means a cosine at or above
    // the stored one, despite the "max" in the name.
    c.maxCosAngle = std::cos(getFloat(ini, "carry.maxCosAngle", 45.0f) * kDegToRad);
    c.throwMinDist = getFloat(ini, "carry.throwMinDist", 1.5f);
    c.throwMaxDist = getFloat(ini, "carry.throwMaxDist", 12.0f);
    c.throwMinHeight = getFloat(ini, "carry.throwMinHeight", -3.0f);
    c.throwMaxHeight = getFloat(ini, "carry.throwMaxHeight", 5.0f);
    c.throwMaxStack = getFloat(ini, "carry.throwMaxStack", 2.75f);
    c.throwMaxCosAngle = std::cos(getFloat(ini, "carry.throwMaxCosAngle", 25.0f) * kDegToRad);
    c.grabLerpMin = getFloat(ini, "carry.grabLerpMin", 0.0f);
    c.grabLerpMax = getFloat(ini, "carry.grabLerpMax", 0.2f);
    c.throwGravity = getFloat(ini, "carry.throwGravity", 30.0f);
    c.throwHeight = getFloat(ini, "carry.throwHeight", 3.75f);
    c.throwDistance = getFloat(ini, "carry.throwDistance", 10.0f);
    c.fruitFloorDecayMin = getFloat(ini, "carry.fruitFloorDecayMin", 0.3f);
    c.fruitFloorDecayMax = getFloat(ini, "carry.fruitFloorDecayMax", 6.0f);
    c.fruitFloorBounce = getFloat(ini, "carry.fruitFloorBounce", 0.15f);
    c.fruitFloorFriction = getFloat(ini, "carry.fruitFloorFriction", 0.4f);
    c.fruitCeilingBounce = getFloat(ini, "carry.fruitCeilingBounce", 0.1f);
    c.fruitWallBounce = getFloat(ini, "carry.fruitWallBounce", 0.5f);
    c.fruitLifetime = getFloat(ini, "carry.fruitLifetime", 15.0f);

    globals.BubbleBowl = u8(getInt(ini, "g.BubbleBowl", 0));
    globals.CruiseBubble = u8(getInt(ini, "g.CruiseBubble", 0));
    // Copied from the stored bytes, so both pairs start out equal. Later changes to the live flags
    // leave these two as the record of what the settings gave.
    globals.initialBubbleBowl = globals.BubbleBowl;
    globals.initialCruiseBubble = globals.CruiseBubble;

    // Has to point at a real record before the characters are parsed, because parseCharacter saves
    // this pointer, swaps it for each jump and restores it.
    globals.playerSettings = &globals.characterSettings[0];
    parseCharacter(ini, "wx.", globals.characterSettings[0], true);
    parseCharacter(ini, "orlup.", globals.characterSettings[1], false);
    parseCharacter(ini, "kessra.", globals.characterSettings[2], false);
    // The index is the character's place in the array: 0 for "wx.", 1 for "orlup.", 2 for
    // "kessra.". It is set after parsing, so parseCharacter must not rely on it.
    for (int32_t i = 0; i < 3; ++i) globals.characterSettings[i].characterIndex = i;
    globals.playerSettings = &globals.characterSettings[0];

    static const char* const kParts[kPlayerPartCount] = {
        "WX.model_index.body",          "WX.model_index.arm_l",         "WX.model_index.arm_r",
        "WX.model_index.ass",           "WX.model_index.underwear",     "WX.model_index.wand",
        "WX.model_index.tongue",        "WX.model_index.bubble_helmet", "WX.model_index.bubble_shoe_l",
        "WX.model_index.bubble_shoe_r", "WX.model_index.shadow_body",   "WX.model_index.shadow_arm_l",
        "WX.model_index.shadow_arm_r",  "WX.model_index.shadow_wand"};
    // Matched to kParts by position, so the two lists have to be edited together. The first ten
    // defaults follow the order of the names but the last four do not: shadow_body takes 13, the
    // shadow arms 11 and 12, and shadow_wand 10.
    static const int32_t kPartDefaults[kPlayerPartCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 11, 12, 10};
    for (int i = 0; i < kPlayerPartCount; ++i) globals.partIndex[i] = u8(getInt(ini, kParts[i], kPartDefaults[i]));

    // Decides whether the first turn of the outer loop opens the menu. It is read during start-up,
    // well before zMainLoopPass tests it.
    sShowMenuOnBoot = getInt(ini, "ShowMenuOnBoot", 1);
}

// Loads the text, parses it, takes the file-level keys here and hands the parsed file on for the
// gameplay and interface keys. Call it after globals has been cleared, since most results go
// straight into that record and some keys leave their field alone when they are absent.
void zMainReadINI() {
    // The load rounds its buffer up; the size it gives is the file's, so the
    // padding is never read as text.
    uint32_t length = 0;
    // With no buffer passed in, the loader supplies one, which this function owns and frees at its
    // end.
    char* text = static_cast<char*>(iFileLoad(kSettingsFile, nullptr, &length));
    // Without the file, an empty one: every key takes its default.
    char empty[] = "\n";
    if (!text) OSReport("zMainReadINI: cannot read %s; every setting takes its default\n", kSettingsFile);
    xIniFile* ini = text && length ? xIniParse(text, int32_t(length)) : nullptr;
    // Reached when the file is missing, when it is empty and when it fails to parse. In each case
    // the one-line text stands in, so the reads below still have a parsed file to ask.
    if (!ini) ini = xIniParse(empty, 1);

    // Only files loaded after this point are affected, as the settings file itself has already
    // been read.
    if (const char* path = xIniGetString(ini, "PATH", nullptr)) iFileSetPath(path);
    if (const char* boot = xIniGetString(ini, "BOOT", nullptr)) {
        // The word is matched without regard to case, and it has four letters, so this test must
        // come before the length test or it would be taken for a scene id.
        if (xStricmp(boot, "soak") == 0) {
            gSoak = 1;
            std::memcpy(globals.startScene, "mnu3", 5);
        } else if (std::strlen(boot) == 4) {
            // Exactly four characters were counted, so the five bytes copied are the id and its
            // terminator, which fill startScene completely.
            std::memcpy(globals.startScene, boot, 5);
        } else {
            // Not a scene id: no game scene rather than the boot package as one.
            OSReport("zMainReadINI: \"BOOT\" = \"%s\" is not a four-character scene id\n", boot);
            // An empty name makes zMainStartSceneID return 0. Leaving the key out has the same
            // effect, because startScene is then still clear from start-up.
            globals.startScene[0] = 0;
        }
    }
    globals.EnableQavQovLoading = getInt(ini, "EnableQavQovLoading", 0);
    zSceneSetCompanionPackages(globals.EnableQavQovLoading);
    // Any non-zero number is stored as 1. A plain cast to a byte would turn 256 into 0.
    globals.NoMusic = getInt(ini, "NoMusic", 0) != 0 ? 1 : 0;
    gProfileSetting = getInt(ini, "Profile", 0);

    zMainParseINIGlobals(ini);
    zUI_ParseINI(ini);
    // The parsed file goes before the text it was built from, so the buffer outlives anything in
    // it that may still point there.
    xIniDestroy(ini);
    if (text) OSFreeToHeap(OSGetCurrentHeap(), text);
}
