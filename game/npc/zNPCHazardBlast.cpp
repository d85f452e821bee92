// Hazards that stay in one place and grow, pulse or rise for their short
// life: explosions, the shock prod, blasts and the visual splash.
#include <cmath>

#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "game/fx/zFX.h"
#include "game/fx/zLightning.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCHazardInternal.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCParty.h"

namespace {

// Every fourth step of any tube-robot blast, shared by them all.
int32_t sPipsySparkleCount = 3;

float u() { return xurand(); }

zLightning* prodBolt(xVec3* from, xVec3* to, float life)
{
    _tagLightningAdd info = {};
    NPCC_MakeLightningInfo(NPC_LYT_CATTLEPROD, &info);
    info.start = from;
    info.end = to;
    info.time = life;
    return zLightningAdd(&info);
}

}  // namespace

// Sends the explosion message once per hazard: cnt_scratch is the latch, set after sending. It
// waits until pam_interp passes 0.7 and gives the final radius, not the current one, so the
// message covers the full reach.
void NPCHazard::AreaWarning()
{
    if (cnt_scratch != 0 || !npc_owner || !(flg_hazard & HAZ_FLG_HURTPLAYER) || pam_interp <= 0.7f) return;
    zNPCMsg_AreaNPCExplodeNoRobo(npc_owner, typdata.radEnd, &pos_hazard);
    cnt_scratch = 1;
}

// The slam belongs to the fresh step alone, while the trail repeats on every step with pam_interp
// below 0.16. Its spread follows the final radius: a radEnd of 5 gives 2 on each axis.
void NPCHazard::DeathStar()
{
    if (flg_hazard & HAZ_FLG_FRESH) zFX_SpawnBubbleSlam(&pos_hazard, 30, 2.0f * kHazPi, 5.0f, 2.0f);
    if (pam_interp < 0.16f) {
        const float s = 0.4f * typdata.radEnd;
        const xVec3 posRnd = {s, s, s}, velRnd = {2.0f, 2.0f, 2.0f};
        zFX_SpawnBubbleTrail(&pos_hazard, 20, &posRnd, &velRnd);
    }
}

void NPCHazard::FodBombBubbles()
{
    if (flg_hazard & HAZ_FLG_FRESH) {
        const xVec3 at = pos_hazard + xVec3{0.0f, -0.5f, 0.0f};
        const xVec3 posRnd = {0.1f, 2.0f, 0.1f}, velRnd = {2.0f, 12.0f, 2.0f};
        zFX_SpawnBubbleTrail(&at, 256, &posRnd, &velRnd);
    } else if (tmr_remain < 0.2f) {
        // k climbs from 0.75 to 1 over the last 0.2 seconds, so each slam is stronger than the one
        // before. With 0.1 left it is 0.875, which makes the fourth argument 3.5.
        const float k = LERP(1.0f - tmr_remain / 0.2f, 0.75f, 1.0f);
        zFX_SpawnBubbleSlam(&pos_hazard, 24, kHazPi, 4.0f * k, k);
    }
}

void NPCHazard::Upd_Explode(float)
{
    typdata.radCur = LERP(ARCH(pam_interp), typdata.radStart, typdata.radEnd);
    TouchPlayerSphere(typdata.radCur);
    DeathStar();
}

void NPCHazard::Upd_FodBomb(float)
{
    typdata.radCur = SMOOTH(pam_interp, typdata.radStart, typdata.radEnd);
    TouchPlayerSphere(typdata.radCur);
    AreaWarning();
    FodBombBubbles();
}

void NPCHazard::Upd_PuppyNuke(float)
{
    // The half sine swells to radEnd at the middle of the life and falls back to radStart at the
    // end. With radii 1 and 5, pam_interp 0.5 gives 5 and 0.75 gives about 3.8, so the area
    // warning goes out while the blast is already shrinking.
    typdata.radCur = LERP(std::sin(kHazPi * pam_interp), typdata.radStart, typdata.radEnd);
    TouchPlayerSphere(typdata.radCur);
    AreaWarning();
    FodBombBubbles();
}

void NPCHazard::Upd_VroonBoom(float)
{
    typdata.radCur = LERP(pam_interp, typdata.radStart, typdata.radEnd);
    TouchPlayerSphere(typdata.radCur);
    AreaWarning();
}

// The radius pulses on a half sine, and the touch test starts only after a quarter second. The
// fresh step creates two bolts that last as long as the hazard; later steps just move their ends,
// the second mirroring the first in height.
void NPCHazard::Upd_CattleProd(float)
{
    const float r = LERP(std::sin(kHazPi * pam_interp), typdata.radStart, typdata.radEnd);
    typdata.radCur = r;
    if (Elapsed() > 0.25f) TouchPlayerSphere(r);
    HAZCattleProd& prod = typdata.prod;
    if (flg_hazard & HAZ_FLG_FRESH) {
        const float ox = u() * r + 0.05f, oy = u() * r + 0.05f, oz = u() * r + 0.05f;
        xVec3 from = pos_hazard;
        xVec3 to = pos_hazard + xVec3{ox, oy, oz};
        prod.bolt[0] = prodBolt(&from, &to, tmr_remain);
        to = pos_hazard + xVec3{ox, -oy, oz};
        prod.bolt[1] = prodBolt(&from, &to, tmr_remain);
        return;
    }
    xVec3 off;
    const float tanim = npc_owner ? npc_owner->AnimTimeCurrent() : 0.0f;
    // Between 0.8 and 1.0 of the owner's animation time the bolts reach forward along its facing,
    // with a sideways shift of at most 0.2 r. Otherwise, or with no owner, they flicker at random.
    if (npc_owner && tanim > 0.8f && tanim < 1.0f) {
        off = *NPCC_faceDir(npc_owner) * r + *NPCC_rightDir(npc_owner) * (0.2f * u());
    } else {
        const float ox = u(), oy = u(), oz = u();
        off = {r * ox, r * oy, r * oz};
    }
    xVec3 from = pos_hazard;
    xVec3 to = pos_hazard + off;
    // Either bolt may be null, so each is tested on its own.
    if (prod.bolt[0]) zLightningModifyEndpoints(prod.bolt[0], &from, &to);
    to = pos_hazard + xVec3{off.x, -off.y, off.z};
    if (prod.bolt[1]) zLightningModifyEndpoints(prod.bolt[1], &from, &to);
}

void NPCHazard::Upd_PipsyBlast(float)
{
    const float r = LERP(pam_interp, typdata.radStart, typdata.radEnd);
    typdata.radCur = r;
    TouchPlayerSphere(r);
    // The counter is shared, so two live blasts run it down together: one sparkle comes every
    // second frame, not one from each blast every fourth. The radius and touch test must stay
    // above this return, or they would be skipped on most steps.
    if (--sPipsySparkleCount >= 0) return;
    sPipsySparkleCount = 3;
    const float a = u(), b = u(), c = u();
    // The point is drawn from a cube of half side r, so corner points can lie outside the blast
    // sphere. The velocity below has no downward part, since vb is not centred on zero.
    const xVec3 at = pos_hazard + xVec3{2.0f * (a - 0.5f) * r, 2.0f * (b - 0.5f) * r, 2.0f * (c - 0.5f) * r};
    const float va = u(), vb = u(), vc = u();
    const xVec3 vel = xVec3{2.0f * (va - 0.5f), vb, 2.0f * (vc - 0.5f)} * 8.0f;
    NPAR_EmitTubeSparklies(&at, &vel);
}

void NPCHazard::Upd_TikiThunder(float)
{
    typdata.radCur = LERP(pam_interp, typdata.radStart, typdata.radEnd);
    TouchPlayerSphere(typdata.radCur);
}

void NPCHazard::Upd_Mushroom(float dt)
{
    // Position moves by the old velocity before acceleration changes it; swapping the two lines
    // would alter the path.
    pos_hazard += typdata.mush.vel * dt;
    typdata.mush.vel += typdata.mush.acc * dt;
    typdata.radCur = LERP(pam_interp, typdata.radStart, typdata.radEnd);
    TouchPlayerSphere(typdata.radCur);
    if (g_pemit_default) {
        // The emitter settings are shared, so the position has to be written again before each
        // emission.
        g_parf_default.pos = pos_hazard;
        xParEmitterEmitCustom(g_pemit_default, dt, &g_parf_default);
    }
}

void NPCHazard::Upd_Patriot(float) {}

// Purely visual: the player is not tested for touch. The radius is updated even without a model,
// but shrapnel and spray need one. It must be set before the spray, which reads radCur.
void NPCHazard::Upd_VisSplash(float)
{
    const float r = LERP(pam_interp, typdata.radStart, typdata.radEnd);
    typdata.radCur = r;
    if (!mdl_hazard) return;
    if (flg_hazard & HAZ_FLG_FRESH) {
        xVec3 up = *Up();
        HazShrapnelStart(g_data_hazshrap[4], mdl_hazard, &up);
    }
    VisSplashSparklies();
}

void NPCHazard::VisSplashSparklies()
{
    const float r = typdata.radCur;
    for (int i = 0; i < 8; ++i) {
        const float a = u(), b = u();
        xVec3 dir = *At() * (2.0f * (a - 0.5f)) + *Right() * (2.0f * (b - 0.5f));
        const float len = dir.length();
        // Scaling by r / len puts all eight sprays on the rim of a circle spanned by At and Right.
        // A direction of nearly zero length falls back to the centre, which avoids dividing by
        // zero.
        dir = len > kHazTiny ? dir * (r / len) : xVec3{0.0f, 0.0f, 0.0f};
        const xVec3 at = dir + *Up() * 0.2f + pos_hazard;
        const xVec3 vel = *Up() * 3.5f;
        NPAR_EmitVSSpray(&at, &vel);
    }
}
