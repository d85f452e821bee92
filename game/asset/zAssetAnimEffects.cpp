// The effect callbacks that animation-table assets name, and the footstep
// sounds of the playable characters.
#include "engine/anim/xAnim.h"
#include "engine/entity/xEnt.h"
#include "engine/sound/xSnd.h"
#include "game/npc/zNPCCommon.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetAnimTable.h"

uint32_t s_wxFootSoundA, s_wxFootSoundB;
uint32_t s_krFootSoundA, s_krFootSoundB;
uint32_t s_orlFootSoundA, s_orlFootSoundB;

zAnimEffectCallback effectFuncList[kAnimEffectTypeCount] = {dummyEffectCB, soundEffectCB};

namespace {

// The sound ids that stand for "this character's next footstep".
constexpr uint32_t kWexleyStep = 0x42B584CB;
constexpr uint32_t kKessraStep = 0x56E1F71E;
constexpr uint32_t kOrlupStep = 0x331BDF8F;

// Every sound effect start advances it, footstep or not, for the whole run.
uint32_t sStepCount = 0;

} // namespace

void FootstepHackSceneEnter() {
    s_wxFootSoundA = xStrHash("WX_run1L");
    s_wxFootSoundB = xStrHash("WX_run1R");
    s_krFootSoundA = xStrHash("KR_run_kelpL");
    s_krFootSoundB = xStrHash("KR_run_kelpL");
    s_orlFootSoundA = xStrHash("Orl_run_rock_dryL");
    s_orlFootSoundB = xStrHash("Orl_run_rock_dryR");
}

uint32_t dummyEffectCB(uint32_t, xAnimActiveEffect*, xAnimSingle*, void*) { return 0; }

uint32_t soundEffectCB(uint32_t what, xAnimActiveEffect* active, xAnimSingle*, void* object) {
    if (what == kAnimEffectEnd) {
        xSndStop(active->handle);
        return 0;
    }
    if (what != kAnimEffectStart) return 0;
    const auto* snd = static_cast<const zAnimFxSound*>(xAnimEffectUserData(active->effect));
    // An NPC's own sound rules have the first say over its animations' sounds.
    if (zNPCCommon* npc = zNPCCommon_FromEnt(static_cast<xEnt*>(object))) {
        uint32_t handle = 0;
        const int32_t said = npc->SndPlayFromAFX(snd, &handle);
        if (said > 0) return handle;
        if (said < 0) return 0;
    }
    ++sStepCount;
    const bool footA = (sStepCount & 1) != 0;
    uint32_t step = 0;
    float factor = 0.0f;
    switch (snd->ID) {
    case kWexleyStep:
        step = footA ? s_wxFootSoundA : s_wxFootSoundB;
        factor = 0.6f;
        break;
    case kKessraStep:
        step = footA ? s_krFootSoundA : s_krFootSoundB;
        factor = 0.4f;
        break;
    case kOrlupStep:
        step = footA ? s_orlFootSoundA : s_orlFootSoundB;
        factor = 0.6f;
        break;
    default:
        return xSndPlay3D(snd->ID, 0.77f * snd->vol, snd->pitch, snd->priority, snd->flags,
                          static_cast<const xEnt*>(object), snd->radius, SND_CAT_GAME, 0.0f);
    }
    return xSndPlay(step, 0.77f * snd->vol * 0.65f * factor, snd->pitch, snd->priority, snd->flags, 0, SND_CAT_GAME,
                    0.0f);
}
