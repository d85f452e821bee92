/*
 * Turns preset numbers into filled lightning and streak settings, and starts streaks, bubble
 * bursts, splashes and the player's slip. The lightning and streak makers copy a row of a constant
 * table into the caller's struct, the lightning one adding random variation. Splashes go through
 * an NPC hazard that is acquired, configured and started here, while the slip is kept in the
 * shared globals.
 */
#include "game/npc/zNPCEffectPresets.h"

#include <algorithm>
#include <cmath>

#include "engine/fx/xFX.h"
#include "engine/math/xMath.h"
#include "engine/math/xMath3.h"
#include "game/fx/zFX.h"
#include "game/enemies/zNPCTypeSlick.h"
#include "game/fx/zLightning.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCParty.h"
#include "game/shell/zGlobals.h"

namespace {

// When jitter or random is set, first and second are not read; NPCC_MakeLightningInfo computes
// both angles from its own constants, and jitter is tested before random.
struct LytPreset {
    bool jitter;  // 100 and 8000 scaled by 1 +- 12.5 %
    bool random;  // 20 + 90r and 1280 + 12360r
    float first, second, third;
    int16_t segments;
    float fifth, width;
    uint8_t color[4];
    float sixth;
    uint32_t flags;
};

// Rows are picked by en_npclyt value, so their order must follow that enum.
const LytPreset g_lyt[NPC_LYT_NOMORE] = {
    {false, true, 20, 1280, 0.5f, 4, 0.2f, 0.3f, {255, 255, 255, 255}, 1.0f, 44},
    {false, true, 20, 1280, 0.5f, 10, 0.2f, 0.15f, {255, 0, 255, 255}, 1.0f, 44},
    {false, true, 20, 1280, 0.5f, 10, 0.2f, 0.15f, {32, 32, 255, 255}, 1.0f, 44},
    {true, false, 100, 8000, 0.1f, 4, 0.1f, 0.1f, {200, 200, 255, 255}, 0.15f, 3112},
    {false, true, 20, 1280, 0.5f, 4, 0.2f, 1.0f, {255, 255, 255, 255}, 1.0f, 44},
    {false, false, 20, 1280, 0.5f, 12, 0.2f, 0.4f, {150, 64, 128, 255}, 1.0f, 1064},
    {false, false, 20, 1280, 0.5f, 8, 0.2f, 0.3f, {150, 64, 128, 255}, 1.0f, 1064},
    {false, true, 20, 1280, 0.25f, 8, 0.1f, 0.1f, {32, 32, 255, 255}, 0.2f, 44},
};

struct StreakPreset {
    float freq, fade, life;
    iColor_tag a, b;
};

const StreakPreset g_streak[NPC_STRK_NOMORE] = {
    {0.0f, 4.0f, 1.0f, {240, 240, 64, 255}, {240, 240, 64, 64}},
    {0.0f, 1.2f, 0.65f, {64, 64, 64, 128}, {0, 0, 0, 255}},
    {-1.0f, 4.0f, 1.0f, {0, 255, 0, 255}, {176, 48, 0, 204}},
    {-1.0f, 4.0f, 1.0f, {102, 32, 64, 170}, {102, 32, 64, 170}},
    {0.02f, 4.0f, 1.0f, {240, 240, 240, 240}, {255, 255, 255, 255}},
    {0.1f, 4.0f, 1.0f, {240, 240, 240, 240}, {255, 255, 255, 255}},
    {0.03f, 4.0f, 1.0f, {240, 64, 240, 240}, {255, 64, 255, 255}},
    {0.03f, 4.0f, 1.0f, {64, 64, 240, 240}, {64, 64, 255, 255}},
};

constexpr float kSlipTime = 4.0f;
constexpr float kSlipFX = 0.01f;

}  // namespace

void StreakInfo::Defaults() {
    freq = 0.25f;
    alf_fade = 4.0f;
    alf_start = 1.0f;
    textureID = 0;
    color_a = {255, 255, 255, 255};
    color_b = {255, 255, 255, 255};
    taper = 1;
}

// An unknown preset leaves *out untouched, unlike NPCC_MakeStreakInfo, which still writes the
// defaults.
void NPCC_MakeLightningInfo(en_npclyt preset, _tagLightningAdd* out) {
    if (preset < 0 || preset >= NPC_LYT_NOMORE || !out) return;
    const LytPreset& p = g_lyt[preset];
    out->type = 3;
    if (p.jitter) {
        out->setup_degrees = 100.0f * (1.0f + 0.25f * (xurand() - 0.5f));
        out->move_degrees = 8000.0f * (1.0f + 0.25f * (xurand() - 0.5f));
    } else if (p.random) {
        out->setup_degrees = 20.0f + 90.0f * xurand();
        out->move_degrees = 1280.0f + 12360.0f * xurand();
    } else {
        out->setup_degrees = p.first;
        out->move_degrees = p.second;
    }
    // Half of the bolts move the other way, whichever branch set the speed.
    if (xrand() & 1) out->move_degrees = -out->move_degrees;
    out->rot_radius = p.third;
    out->total_points = p.segments;
    out->time = 1.0f;
    out->arc_height = p.fifth;
    out->thickness = p.width;
    for (int32_t i = 0; i < 4; ++i) out->color[i] = p.color[i];
    out->rand_radius = p.sixth;
    out->flags = p.flags;
}

void NPCC_MakeStreakInfo(en_npcstreak preset, StreakInfo* out) {
    if (!out) return;
    // The presets hold no texture or taper, so these come from the defaults, which also serve a
    // preset out of range.
    out->Defaults();
    if (preset < 0 || preset >= NPC_STRK_NOMORE) return;
    const StreakPreset& p = g_streak[preset];
    out->freq = p.freq;
    out->alf_fade = p.fade;
    out->alf_start = p.life;
    out->color_a = p.a;
    out->color_b = p.b;
}

uint32_t xFXStreakStart(const StreakInfo* info) {
    return xFXStreakStart(info->freq, info->alf_fade, info->alf_start, info->textureID, &info->color_a,
                          &info->color_b, info->taper);
}

uint32_t NPCC_StreakCreate(en_npcstreak preset) {
    // The static is refilled in full on each call, so nothing carries over from the previous
    // streak.
    static StreakInfo shared;
    NPCC_MakeStreakInfo(preset, &shared);
    return xFXStreakStart(&shared);
}

// Emits 320 particles: 16 rings 0.375 apart, from the centre's height up to 5.625 above it, with
// 20 in each. The ring's radius comes from ARCH3, whose argument runs from 0 to 0.9375.
void NPCC_BurstBubble(en_npcburst kind, const xVec3* centre) {
    const float twoPi = 2.0f * 3.14159265f;
    for (int32_t i = 0; i < 16; ++i) {
        const float h = 0.375f * float(i);
        const float R = 3.0f * ARCH3(0.5f * h / 3.0f);
        for (int32_t j = 0; j < 20; ++j) {
            // Each particle gets a random angle inside its own 18 degree slice, which keeps the
            // ring evenly filled without looking regular.
            const float a = std::clamp(3.14159265f / 10.0f * (float(j) + xurand()), 0.0f, twoPi);
            const float r1 = xurand(), r2 = xurand(), r3 = xurand();
            const xVec3 at{centre->x + R * std::sin(a) + 0.1f * 2.0f * (r1 - 0.5f),
                           centre->y + h + 0.1f * 2.0f * (r2 - 0.5f),
                           centre->z + R * std::cos(a) + 0.1f * 2.0f * (r3 - 0.5f)};
            if (kind == NPC_BURST_OILSHIELD)
                NPAR_EmitOilShieldPop(&at);
            else
                zFX_SpawnBubbleTrail(&at, 1);
        }
    }
}

// Life grows with size from 0.25 s at 1.5 to 1.15 s at 10: size 5.75 gives t = 0.5 and 0.7 s.
// Smaller sizes are raised to 1.5; above 10 the size is kept but the life stops growing. A
// negative size selects 1.5 and 0.35 s.
float NPCC_SplashSizeLife(float size, float* outLife) {
    if (size < 0.0f) {
        *outLife = 0.35f;
        return 1.5f;
    }
    const float t = std::clamp((size - 1.5f) / 8.5f, 0.0f, 1.0f);
    *outLife = 0.25f + t * (1.15f - 0.25f);
    return std::max(size, 1.5f);
}

void NPCC_MakeASplash(const xVec3* pos, float size) {
    float life = 0.0f;
    const float sz = NPCC_SplashSizeLife(size, &life);
    NPCHazard* haz = HAZ_Acquire();
    if (!haz) return;
    // A hazard that cannot be configured is handed back before leaving, as it was already
    // acquired.
    if (!haz->ConfigHelper(NPC_HAZ_VISSPLASH)) {
        haz->Discard();
        return;
    }
    haz->SetNPCOwner(nullptr);
    haz->typdata.radEnd = sz;
    haz->Start(pos, life);
}

void NPCC_Slick_MakePlayerSlip(zNPCCommon* slick) {
    // Taking the larger value means a new slip never shortens a longer one already running.
    globals.slipTimer = std::max(globals.slipTimer, kSlipTime);
    globals.slipFX = kSlipFX;
    // The type id is checked before the downcast, since the caller may pass any NPC or null.
    if (slick && slick->npcTypeId == kNPCTypeSlick) static_cast<zNPCSlick*>(slick)->YouOwnSlipFX();
}

zNPCCommon* NPCC_SlipFXOwner() { return g_slick_slipfx_owner; }
