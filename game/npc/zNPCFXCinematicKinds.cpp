// The effect kinds of the NPC cinematic tables: each update starts its
// effect on the first update it sees and stops it when finishing; the bone
// functions act only for the cutscene model their entry names.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/entity/xEnt.h"
#include "engine/fx/xFX.h"
#include "engine/particles/xParEmitter.h"
#include "engine/util/xString.h"
#include "game/fx/zFX.h"
#include "game/fx/zLightning.h"
#include "game/fx/zParCmd.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCFXCinematic.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"

namespace {

int32_t whole(float v) { return static_cast<int32_t>(v); }
int32_t modelOf(const NCINEntry* e) { return whole(e->posA[1].x); }
int32_t boneOf(const NCINEntry* e) { return whole(e->posA[1].y); }
bool first(const NCINEntry* e) { return (e->flg_entry & NCIN_FLG_FIRST) != 0; }
void done(NCINEntry* e) { e->flg_entry |= NCIN_FLG_DONE; }

xVec3 v3(const RwV3d& v) { return {v.x, v.y, v.z}; }

// A bone index beyond the model's bones names nothing: the entry is left
// alone rather than read past the matrices.
bool boneFits(RpAtomic* model, int32_t bone) {
    return bone >= 0 && static_cast<uint32_t>(bone) <= NCIN_BoneCount(model);
}

// The world position of bone b (bone 0 is the root, the others relative to it).
xVec3 boneWorld(const RwMatrixTag* bones, int32_t b) {
    xVec3 p = v3(bones[b].pos);
    if (b >= 1) p = {p.x + bones[0].pos.x, p.y + bones[0].pos.y, p.z + bones[0].pos.z};
    return p;
}

bool mine(const NCINEntry* e, uint32_t index) { return modelOf(e) == static_cast<int32_t>(index); }

xParEmitter* emitterNamed(const char* name) { return zParEmitterFind(xStrHash(name)); }

}  // namespace

uint32_t NCIN_BoneCount(const RpAtomic* model) { return iModelNumBones(const_cast<RpAtomic*>(model)); }

// Kinds 2 and 3: a bubble slam on the first update.
void NCIN_BubSlam(const zCutsceneMgr*, NCINEntry* e, int32_t) {
    if (first(e)) {
        if (e->typ_effect == 2) zFX_SpawnBubbleSlam(&e->posA[0], 128, 3.14159265f, 5.0f, 5.0f);
        else zFX_SpawnBubbleSlam(&e->posA[0], 64, 3.14159265f, 2.0f, 2.0f);
    }
    done(e);
}

// Kind 6: a trail bubble at the model's root, and at bone b when b > 0.
void NCIN_BubTrailBone_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                          uint32_t) {
    if (!mine(e, index)) return;
    const int32_t b = boneOf(e);
    if (b > 0 && !boneFits(model, b)) return;
    xVec3 p = v3(bones[0].pos);
    if (b > 0) p = {p.x + bones[b].pos.x, p.y + bones[b].pos.y, p.z + bones[b].pos.z};
    zFX_SpawnBubbleTrail(&p, 1);
}

// Kinds 37 and 38: 16 bubble hits at P0 on the first update, 3 on each one.
void NCIN_BubHit(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (finishing) {
        done(e);
        return;
    }
    zFX_SpawnBubbleHit(&e->posA[0], first(e) ? 16 : 3);
}

namespace {
void trailAtRoot(NCINEntry* e, uint32_t index, uint32_t model, const RwMatrixTag* bones) {
    (void)e;
    if (index != model) return;
    const xVec3 p = v3(bones[0].pos);
    zFX_SpawnBubbleTrail(&p, 4);
}
}  // namespace

// Kinds 13 and 14: four trail bubbles a frame at the root of model 7 or 4.
void NCIN_BoneTrail_Upd(const zCutsceneMgr* m, NCINEntry* e, int32_t f) { NCIN_Generic_Upd(m, e, f); }
void NCIN_BoneTrail_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic*, RwMatrixTag* bones, uint32_t index, uint32_t) {
    trailAtRoot(e, index, 7, bones);
}
void NCIN_BombTrail_Upd(const zCutsceneMgr* m, NCINEntry* e, int32_t f) { NCIN_Generic_Upd(m, e, f); }
void NCIN_BombTrail_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic*, RwMatrixTag* bones, uint32_t index, uint32_t) {
    trailAtRoot(e, index, 4, bones);
}

// Kind 20: a glow aura at bone b of model m.
void NCIN_SpatGlow_Upd(const zCutsceneMgr* m, NCINEntry* e, int32_t f) { NCIN_Generic_Upd(m, e, f); }
void NCIN_SpatGlow_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                      uint32_t) {
    const int32_t b = boneOf(e);
    if (!mine(e, index) || !boneFits(model, b)) return;
    const xVec3 p = v3(bones[b].pos);
    const uint8_t colour[4] = {uint8_t(e->posB[0].x), uint8_t(e->posB[0].y), uint8_t(e->posB[0].z),
                               uint8_t(e->posB[1].x)};
    xFXAuraAdd(reinterpret_cast<xBase*>(e), &p, colour, e->posB[1].y);
}

// Kind 21: a trail bubble at every bone but the root of a model chosen by time.
void NCIN_HookRecoil_Upd(const zCutsceneMgr* m, NCINEntry* e, int32_t f) { NCIN_Generic_Upd(m, e, f); }
void NCIN_HookRecoil_AR(const zCutsceneMgr* mgr, NCINEntry*, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                        uint32_t) {
    const float t = mgr && mgr->csn ? mgr->csn->Time : 0.0f;
    const uint32_t want = t < 7.3667f ? 5 : t < 12.8f ? 1 : 2;
    if (index != want) return;
    const uint32_t n = NCIN_BoneCount(model);
    for (uint32_t b = 1; b <= n; ++b) {
        const xVec3 p = boneWorld(bones, int32_t(b));
        zFX_SpawnBubbleTrail(&p, 1);
    }
}

// Kind 30: trail bubbles at bones: every second bone of model 0, five
// bones of models 2 and 3.
void NCIN_MidFish_Upd(const zCutsceneMgr* m, NCINEntry* e, int32_t f) { NCIN_Generic_Upd(m, e, f); }
void NCIN_MidFish_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic* model, RwMatrixTag* bones, uint32_t index, uint32_t) {
    auto at = [&](int32_t b) {
        if (!boneFits(model, b)) return;
        const xVec3 p = boneWorld(bones, b);
        zFX_SpawnBubbleTrail(&p, 1);
    };
    if (index == 0)
        for (int32_t b = 0; b <= 22; b += 2) at(b);
    if (index == 2 || index == 3)
        for (int32_t b : {11, 16, 27, 36, 41}) at(b);
}

// Kinds 39 and 47: a shock-wave emitter that grows until its radius passes 10.
void NCIN_B101Shockwave_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    xParEmitter* em = reinterpret_cast<xParEmitter*>(e->run[0]);
    if (finishing) {
        if (em) em->emit_flags &= static_cast<uint8_t>(~XPAREMIT_ON);
        done(e);
        return;
    }
    if (first(e)) {
        em = emitterNamed("PAREMIT_SHOCKWAVE");
        if (!em || !em->tasset) {
            done(e);
            return;
        }
        e->run[0] = reinterpret_cast<uintptr_t>(em);
        em->tasset->shape.sphere.radius = 1.0f;
        em->tasset->pos = e->posA[0];
    }
    if (!em) return;
    float& r = em->tasset->shape.sphere.radius;
    r += 20.0f * globals.frameTime / std::sqrt(std::max(r, 0.0001f));
    em->emit_flags |= XPAREMIT_ON;
    if (r > 10.0f) {
        em->emit_flags &= static_cast<uint8_t>(~XPAREMIT_ON);
        done(e);
    }
}

// Kind 50: four scene objects hidden for the window.
void NCIN_B201HideBelt_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    static const char* const kNames[4] = {"CONVEYOR BELT 03", "ROLLER_MECH 07", "ROLLER_MECH 08", "ROLLER_MECH 09"};
    if (first(e) && !finishing) {
        for (int i = 0; i < 4; ++i) {
            xBase* b = zSceneFindObject(xStrHash(kNames[i]));
            if (!b || !(b->flags & XBASE_ENTITY)) continue;
            e->run[i] = reinterpret_cast<uintptr_t>(b);
            xEntHide(reinterpret_cast<xEnt*>(b));
        }
    }
    if (finishing) {
        for (int i = 0; i < 4; ++i)
            if (e->run[i]) xEntShow(reinterpret_cast<xEnt*>(e->run[i]));
        done(e);
    }
}

// Kind 51: goo emission driven by a lever bone.
void NCIN_GooLever_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    xParEmitter* em = reinterpret_cast<xParEmitter*>(e->run[0]);
    if (first(e) && !finishing) {
        em = emitterNamed("FUDGE_EMIT");
        if (!em) {
            done(e);
            return;
        }
        e->run[0] = reinterpret_cast<uintptr_t>(em);
        em->rate = 0.0f;
    }
    if (finishing) {
        if (em) em->rate = 0.0f;
        done(e);
    }
}
void NCIN_GooLever_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                      uint32_t) {
    xParEmitter* em = reinterpret_cast<xParEmitter*>(e->run[0]);
    const int32_t b = boneOf(e);
    if (!em || !mine(e, index) || !boneFits(model, b)) return;
    em->rate = std::max(0.0f, -400.0f * bones[b].at.y);
}

// Kind 53: a rate-driven bubble stream from a bone. Run words: the
// accumulator and the last position and velocity (as floats).
void NCIN_BubbleTrail_Upd(const zCutsceneMgr* m, NCINEntry* e, int32_t finishing) {
    float* w = reinterpret_cast<float*>(e->run);
    if (first(e) && !finishing) {
        w[0] = 0.0f;
        w[1] = 1e38f;  // the last position, unset
    }
    NCIN_Generic_Upd(m, e, finishing);
}
void NCIN_BubbleTrail_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                         uint32_t) {
    const int32_t b = boneOf(e);
    if (!mine(e, index) || !boneFits(model, b)) return;
    float* w = reinterpret_cast<float*>(e->run);  // 0 accumulator, 1..3 last position
    w[0] += e->posA[1].z * globals.frameTime;
    const int32_t n = whole(w[0]);
    if (n < 1) return;
    w[0] -= float(n);
    const RwMatrixTag& F = bones[b];
    const xVec3 origin = boneWorld(bones, b);
    const xVec3 p0 = e->posA[0];
    const xVec3 pos = {origin.x + F.right.x * p0.x + F.up.x * p0.y + F.at.x * p0.z,
                       origin.y + F.right.y * p0.x + F.up.y * p0.y + F.at.y * p0.z,
                       origin.z + F.right.z * p0.x + F.up.z * p0.y + F.at.z * p0.z};
    if (w[1] >= 1e37f) w[1] = pos.x, w[2] = pos.y, w[3] = pos.z;
    for (int32_t i = 0; i < n; ++i) {
        const float t = float(i + 1) / float(n);
        const xVec3 p = {w[1] + (pos.x - w[1]) * t, w[2] + (pos.y - w[2]) * t, w[3] + (pos.z - w[3]) * t};
        zFX_SpawnBubbleTrail(&p, 1);
    }
    w[1] = pos.x, w[2] = pos.y, w[3] = pos.z;
}

void NCIN_Inert_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t) { done(e); }

// Kinds 8 and 29: a bolt from P0 to P1 for the window and half a second
// more, in the jellies' look (8) or the storm cloud's (29); run word 0 keeps
// it. A look its preset leaves unfilled starts no bolt.
void NCIN_Zapper(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    auto* bolt = reinterpret_cast<zLightning*>(e->run[0]);
    if (finishing) {
        if (bolt) zLightningKill(bolt);
        e->run[0] = 0;
        done(e);
        return;
    }
    if (!first(e) || bolt) return;
    _tagLightningAdd add{};
    NPCC_MakeLightningInfo(e->typ_effect == 29 ? en_npclyt(6) : NPC_LYT_JELLYPINK, &add);
    if (add.type != 3) return;
    add.start = &e->posA[0];
    add.end = &e->posA[1];
    add.time = e->tym_end - e->tym_beg + 0.5f;
    e->run[0] = reinterpret_cast<uintptr_t>(zLightningAdd(&add));
}

// The matrix of bone P1.y, in the world (the root's position added for a
// bone other than the root).
void get_bone_matrix(xMat4x3* out, const NCINEntry* e, const RwMatrixTag* bones) {
    const int32_t b = boneOf(e);
    const RwMatrixTag& m = bones[b];
    out->right = v3(m.right), out->up = v3(m.up), out->at = v3(m.at);
    out->pos = boneWorld(bones, b);
}

namespace {

// Kind 54: a scene emitter of the entity-bone type fed from a bone of a
// cutscene model. Run word 0 keeps the emitter.
void bonePar(NCINEntry* e, const char* emitter, int32_t finishing) {
    if (finishing) {
        done(e);
        return;
    }
    if (!first(e)) return;
    xParEmitter* em = emitterNamed(emitter);
    if (!em || !em->tasset || em->tasset->emit_type != 15) {
        done(e);
        return;
    }
    e->run[0] = reinterpret_cast<uintptr_t>(em);
    if (e->posA[1].y < 0.0f) e->posA[1].y = float(em->tasset->shape.entbone.bone) + 0.1f;
    e->posB[0] = {1e9f, 1e9f, 1e9f};
}

}  // namespace

#define NCIN_BONE_PAR(fn, emitter) \
    void fn(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) { bonePar(e, emitter, finishing); }
NCIN_BONE_PAR(NCIN_Par_BGRUTT_JET_1_Upd, "PAREMIT_BGRUTT_JET_1")
NCIN_BONE_PAR(NCIN_Par_BGRUTT_JET_2_Upd, "PAREMIT_BGRUTT_JET_2")
NCIN_BONE_PAR(NCIN_Par_BGRUTT_WXB_FLAMES_1_Upd, "PAREMIT_WXB_FLAMES_1")
NCIN_BONE_PAR(NCIN_Par_BGRUTT_WXB_FLAMES_2_Upd, "PAREMIT_WXB_FLAMES_2")
NCIN_BONE_PAR(NCIN_Par_BGRUTT_WXB_JET_1_Upd, "PAREMIT_WXB_JET_1")
NCIN_BONE_PAR(NCIN_Par_BGRUTT_WXB_JET_2_Upd, "PAREMIT_WXB_JET_2")
NCIN_BONE_PAR(NCIN_Par_BGRUTT_WXB_SMOKE_1_Upd, "PAREMIT_WXB_SMOKE_1")
NCIN_BONE_PAR(NCIN_Par_BGRUTT_WXB_SMOKE_2_Upd, "PAREMIT_WXB_SMOKE_2")
NCIN_BONE_PAR(NCIN_Par_CIN_BIGVROON_SMOKE_Upd, "PAREMIT_CIN_BIGVROON_SMOKE")
NCIN_BONE_PAR(NCIN_Par_CIN_BIGVROON_SPAWN_Upd, "PAREMIT_CIN_BIGVROON_SPAWN")
NCIN_BONE_PAR(NCIN_Par_CIN_PLATFORM_JETS_Upd, "PAREMIT_CIN_PLATFORM_JETS")
#undef NCIN_BONE_PAR

void NCIN_EntityBonePar_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                           uint32_t) {
    xParEmitter* em = reinterpret_cast<xParEmitter*>(e->run[0]);
    const int32_t b = boneOf(e);
    if (!em || !mine(e, index) || !boneFits(model, b)) return;
    xMat4x3 frame;
    get_bone_matrix(&frame, e, bones);
    // The emitter's own update for a bone emitter, at the cutscene bone: the
    // bone's motion since the last frame is carried only when the emitter
    // asks for it and stays below 5 units.
    const xVec3 at = frame.pos;
    xVec3 motion = {at.x - e->posB[0].x, at.y - e->posB[0].y, at.z - e->posB[0].z};
    if (!(em->tasset->emit_flags & XPAREMIT_SOURCE_MOTION) ||
        motion.x * motion.x + motion.y * motion.y + motion.z * motion.z > 25.0f)
        motion = {0, 0, 0};
    e->posB[0] = at;
    xParEmitterCustomSettings s{};
    s.custom_flags = XPAREMIT_CUSTOM_POS;
    s.pos = at;
    xBase* source = em->source;
    const uint8_t flags = em->emit_flags;
    em->source = nullptr;
    em->emit_flags = static_cast<uint8_t>(flags & ~XPAREMIT_SOURCE_MOTION);
    em->last_pos = {at.x - motion.x, at.y - motion.y, at.z - motion.z};
    xParEmitterEmitCustom(em, globals.frameTime, &s);
    em->source = source;
    em->emit_flags = flags;
}

// The kinds whose services (hazards, bolts, streaks, cones, splashes,
// particle parties, debris, the bosses) are not built yet: inert, their
// entries end on their first update.
#define NCIN_INERT(fn) \
    void fn(const zCutsceneMgr* m, NCINEntry* e, int32_t f) { NCIN_Inert_Upd(m, e, f); }
#define NCIN_INERT_AR(fn) \
    void fn(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t) {}
NCIN_INERT(NCIN_BubWipe)
NCIN_INERT(NCIN_WaterSplash)
NCIN_INERT(NCIN_HazProjShoot)
NCIN_INERT(NCIN_OilHazard)
NCIN_INERT(NCIN_HazVVSteam_Upd)
NCIN_INERT_AR(NCIN_HazVVSteam_AR)
NCIN_INERT(NCIN_ArfDogBoom)
NCIN_INERT(NCIN_ShieldPop)
NCIN_INERT_AR(NCIN_VVGunSmoke_AR)
NCIN_INERT(NCIN_FodProd_Upd)
NCIN_INERT_AR(NCIN_FodProd_AR)
NCIN_INERT(NCIN_FodProdBone_Upd)
NCIN_INERT_AR(NCIN_FodProdBone_AR)
NCIN_INERT(NCIN_HammerShock)
NCIN_INERT(NCIN_HammerStreak_Upd)
NCIN_INERT_AR(NCIN_HammerStreak_AR)
NCIN_INERT(NCIN_GloveShrapnel_Upd)
NCIN_INERT_AR(NCIN_GloveShrapnel_AR)
NCIN_INERT(NCIN_YelvaBoom)
NCIN_INERT(NCIN_DoskBonk)
NCIN_INERT(NCIN_FireSpiral_Upd)
NCIN_INERT_AR(NCIN_FireSpiral_AR)
NCIN_INERT(NCIN_SleepyLamp_Upd)
NCIN_INERT_AR(NCIN_SleepyLamp_AR)
NCIN_INERT(NCIN_SleepyDRay_Upd)
NCIN_INERT_AR(NCIN_SleepyDRay_AR)
NCIN_INERT(NCIN_LightninBone_Upd)
NCIN_INERT_AR(NCIN_LightninBone_AR)
NCIN_INERT(NCIN_Lightnin2Bones_Upd)
NCIN_INERT_AR(NCIN_Lightnin2Bones_AR)
NCIN_INERT(NCIN_FreezeBreath_Upd)
NCIN_INERT_AR(NCIN_FreezeBreath_AR)
NCIN_INERT(NCIN_OrlBossShrapnel_Upd)
NCIN_INERT_AR(NCIN_OrlBossShrapnel_AR)
NCIN_INERT(NCIN_WXBNode_Upd)
NCIN_INERT_AR(NCIN_WXBNode_AR)
#undef NCIN_INERT
#undef NCIN_INERT_AR
