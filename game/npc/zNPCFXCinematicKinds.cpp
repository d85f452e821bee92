// The effect kinds of the NPC cinematic tables: each update starts its
// effect on the first update it sees and stops it when finishing; the bone
// functions act only for the cutscene model their entry names.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/fx/xFX.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/particles/xParEmitter.h"
#include "engine/util/xString.h"
#include "game/fx/zFX.h"
#include "game/fx/zLightning.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/fx/zParCmd.h"
#include "game/fx/zParPTank.h"
#include "game/fx/zShrapnel.h"
#include "game/npc/zNPCBeam.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCFXCinematic.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSupport.h"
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

namespace {

float windowOf(const NCINEntry* e) { return e->tym_end - e->tym_beg; }
// A hazard kind's life for the window, never zero.
float lifeOf(const NCINEntry* e) { return windowOf(e) < 0.00001f ? 0.25f : windowOf(e); }

NPCHazard* heldHazard(const NCINEntry* e) { return reinterpret_cast<NPCHazard*>(e->run[0]); }

// An ownerless hazard of the kind, configured; null when the pool is full or
// the kind's set-up fails.
NPCHazard* newHazard(en_npchaz kind) {
    NPCHazard* h = HAZ_Acquire();
    if (!h) return nullptr;
    if (!h->ConfigHelper(kind)) {
        h->Discard();
        return nullptr;
    }
    h->SetNPCOwner(nullptr);
    return h;
}

// The kinds that start a hazard on the first update, keep it and have it
// recycled on the finishing call.
void keptHazard(NCINEntry* e, int32_t finishing, NPCHazard* (*start)(NCINEntry*)) {
    if (finishing) {
        if (NPCHazard* h = heldHazard(e)) h->MarkForRecycle();
        e->run[0] = 0;
        done(e);
        return;
    }
    if (first(e)) e->run[0] = reinterpret_cast<uintptr_t>(start(e));
}

// Bone frame × v: the bone's rotation applied to v, plus its world position.
xVec3 boneFrameMul(const RwMatrixTag* bones, int32_t b, const xVec3& v) {
    const RwMatrixTag& F = bones[b];
    const xVec3 o = boneWorld(bones, b);
    return {o.x + F.right.x * v.x + F.up.x * v.y + F.at.x * v.z, o.y + F.right.y * v.x + F.up.y * v.y + F.at.y * v.z,
            o.z + F.right.z * v.x + F.up.z * v.y + F.at.z * v.z};
}

float cutsceneTime(const zCutsceneMgr* m) { return m && m->csn ? m->csn->Time : 0.0f; }

}  // namespace

// Kind 7: a wall of 50 bubbles on every update.
void NCIN_BubWipe(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (finishing) {
        done(e);
        return;
    }
    constexpr uint32_t kCount = 50;
    xVec3 pos[kCount], vel[kCount];
    const xVec3& p0 = e->posA[0];
    const xVec3& p1 = e->posA[1];
    for (uint32_t i = 0; i < kCount; ++i) {
        const float ux = xurand(), vx = xurand(), uy = xurand(), vy = xurand(), uz = xurand(), vz = xurand();
        pos[i] = {p0.x + 1.2f * p1.x + (ux - 0.5f) + 3.0f * (vx - 0.5f),
                  p0.y + 1.2f * p1.y + (uy - 0.5f) + 3.0f * (vy - 0.5f),
                  p0.z + 1.2f * p1.z + (uz - 0.5f) + 3.0f * (vz - 0.5f)};
        const float a = xurand(), b = xurand(), c = xurand();
        vel[i] = {1.0f * (a - 0.5f), 0.5f * (b - 0.5f), 0.5f * (c - 0.5f)};
    }
    zParPTankSpawnBubbles(pos, vel, kCount, 1.0f);
}

// Kind 9: a splash of the default size.
void NCIN_WaterSplash(const zCutsceneMgr*, NCINEntry* e, int32_t) {
    if (first(e)) NPCC_MakeASplash(&e->posA[0], -1.0f);
    done(e);
}

// Kinds 10, 11 and 12: a shot from P0 at P1 that tests nothing and never
// lands as a spill.
void NCIN_HazProjShoot(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    NPCHazard* h = heldHazard(e);
    if (finishing) {
        if (h) h->MarkForRecycle();
        e->run[0] = 0;
        done(e);
        return;
    }
    if (first(e)) {
        const en_npchaz kind = e->typ_effect == 11 ? NPC_HAZ_OILBUBBLE
                               : e->typ_effect == 12 ? NPC_HAZ_BONEFLIGHT
                                                     : NPC_HAZ_VVFLIGHT;
        h = newHazard(kind);
        if (!h) return;
        h->typdata.proj.colClasses = 0;
        h->typdata.proj.dst_target = e->posA[1];
        h->Start(&e->posA[0], lifeOf(e));
        e->run[0] = reinterpret_cast<uintptr_t>(h);
        return;
    }
    if (!h) {
        done(e);
        return;
    }
    if (h->typ_hazard != NPC_HAZ_VVSPILL) h->flg_hazard &= ~(HAZ_FLG_WILLHIT | HAZ_FLG_STOPPED);
}

// Kind 15: an oil splash and the puddle it leaves.
void NCIN_OilHazard(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    keptHazard(e, finishing, [](NCINEntry* en) -> NPCHazard* {
        auto sign = [] { return xurand() < 0.5f ? -1.0f : 1.0f; };
        for (int i = 0; i < 16; ++i) {
            const float z = sign() * (0.4f * 2.0f * (xurand() - 0.5f) + 0.25f);
            const float x = sign() * (0.4f * 2.0f * (xurand() - 0.5f) + 0.25f);
            xVec3 dir = {x, 1.0f, z};
            const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            dir = {dir.x * 15.0f / len, dir.y * 15.0f / len, dir.z * 15.0f / len};
            NPAR_EmitOilSplash(&en->posA[0], &dir);
        }
        NPCHazard* h = newHazard(NPC_HAZ_OILOOZE);
        if (!h) return nullptr;
        if (h->mdl_hazard && h->mdl_hazard->mat) {
            xMat4x3* m = h->mdl_hazard->mat;
            m->right = {-1.0f, 0.0f, 0.0f}, m->up = {0.0f, 1.0f, 0.0f}, m->at = {0.0f, 0.0f, 1.0f};
        }
        h->Start(&en->posA[0], std::max(0.5f, windowOf(en)));
        return h;
    });
}

// Kind 16: steam that follows a bone.
void NCIN_HazVVSteam_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    NPCHazard* h = heldHazard(e);
    if (finishing) {
        if (h) h->MarkForRecycle();
        e->run[0] = 0;
        done(e);
        return;
    }
    if (first(e)) {
        h = newHazard(NPC_HAZ_VVSTINK);
        if (!h) return;
        const xVec3 up = {0.0f, 1.0f, 0.0f};
        h->Start(&up, lifeOf(e));
        e->run[0] = reinterpret_cast<uintptr_t>(h);
        return;
    }
    if (!h) done(e);
}
void NCIN_HazVVSteam_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                        uint32_t) {
    NPCHazard* h = heldHazard(e);
    const int32_t b = std::max(0, boneOf(e));
    if (!h || !mine(e, index) || !boneFits(model, b)) return;
    const xVec3 p = boneFrameMul(bones, b, e->posA[0]);
    h->PosSet(&p);
}

// Kind 17: a puppy blast for the window.
void NCIN_ArfDogBoom(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    keptHazard(e, finishing, [](NCINEntry* en) -> NPCHazard* {
        NPCHazard* h = newHazard(NPC_HAZ_PUPPYNUKE);
        if (!h) return nullptr;
        h->typdata.radEnd = 1.24f;
        h->Start(&en->posA[0], std::max(0.5f, windowOf(en)));
        return h;
    });
}

// Kind 18: an oil-shield pop.
void NCIN_ShieldPop(const zCutsceneMgr*, NCINEntry* e, int32_t) {
    if (first(e)) NPCC_BurstBubble(NPC_BURST_OILSHIELD, &e->posA[0]);
    done(e);
}

// Kind 19: the sauce robot's muzzle smoke, strongest in the middle of its
// burst between 22 and 23.1667 s.
void NCIN_VVGunSmoke_AR(const zCutsceneMgr* mgr, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                        uint32_t) {
    const int32_t b = boneOf(e);
    if (!mine(e, index) || !boneFits(model, b)) return;
    const xVec3 pos = boneFrameMul(bones, b, e->posA[0]);
    const float t = cutsceneTime(mgr);
    float strength = 0.0f;
    if (t >= 22.0f && t <= 23.1667f) {
        const float x = std::clamp((t - 22.0f) / (23.1667f - 22.0f), 0.0f, 1.0f);
        const float a = LERP(ARCH3(1.0f - x), 0.5f, 15.5f);
        strength = a + 0.25f * a * (xurand() - 0.5f);
    }
    const xVec3& q = e->posB[0];
    const xVec3 vel = {q.x * strength, 2.0f + 2.0f * (xurand() - 0.5f) + q.y * strength, q.z * strength};
    NPAR_EmitVoshVoshSmoke(&pos, &vel);
}

// Kind 22: a cattle prod that follows a bone.
namespace {
NPCHazard* startProd(NCINEntry* e) {
    NPCHazard* h = newHazard(NPC_HAZ_CATTLEPROD);
    if (!h) return nullptr;
    const float life = std::max(0.5f, windowOf(e));
    h->typdata.radStart = life < 2.0f ? 0.01f : 0.15f;
    h->typdata.radEnd = 0.15f;
    h->typdata.radCur = h->typdata.radStart;
    h->Start(&e->posA[0], life);
    return h;
}
}  // namespace
void NCIN_FodProd_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) { keptHazard(e, finishing, startProd); }
void NCIN_FodProd_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                     uint32_t) {
    NPCHazard* h = heldHazard(e);
    if (!h || index != 0 || !boneFits(model, 5)) return;
    const RwMatrixTag& F = bones[5];
    const xVec3 p = {F.pos.x + 0.2f * F.right.x + 0.5f * F.at.x + bones[0].pos.x,
                     F.pos.y + 0.2f * F.right.y + 0.5f * F.at.y + bones[0].pos.y,
                     F.pos.z + 0.2f * F.right.z + 0.5f * F.at.z + bones[0].pos.z};
    h->PosSet(&p);
}
void NCIN_FodProdBone_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    keptHazard(e, finishing, startProd);
}
void NCIN_FodProdBone_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                         uint32_t) {
    // The bone and offset of the first entry that ever comes here hold for
    // the rest of the game.
    static bool kept = false;
    static int32_t bone = 0;
    static xVec3 offset{};
    NPCHazard* h = heldHazard(e);
    if (!h || !mine(e, index)) return;
    if (!kept) kept = true, bone = boneOf(e), offset = e->posA[0];
    if (!boneFits(model, bone)) return;
    const xVec3 p = boneFrameMul(bones, bone, offset);
    h->PosSet(&p);
}

// Kind 27: the hammer's shock.
void NCIN_HammerShock(const zCutsceneMgr*, NCINEntry* e, int32_t) {
    if (first(e)) zFXHammer(&e->posA[0]);
    done(e);
}

// Kind 28: two streaks between bones of model 2; run words 0 and 1 keep
// their ids.
void NCIN_HammerStreak_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (finishing) {
        for (int i = 0; i < 2; ++i) {
            if (e->run[i] != kHazNoStreak) xFXStreakStop(uint32_t(e->run[i]));
            e->run[i] = kHazNoStreak;
        }
        done(e);
        return;
    }
    if (!first(e)) return;
    e->run[0] = NPCC_StreakCreate(NPC_STRK_HAMMERSMASH_HORZ);
    e->run[1] = NPCC_StreakCreate(NPC_STRK_HAMMERSMASH_VERT);
}
void NCIN_HammerStreak_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                          uint32_t) {
    if (index != 2 || !boneFits(model, 26)) return;
    const xVec3 a0 = boneWorld(bones, 23), a1 = boneWorld(bones, 26);
    const xVec3 b0 = boneWorld(bones, 25), b1 = boneWorld(bones, 22);
    if (e->run[0] != kHazNoStreak) xFXStreakUpdate(uint32_t(e->run[0]), &a0, &a1);
    if (e->run[1] != kHazNoStreak) xFXStreakUpdate(uint32_t(e->run[1]), &b0, &b1);
}

// Kind 32: a tube-robot blast for the window.
void NCIN_YelvaBoom(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    keptHazard(e, finishing, [](NCINEntry* en) -> NPCHazard* {
        NPCHazard* h = newHazard(NPC_HAZ_PIPSYBLAST);
        if (!h) return nullptr;
        h->Start(&en->posA[0], std::max(0.5f, windowOf(en)));
        return h;
    });
}

// Kind 33: the tube robot's confetti.
void NCIN_DoskBonk(const zCutsceneMgr*, NCINEntry* e, int32_t) {
    if (first(e)) zNPCRobot_TubeConfetti(&e->posA[0]);
    done(e);
}

// Kind 34: spiral particles from bone 26 of model 3, all gone at the end.
void NCIN_FireSpiral_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (!finishing) return;
    if (NPARMgmt* party = NPAR_FindParty(NPAR_TYP_TUBESPIRAL)) party->KillAll();
    done(e);
}
void NCIN_FireSpiral_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                        uint32_t) {
    if (index != 3 || !boneFits(model, 26)) return;
    const xVec3 from = boneWorld(bones, 26);
    xVec3 dir = {from.x - bones[0].pos.x, 0.0f, from.z - bones[0].pos.z};
    const float len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    dir = len > 0.0f ? xVec3{dir.x * 5.0f / len, 0.0f, dir.z * 5.0f / len} : xVec3{0.0f, 0.0f, 0.0f};
    NPAR_EmitTubeSpiralCin(&from, &dir, std::clamp(windowOf(e), 0.25f, 1.0f));
}

namespace {

zLightning* heldBolt(const NCINEntry* e) { return reinterpret_cast<zLightning*>(e->run[0]); }
// The floats the bolt kinds keep after the bolt's word.
float* boltWords(NCINEntry* e) { return reinterpret_cast<float*>(&e->run[1]); }

// A bolt of the prod's look in grey, of the flags and life.
zLightning* greyBolt(NCINEntry* e, uint32_t flags, float life) {
    _tagLightningAdd add{};
    NPCC_MakeLightningInfo(NPC_LYT_CATTLEPROD, &add);
    add.color[0] = add.color[1] = add.color[2] = 200;
    add.color[3] = 255;
    add.flags = flags;
    add.time = life;
    add.start = &e->posA[0];
    add.end = &e->posA[1];
    return zLightningAdd(&add);
}

void boltFinish(NCINEntry* e) {
    if (zLightning* bolt = heldBolt(e)) zLightningKill(bolt);
    e->run[0] = 0;
    done(e);
}

// The flickering bolt's far-end offset: Q1 + Q0·u per axis.
void drawOffset(NCINEntry* e) {
    float* o = boltWords(e);
    const xVec3& q0 = e->posB[0];
    const xVec3& q1 = e->posB[1];
    o[0] = q1.x + q0.x * xurand();
    o[1] = q1.y + q0.y * xurand();
    o[2] = q1.z + q0.z * xurand();
}

xVec3 boneRotate(const RwMatrixTag& F, const xVec3& v) {
    return {F.right.x * v.x + F.up.x * v.y + F.at.x * v.z, F.right.y * v.x + F.up.y * v.y + F.at.y * v.z,
            F.right.z * v.x + F.up.z * v.y + F.at.z * v.z};
}

}  // namespace

// Kinds 40, 41, 44, 45 and 46: a bolt from a bone to a random point that
// flickers: each time it goes dark it comes back with a new life and end.
// Run words: the bolt, then the far-end offset.
void NCIN_LightninBone_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (finishing) {
        boltFinish(e);
        return;
    }
    if (first(e)) {
        e->run[0] = reinterpret_cast<uintptr_t>(greyBolt(e, ZLIGHTNING_HOLD, 0.05f + 0.25f * xurand()));
        drawOffset(e);
        return;
    }
    zLightning* bolt = heldBolt(e);
    if (!bolt || (bolt->flags & ZLIGHTNING_VISIBLE)) return;
    bolt->time_left = bolt->time_total = 0.05f + 0.25f * xurand();
    drawOffset(e);
    zLightningShow(bolt, 1);
}
void NCIN_LightninBone_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                          uint32_t) {
    zLightning* bolt = heldBolt(e);
    const int32_t b = boneOf(e);
    if (!bolt || !mine(e, index) || !boneFits(model, b)) return;
    const float* o = boltWords(e);
    xVec3 nearEnd = boneFrameMul(bones, b, e->posA[0]);
    const xVec3 d = boneRotate(bones[b], {o[0], o[1], o[2]});
    xVec3 farEnd = {nearEnd.x + d.x, nearEnd.y + d.y, nearEnd.z + d.z};
    zLightningModifyEndpoints(bolt, &nearEnd, &farEnd);
}

// Kinds 42 and 43: a bolt between bone P1.y of model P1.x and bone Q1.y of
// model Q1.x. Run words: the bolt, then both ends, each moved when its
// model's call comes.
void NCIN_Lightnin2Bones_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (finishing) {
        boltFinish(e);
        return;
    }
    if (!first(e)) return;
    e->run[0] = reinterpret_cast<uintptr_t>(greyBolt(e, ZLIGHTNING_PERSIST, 1.0f));
    float* w = boltWords(e);
    const xVec3 &a = e->posA[0], &b = e->posB[0];
    w[0] = a.x, w[1] = a.y, w[2] = a.z, w[3] = b.x, w[4] = b.y, w[5] = b.z;
}
void NCIN_Lightnin2Bones_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                            uint32_t) {
    zLightning* bolt = heldBolt(e);
    if (!bolt) return;
    float* w = boltWords(e);
    bool moved = false;
    auto place = [&](int32_t m, int32_t b, const xVec3& offset, float* end) {
        if (m != int32_t(index) || !boneFits(model, b)) return;
        const xVec3 p = boneFrameMul(bones, b, offset);
        end[0] = p.x, end[1] = p.y, end[2] = p.z;
        moved = true;
    };
    place(modelOf(e), boneOf(e), e->posA[0], w);
    place(whole(e->posB[1].x), whole(e->posB[1].y), e->posB[0], w + 3);
    if (!moved) return;
    xVec3 a = {w[0], w[1], w[2]}, b = {w[3], w[4], w[5]};
    zLightningModifyEndpoints(bolt, &a, &b);
}

// Kind 31: the glove robot's debris, three bursts from model m in the one
// frame between the first and the second update. Run word 0 keeps the asset.
void NCIN_GloveShrapnel_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (finishing || !first(e)) {
        done(e);
        return;
    }
    void* asset = xSTFindAsset(xStrHash("y-fist_shrapnel"), nullptr);
    if (!asset) done(e);
    e->run[0] = reinterpret_cast<uintptr_t>(asset);
}
void NCIN_GloveShrapnel_AR(const zCutsceneMgr*, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                           uint32_t) {
    static_assert(sizeof(RwMatrixTag) == sizeof(xMat4x3), "bone matrices and frames share their layout");
    void* asset = reinterpret_cast<void*>(e->run[0]);
    if (!asset || !mine(e, index)) return;
    xVec3 still = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
        zShrapnel_CinematicInit(asset, model, reinterpret_cast<const xMat4x3*>(bones), &still, nullptr);
}

namespace {

RwRaster* rasterNamed(const char* name) {
    RwTexture* t = NPCC_FindRWTexture(name);
    return t ? RwTextureGetRaster(t) : nullptr;
}

RwRGBA rgba(const xVec3& c, uint8_t alpha) {
    return {uint8_t(c.x * 255.0f), uint8_t(c.y * 255.0f), uint8_t(c.z * 255.0f), alpha};
}

// The night light's colour at cutscene time t: pale yellow, ramping to dark
// red between 4.8333 and 5.3333 s and back between 11.0 and 11.6667 s.
xVec3 nightLightColour(float t) {
    const xVec3 pale = {1.0f, 1.0f, 0.63f}, red = {0.5f, 0.0f, 0.0f};
    float w = 0.0f;
    if (t >= 5.3333f && t <= 11.0f) w = 1.0f;
    else if (t > 4.8333f && t < 5.3333f) w = SMOOTH((t - 4.8333f) / 0.5f, 0.0f, 1.0f);
    else if (t > 11.0f && t < 11.6667f) w = SMOOTH(1.0f - (t - 11.0f) / 0.6667f, 0.0f, 1.0f);
    return {LERP(w, pale.x, red.x), LERP(w, pale.y, red.y), LERP(w, pale.z, red.z)};
}

}  // namespace

// Kind 35: the sleeping robot's night-light cone from model 3's root to
// below model 2's root. Run words: the raster, then the target (set flag
// and position, as floats).
void NCIN_SleepyLamp_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (finishing) {
        done(e);
        return;
    }
    if (!first(e)) return;
    RwRaster* r = rasterNamed("fx_sleepy_nightlight");
    if (!r) done(e);
    e->run[0] = reinterpret_cast<uintptr_t>(r);
}
void NCIN_SleepyLamp_AR(const zCutsceneMgr* mgr, NCINEntry* e, RpAtomic*, RwMatrixTag* bones, uint32_t index,
                        uint32_t) {
    float* w = reinterpret_cast<float*>(&e->run[1]);
    if (index == 2) {
        w[0] = 1.0f;
        w[1] = bones[0].pos.x, w[2] = bones[0].pos.y - 2.0f, w[3] = bones[0].pos.z;
        return;
    }
    if (index != 3 || w[0] == 0.0f) return;
    const xVec3 tip = v3(bones[0].pos);
    const xVec3 target = {w[1], w[2], w[3]};
    const xVec3 c = nightLightColour(cutsceneTime(mgr));
    NPCCone cone{};
    cone.RadiusSet(3.5f);
    cone.UVBaseSet(0.5f, 0.0f);
    cone.UVSliceSet(1.0f, 1.0f);
    cone.TextureSet(nullptr);
    cone.ColorSet(rgba(c, 16), rgba(c, 96));
    cone.RenderCone(&tip, &target);
}

// Kind 36: the sleeping robot's ray: a bubble slam at the start, bubbles
// along the line to model 0, and a scrolling cone from bone 16 of model 2.
void NCIN_SleepyDRay_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (finishing) {
        done(e);
        return;
    }
    if (!first(e)) return;
    RwRaster* r = rasterNamed("fx_sleepy_beamodeath");
    if (!r) {
        done(e);
        return;
    }
    e->run[0] = reinterpret_cast<uintptr_t>(r);
    zFX_SpawnBubbleSlam(&e->posA[0], 64, 2.0f * 3.14159265f, 1.5f, 3.0f);
}
void NCIN_SleepyDRay_AR(const zCutsceneMgr* mgr, NCINEntry* e, RpAtomic* model, RwMatrixTag* bones, uint32_t index,
                        uint32_t) {
    auto* raster = reinterpret_cast<RwRaster*>(e->run[0]);
    if (!raster) return;
    const xVec3& p0 = e->posA[0];
    if (index == 0) {
        const xVec3 root = v3(bones[0].pos);
        for (int i = 0; i < 6; ++i) {
            const float f = float(i) / 6.0f;
            const xVec3 p = {p0.x + (root.x - p0.x) * f, p0.y + (root.y - p0.y) * f, p0.z + (root.z - p0.z) * f};
            zFX_SpawnBubbleTrail(&p, 4);
        }
        zFX_SpawnBubbleTrail(&root, 4);
        return;
    }
    if (index != 2 || !boneFits(model, 16)) return;
    const xVec3 from = boneWorld(bones, 16);
    const float dt = cutsceneTime(mgr) - e->tym_beg;
    NPCCone cone{};
    cone.RadiusSet(0.5f);
    cone.ColorSet({255, 255, 255, 255}, {255, 255, 255, 255});
    cone.UVBaseSet(dt * 0.0f, dt * -4.55f);
    cone.UVSliceSet(0.25f, 0.25f);
    cone.TextureSet(raster);
    cone.RenderCone(&from, &p0);
}

// The kinds that drive the bosses, which are not built yet: inert, their
// entries end on their first update.
#define NCIN_INERT(fn) \
    void fn(const zCutsceneMgr* m, NCINEntry* e, int32_t f) { NCIN_Inert_Upd(m, e, f); }
#define NCIN_INERT_AR(fn) \
    void fn(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t) {}
NCIN_INERT(NCIN_FreezeBreath_Upd)
NCIN_INERT_AR(NCIN_FreezeBreath_AR)
NCIN_INERT(NCIN_OrlBossShrapnel_Upd)
NCIN_INERT_AR(NCIN_OrlBossShrapnel_AR)
NCIN_INERT(NCIN_WXBNode_Upd)
NCIN_INERT_AR(NCIN_WXBNode_AR)
#undef NCIN_INERT
#undef NCIN_INERT_AR
