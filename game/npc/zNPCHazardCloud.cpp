// The storm cloud: drifts after the player, flickers warning bolts while the
// player is elsewhere and strikes a player who stays under it. It is tied to
// the robot that spat it.
#include <cmath>

#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/particles/xParEmitter.h"
#include "game/fx/zLightning.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCHazardInternal.h"
#include "game/npc/zNPCSupport.h"
#include "game/shell/zGlobals.h"

namespace {

zLightning* cloudBolt(int32_t preset, xVec3* from, xVec3* to)
{
    _tagLightningAdd info = {};
    NPCC_MakeLightningInfo(en_npclyt(preset), &info);
    info.start = from;
    info.end = to;
    info.time = 1.5f;
    return zLightningAdd(&info);
}

// Takes the pointer by reference and clears it, because the cloud reads a null bolt as leave to
// make a new one.
void killBolt(zLightning*& bolt)
{
    if (bolt) zLightningKill(bolt);
    bolt = nullptr;
}

}  // namespace

void NPCHazard::Upd_MonCloud(float dt)
{
    HAZMonCloud& c = typdata.cloud;
    const xVec3 P = *xEntGetPos(&globals.player);

    // The value -1 stands for no owner. It fails the later tests for more than 2.0, so an
    // ownerless cloud drifts but makes neither warning nor strike bolts.
    float ownerDs2 = -1.0f;
    xVec3 awayDir = {0.0f, 0.0f, 0.0f};
    if (npc_owner) {
        xVec3 v;
        ownerDs2 = npc_owner->XZDstSqToPos(&pos_hazard, &v, nullptr);
        // Directly over the owner there is no direction to normalise, so the owner's right is used
        // with a distance of 1, still near enough to trigger the push below.
        if (ownerDs2 < 0.00001f) {
            awayDir = *NPCC_rightDir(npc_owner);
            ownerDs2 = 1.0f;
        } else {
            awayDir = v * (1.0f / std::sqrt(ownerDs2));
        }
        const xVec3 fromHome = pos_hazard - c.home;
        if (!npc_owner->IsHealthy() || fromHome.length2() > c.leash * c.leash) {
            // Taking the minimum caps the time left at one second without restarting the countdown
            // on later steps.
            tmr_remain = std::min(tmr_remain, 1.0f);
        } else if (!xEntIsVisible(npc_owner) || globals.activeCutsceneMgr) {
            tmr_remain = -1.0f;
            MarkForRecycle();
        }
    }
    if (globals.health < 1) tmr_remain = std::min(tmr_remain, 1.0f);

    xVec3 v = P - pos_hazard;
    // The cloud heads for a point 4 units above the player.
    v.y += 4.0f;
    if (ownerDs2 >= 0.0f && ownerDs2 < 2.0f) {
        // Within about 1.41 units of the owner, awayDir replaces the pursuit. Dividing by the
        // distance makes the push stronger close in: at 0.5 units the step is twice speed * dt.
        pos_hazard += awayDir * (c.speed * dt / std::sqrt(ownerDs2));
    } else {
        const float len = v.length();
        if (len > 0.1f)
            pos_hazard += v * (c.speed * dt / len);
        else
            pos_hazard += xVec3{v.x * 0.75f * dt, v.y, v.z * 0.75f * dt};
    }

    const float e = tym_lifespan - tmr_remain;
    const float dr = typdata.radEnd - typdata.radStart;
    // The radius grows over the first quarter second and shrinks over the last; 0.125 seconds in,
    // it is half of dr.
    if (e < 0.25f)
        typdata.radCur = 4.0f * e * dr;
    else if (tmr_remain > 0.25f)
        typdata.radCur = typdata.radEnd;
    else
        typdata.radCur = 4.0f * tmr_remain * dr;

    if (flg_hazard & HAZ_FLG_HURTPLAYER) TouchPlayerSphere(typdata.radCur);

    const xVec3 d = P - pos_hazard;
    const float dxz2 = d.x * d.x + d.z * d.z;
    // Charge counts the seconds the player stays within 1 unit sideways and 10 in height, and
    // leaving resets it. Once a strike bolt is out the sideways limit is dropped, so the charge
    // can run on and retire the bolt.
    if (dxz2 > 1.0f && !c.strikeBolt)
        c.charge = 0.0f;
    else if (std::fabs(d.y) > 10.0f)
        c.charge = 0.0f;
    else
        c.charge += dt;

    if (!c.strikeBolt) {
        if (dxz2 > 2.0f && ownerDs2 > 2.0f) {
            const int32_t n = int32_t(e);
            // Warnings show in odd seconds of the cloud's age: at 1.3 the bolt is up, at 2.4 it is
            // removed. Clearing it lets the next odd second pick a new point and play the sound
            // again.
            if (n & 1) {
                if (!c.warnBolt) {
                    if (npc_owner) npc_owner->SndPlayRandom(14);
                    const float r = typdata.radCur;
                    const float a = xurand(), b = xurand();
                    c.strikePoint = pos_hazard + xVec3{2.0f * (a - 0.5f) * r, -7.0f, 2.0f * (b - 0.5f) * r};
                    xCollis coll = {};
                    // When something blocks the way, the end is raised to about the hit: a hit at
                    // 5 lifts it by 2, leaving it 5 below the cloud instead of 7.
                    if (!NPCC_HaveLOSToPos(&pos_hazard, &c.strikePoint, 10.0f, nullptr, &coll))
                        c.strikePoint.y += 7.0f - coll.dist;
                    xVec3 from = pos_hazard;
                    c.warnBolt = cloudBolt(5, &from, &c.strikePoint);
                } else {
                    xVec3 from = pos_hazard;
                    zLightningModifyEndpoints(c.warnBolt, &from, &c.strikePoint);
                    if (g_pemit_zapwarn) {
                        g_parf_zapwarn.pos = c.strikePoint;
                        xParEmitterEmitCustom(g_pemit_zapwarn, dt, &g_parf_zapwarn);
                    }
                }
            } else {
                killBolt(c.warnBolt);
                c.strikePoint = {0.0f, 0.0f, 0.0f};
            }
        } else {
            killBolt(c.warnBolt);
            c.strikePoint = {0.0f, 0.0f, 0.0f};
        }
    }

    // The player is hurt once, when the strike bolt is made. The bolt is removed after charge
    // passes 1.25, and the reset to zero means another full second under the cloud before the next
    // strike.
    if (c.charge > 1.0f) {
        if (c.strikeBolt) {
            if (c.charge > 1.25f) {
                killBolt(c.strikeBolt);
                c.charge = 0.0f;
            }
        } else if (ownerDs2 > 2.0f) {
            xVec3 from = pos_hazard, to = P;
            c.strikeBolt = cloudBolt(6, &from, &to);
            HurtThePlayer();
        }
    }
}
