// The player's sound vocabulary: every effect and voice slot's asset name for
// each of the three characters, with its volume, rumble and cooldown.
#include "game/player/zEntPlayerSoundInternal.h"

namespace {
// Holds the constant data behind the player's sound tables and hands it out in two ways: effects
// by direct lookup in an array, voice lines by expanding runs of neighbouring slots into one entry
// per slot. A run stores its cooldown once and points to up to three name arrays, one per
// character. zEntPlayer_VoiceSlots first fills the caller's array with defaults and then lays the
// runs over it. Names are passed on as pointers to string literals; nothing here hashes them or
// looks up the assets.
constexpr float kV = 0.77f;  // the usual effect volume

// {title, second, third}, volume, rumble type, rumble seconds.
const zPlayerFxSlot kFx[kPlayerFxSlots] = {
    /* 0 */ {{nullptr, nullptr, nullptr}, kV, 0, 0.0f},
    /* 1 */ {{"generic_land", "generic_land", "generic_land"}, kV, 0, 0.0f},
    /* 2 */ {{"WX_jump_sngl", "Orl_jump_sngl", "KR_jump_sngl"}, 0.1771f, 0, 0.0f},
    /* 3 */ {{"WX_jump_dub", "Orl_jump_dub", "KR_jump_dub"}, 0.1925f, 0, 0.0f},
    /* 4 */ {{"WX_bowl_windup_loop", nullptr, nullptr}, 0.539f, 0, 0.0f},
    /* 5 */ {{"WX_bowl_release", nullptr, nullptr}, 0.539f, 5, 0.1f},
    /* 6 */ {{"WX_bounce_start", nullptr, nullptr}, 0.539f, 0, 0.0f},
    /* 7 */ {{"WX_bounce_hit1", nullptr, nullptr}, 0.539f, 7, 0.15f},
    /* 8 */ {{"WX_bounce_hit2", nullptr, nullptr}, 0.385f, 7, 0.15f},
    /* 9 */ {{"WX_Bubble_wand", nullptr, nullptr}, 0.3465f, 0, 0.0f},
    /* 10 */ {{"WX_cruise_start", nullptr, nullptr}, kV, 0, 0.0f},
    /* 11 */ {{"WX_cruise_nav_loop", nullptr, nullptr}, kV, 0, 0.0f},
    /* 12 */ {{"WX_cruise_hit", nullptr, nullptr}, kV, 11, 0.5f},
    /* 13 */ {{"WX_bounce_hit2", nullptr, nullptr}, 0.539f, 9, 0.2f},
    /* 14 */ {{"WX_wetball_start", nullptr, nullptr}, kV, 0, 0.0f},
    /* 15 */ {{nullptr, nullptr, nullptr}, kV, 0, 0.0f},
    /* 16 */ {{"WX_wetball_end", nullptr, nullptr}, kV, 0, 0.0f},
    /* 17 */ {{nullptr, "Orl_belly", nullptr}, 0.539f, 7, 0.2f},
    /* 18 */ {{nullptr, "Orl_smash_belly", nullptr}, kV, 0, 0.0f},
    /* 19 */ {{nullptr, "Orl_lift3B", nullptr}, kV, 5, 0.15f},
    /* 20 */ {{nullptr, "Orl_throw", nullptr}, kV, 3, 0.15f},
    /* 21 */ {{nullptr, nullptr, "KR_chop"}, 0.462f, 0, 0.15f},
    /* 22 */ {{nullptr, nullptr, "KR_kick"}, 0.462f, 0, 0.15f},
    /* 23 */ {{nullptr, nullptr, "KR_heli_loop"}, 0.539f, 0, 0.0f},
    /* 24 */ {{nullptr, nullptr, "KR_lasso_throw"}, 0.308f, 3, 0.2f},
    /* 25 */ {{nullptr, nullptr, "KR_lasso_stretch"}, kV, 3, 0.2f},
    /* 26 */ {{nullptr, nullptr, nullptr}, kV, 0, 0.0f},
    /* 27 */ {{"WX_Ouch1", "Orl_Ouch1", "KR_Ouch1"}, kV, 7, 0.4f},
    /* 28 */ {{"WX_Ouch2", "Orl_Ouch2", "KR_Ouch2"}, kV, 7, 0.4f},
    /* 29 */ {{"WX_Ouch3", "Orl_Ouch3", "KR_Ouch3"}, kV, 7, 0.4f},
    /* 30 */ {{"WX_Ouch4", "Orl_Ouch4", "KR_Ouch4"}, kV, 7, 0.4f},
    /* 31 */ {{"WX_Death", "WX_Death", "WX_Death"}, kV, 9, 1.0f},
    /* 32 */ {{nullptr, "Ffruit_crackle", nullptr}, kV, 0, 0.0f},
    /* 33 */ {{nullptr, nullptr, nullptr}, kV, 11, 0.3f},
    /* 34 */ {{"GSG_pickup", "GSG_pickup", "GSG_pickup"}, kV, 0, 0.0f},
    /* 35 */ {{"WX_undies", "WX_undies", "KR_undies"}, kV, 0, 0.0f},
    /* 36 */ {{"Bus_all", "bus_all", "bus_all"}, kV, 5, 2.3f},
    /* 37 */ {{"Bus_whistle", "Bus_whistle", "Bus_whistle"}, kV, 3, 2.3f},
    /* 38 */ {{"WX_tb_loop", "Orl_slide_loop", "KR_slide_loop"}, kV, 0, 0.0f},
    /* 39 */ {{"wind2loud_loop", nullptr, nullptr}, kV, 0, 0.0f},
    /* 40 */ {{"WX_bungee1", nullptr, nullptr}, kV, 0, 0.0f},
    /* 41 */ {{"WX_bungee2", nullptr, nullptr}, kV, 0, 0.0f},
    /* 42 */ {{"gspatula_wx", "gspatula_orl", "gspatula_kessra"}, kV, 0, 0.0f},
    /* 43 */ {{"WXG01003_a", nullptr, nullptr}, kV, 0, 0.0f},
    /* 44 */ {{"WXG01003_b", nullptr, nullptr}, kV, 0, 0.0f},
    /* 45 */ {{"Xylo_sneaky_loop", nullptr, nullptr}, 0.308f, 0, 0.0f},
    /* 46 */ {{"WX_slip_idle_loop", nullptr, nullptr}, 0.308f, 0, 0.0f},
};

// Voice slot runs: first slot, then each slot's three names in order
// (title, second, third), and the run's cooldown in seconds.
struct VoiceRun {
    // Element i of each name array belongs to slot first + i: the run {15, 4, ...} covers slots 15
    // to 18.
    uint32_t first;
    // Each array given must hold at least this many entries, because the expansion loop reads by
    // this count and has no other knowledge of their length.
    uint32_t count;
    // A null array pointer means the character has no line in the whole run; a null entry inside
    // an array empties only that one slot.
    const char* const* title;
    const char* const* second;
    const char* const* third;
    float cooldown;
};

// Keeps the gaps in the name arrays narrow. It is undefined right after them, since a macro would
// replace every later use of the same single-letter name.
#define N nullptr
// An array's letter gives the character (t title, s second, k third) and its number the first slot
// of its run. Slots 4 and 5 name the same asset here, so the title character has five distinct
// lines in six slots.
const char* const t1[] = {"WXG01079", "WXG01080", "WXG01081", "WXG01022", "WXG01022", "WXG01023"};
const char* const s1[] = {"OLGB01028_a", "OLGB01029_a", "OLGB01030_a", "OLGB01013_b", "OLGB01014_b", "OLGB01015_b"};
const char* const k1[] = {"KRGB01028A", "KRGB01029B", "KRGB01029B", "KRGB01013C", "KRGB01014A", "KRGB01015A"};
const char* const t7[] = {"WXG01066_c", "WXG01066_a", "WXG01067", "WXG01068_a", "WXG01068_d", "WXG01070"};
const char* const s7[] = {"OLGB01077_c", "OLGB01076_a", "OLGB01078_c", "OLGB01078_b", "OLGB01077_b", "OLGB01075_a"};
const char* const k7[] = {"KRGB01071B", "KRGB01072A", "KRGB01073A", "KRGB01069B", "KRGB01074A", "KRGB01067A"};
const char* const t13[] = {"WXG01069"};
const char* const s13[] = {"OLGB01074_d"};
const char* const k13[] = {"KRGB01070B"};
const char* const t14[] = {"B101_WX_win"};
const char* const s14[] = {"B101_Orl_win"};
const char* const k14[] = {"B101_Kesr_win"};
const char* const t15[] = {"WXG01017_a", "WXG01017_b", "WXG01018", "WXG01016"};
const char* const s15[] = {"OLGB01010_a", "OLGB01011_a", "OLGB01011_c", "OLGB01012_c"};
const char* const k15[] = {"KRGB01010A", "KRGB01011A", "KRGB01011B", "KRGB01012C"};
const char* const t19[] = {"WXG01019"};
const char* const s19[] = {"OLGB01036_c"};
const char* const k19[] = {"KRGB01012A"};
const char* const t20[] = {"WXG01076", "WXG01077", "WXG01078"};
const char* const t23[] = {"WXG01060_c", "WXG01058_b", "WXG01054_b"};
const char* const t26[] = {"WXG01055_d", "WXG01056_d", "WXG01057_c", "WXG01057_a", "WXG01056_a"};
// All three slots name one asset. The repeat check compares slot numbers, not names, so drawing
// from 31..33 can give the title character the same line twice running.
const char* const t31[] = {"WXG01030", "WXG01030", "WXG01030"};
const char* const s31[] = {"OLGB01016_a", "OLGB01017_b", "OLGB01018_a"};
const char* const k31[] = {"KRGB01016A", "KRGB01017A", "KRGB01018A"};
const char* const s34[] = {"OLGB01066_a", "OLGB01067_a", "OLGB01068_a"};
// The nulls fall on slots 39 to 41; without them KRGB01027A would slide from slot 42 down to 39,
// and the later names with it.
const char* const k37[] = {"KRGB01022A", "KRGB01023A", N, N, N, "KRGB01027A", "KRGB01059A", "KRGB01060A", "KRGB01061A"};
const char* const k46[] = {"KRGB01062A", "KRGB01063A", "KRGB01064A"};
const char* const s49[] = {"OLGB01037_a", "OLGB01038_a", "OLGB01039_a", "OLGB01040_a", "OLGB01041_a", "OLGB01042_a"};
const char* const k49[] = {"KRGB01040A", "KRGB01041A", "KRGB01042A", "KRGB01043A", "KRGB01044A", "KRGB01045A"};
const char* const t55[] = {"WXG01091", "WXG01092", "WXG01093_a", "WXG01094_b", "WXG01095"};
const char* const s55[] = {"OLGB01088_a", "OLGB01089_a", "OLGB01090_a", "OLGB01091", "OLGB01092"};
const char* const k55[] = {"KRGB01079A", "KRGB01080A", "KRGB01081A", "KRGB01082A", "KRGB01083A"};
const char* const t60[] = {"WXG01096", "WXG01097", "WXG01098", "WXG01099", "WXG01100",
                           "WXG01101", "WXG01102", "WXG01103", "WXG01104"};
const char* const s60[] = {"OLGB01093", "OLGB01094", "OLGB01095_a", "OLGB01096", "OLGB01097",
                           "OLGB01098", "OLGB01099", "OLGB01100", "OLGB01101"};
const char* const k60[] = {"KRGB01084A", "KRGB01085A", "KRGB01086A", "KRGB01087A", "KRGB01088A",
                           "KRGB01089A", "KRGB01090A", "KRGB01091A", "KRGB01092A"};
const char* const t69[] = {"WXG01105", "WXG01106", "WXG01107", "WXG01108", "WXG01109", "WXG01109", "WXG01110",
                           "WXG01111", "WXG01021", "WXG01021", "WXG01024", "WXG01025", "WXG01026"};
const char* const s69[] = {"OLGB01102", "OLGB01103", "OLGB01104", "OLGB01105", "OLGB01106", "OLGB01107", N,
                           "OLGB01108", "OLGB01029B", "OLGB01034_a", N, N, N};
const char* const k69[] = {"KRGB01093A", "KRGB01094A", "KRGB01095A", "KRGB01096A", "KRGB01097A", "KRGB01097A",
                           "KRGB01098A", "KRGB01099A", "KRGB01030A", "KRGB01030B", N, N, N};
// This run spans slots 82 to 88 and so crosses kPlayerVoiceGrowingSlots: at init 82 to 84 take the
// growing cooldown and a first wait, while 85 to 88 keep the flat 30 s and start ready.
const char* const t82[] = {"WXG01086_a", "WXG01086_b", "WXG01085_a", "WXG01084_a", "WXG01082_a", "WXG01059_a",
                           "WXG01083_a"};
// Some of these names also appear in the run from slot 49. Timers belong to slots, so OLGB01037_a
// in slots 49 and 82 has two separate cooldowns.
const char* const s82[] = {"OLGB01037_a", "OLGB01037_d", "OLGB01040_a", "OLGB01040_b", "OLGB01040_a", "OLGB01039_a",
                           "OLGB01041_a"};
const char* const k82[] = {"KRGB01040a", "KRGB01040b", "KRGB01044a", "KRGB01045a", "KRGB01045b", "KRGB01066C",
                           "KRGB01043a"};
const char* const s92[] = {"OLGB01033_c"};
// The same four assets appear again in the run from 97, at slots 101, 105, 108 and 110, with a
// cooldown of zero; here they carry 360 s.
const char* const t93[] = {"WXG01041_b", "WXG01042_c", "WXG01043_c", "WXG01044_b"};
const char* const s93[] = {"OLGB01052_b", "OLGB01053_b", "OLGB01054_b", "OLGB01055_c"};
const char* const k93[] = {"KRGB01054a", "KRGB01056b", "KRGB01057a", "KRGB01058a"};
// Twenty-one entries from slot 97 end at 117, the last voice slot, so this run cannot grow without
// raising kPlayerVoiceSlots.
const char* const t97[] = {"WXG01008",   N,            N,            "WXG01041_a", "WXG01041_b", "WXG01041_c",
                           "WXG01042_a", "WXG01042_b", "WXG01042_c", "WXG01043_a", "WXG01043_b", "WXG01043_c",
                           "WXG01044_a", "WXG01044_b", "WXG01044_c", "WXG01045_a", "WXG01045_b", "WXG01045_c",
                           "WXG01046_a", "WXG01046_b", "WXG01046_c"};
#undef N

const VoiceRun kVoice[] = {
    {1, 6, t1, s1, k1, 240.0f},
    {7, 6, t7, s7, k7, 120.0f},
    {13, 1, t13, s13, k13, 0.0f},
    {14, 1, t14, s14, k14, 0.0f},
    {15, 4, t15, s15, k15, 240.0f},
    {19, 1, t19, s19, k19, 30.0f},
    {20, 3, t20, nullptr, nullptr, 240.0f},
    {23, 3, t23, nullptr, nullptr, 0.0f},
    {26, 5, t26, nullptr, nullptr, 240.0f},
    {31, 3, t31, s31, k31, 90.0f},
    {34, 3, nullptr, s34, nullptr, 30.0f},
    {37, 9, nullptr, nullptr, k37, 20.0f},
    {46, 3, nullptr, nullptr, k46, 60.0f},
    {49, 6, nullptr, s49, k49, 360.0f},
    {55, 5, t55, s55, k55, 0.0f},
    {60, 9, t60, s60, k60, 240.0f},
    {69, 13, t69, s69, k69, 0.0f},
    {82, 7, t82, s82, k82, 30.0f},
    {92, 1, nullptr, s92, nullptr, 520.0f},
    {93, 4, t93, s93, k93, 360.0f},
    {97, 21, t97, nullptr, nullptr, 0.0f},
};
}  // namespace

// An index past the table yields slot 0, which has no names, so a bad slot number reads as an
// empty effect instead of running off the array. The reference points into constant static data
// and stays valid.
const zPlayerFxSlot& zEntPlayer_FxSlot(uint32_t slot) { return kFx[slot < kPlayerFxSlots ? slot : 0]; }

void zEntPlayer_VoiceSlots(zPlayerVoiceSlot (&out)[kPlayerVoiceSlots])
{
    // Slots that belong to no run, 0 and 89 to 91, keep these defaults and so have no name for any
    // character.
    for (zPlayerVoiceSlot& v : out) v = {{nullptr, nullptr, nullptr}, 0.65f, 0.0f};
    // Runs carry no volume, so this one exception survives the loop below. It must follow the
    // default fill, which would overwrite it.
    out[14].volume = 0.52f;
    for (const VoiceRun& r : kVoice) {
        for (uint32_t i = 0; i < r.count && r.first + i < kPlayerVoiceSlots; ++i) {
            zPlayerVoiceSlot& v = out[r.first + i];
            v.names[0] = r.title ? r.title[i] : nullptr;
            // Title-only runs such as {20, 3, ...} pass null here, so the array pointer has to be
            // tested before it is indexed.
            v.names[1] = r.second ? r.second[i] : nullptr;
            v.names[2] = r.third ? r.third[i] : nullptr;
            v.cooldown = r.cooldown;
        }
    }
}
