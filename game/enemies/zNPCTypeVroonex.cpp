// The robot-spawner machine: its spawner, lamps, smoke and steam, and the
// live goal with its self-destruct countdown and explosion.
#include "game/enemies/zNPCTypeVroonex.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/anim/xAnim.h"
#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/math/xMath3.h"
#include "engine/model/xModel.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xMovePoint.h"
#include "engine/particles/xParEmitter.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/util/xString.h"
#include "game/fx/zParCmd.h"
#include "game/fx/zShrapnel.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSpawner.h"
#include "game/npc/zNPCSupport.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

// Holds zeros until ZNPC_Vroonex_Startup hashes the names, so AnimPick and the comparisons with
// AnimCurStateID mean nothing before that call. The order must match en_vroxanim and
// g_strz_vroxanim.
uint32_t g_hash_vroxanim[VROX_ANIM_NOMORE] = {};

namespace {

const char* g_strz_vroxanim[VROX_ANIM_NOMORE] = {"Unknown", "Idle01", "Spawn01", "Shiver01", "Hurt01"};

xParEmitter* g_pemit_smoky = nullptr;
xParEmitter* g_pemit_steam = nullptr;
xParEmitter* g_pemit_overheat = nullptr;
xParEmitterCustomSettings g_parf_smoky{};
xParEmitterCustomSettings g_parf_steam{};
xParEmitterCustomSettings g_parf_overheat{};

// The damage-smoke vertices: no step vents overheat particles from them.
[[maybe_unused]] const int32_t idx_smoke[] = {NPC_MDLVERT_DMGSMOKE_A, NPC_MDLVERT_DMGSMOKE_B, NPC_MDLVERT_DMGSMOKE_C, -1};
const int32_t idx_steam[] = {NPC_MDLVERT_DMGFLAME_C, -1};
const xVec3 vec_emitOffset{0.0f, 0.0f, 0.0f};
// One counter serves all machines: two that overheat together use it up twice as fast and share
// the vents between them.
int32_t g_cnt_steam = 5;

constexpr uint32_t kCustomPos = 0x100, kCustomVel = 0x200;
constexpr uint16_t kEvConnectIOwnYou = 307;
constexpr uint32_t kEvVroonexPause = 313, kEvVroonexResume = 314, kEvVroonexKillKids = 456;
constexpr uint32_t kEvNPCSetActiveOff = 473;
constexpr uint8_t kBaseGroup = 17, kBaseNPC = 43;
constexpr int32_t kSmokeBone = 11;
constexpr float kPi = 3.14159265358979f;

template <class T>
xFactoryInst* make(int32_t id, ZyvMemGrow* grow) {
    return new (uint32_t(id), grow) T(id);
}

void VROX_InitEffects() {
    // A lookup may find no emitter; VFXSmokeStack and VFXOverheat test their pointer before
    // emitting, so a scene without these effects only loses the particles.
    g_pemit_smoky = zParEmitterFind("PAREMIT_VROON_SMOKE");
    g_pemit_steam = zParEmitterFind("PAREMIT_VROON_STEAM");
    g_pemit_overheat = zParEmitterFind("PAREMIT_VROON_OVERHEAT");
    g_parf_smoky = {};
    g_parf_smoky.custom_flags = kCustomPos;
    g_parf_steam = {};
    // Steam replaces the velocity as well as the position, because VFXOverheat aims each puff away
    // from the machine. Smoke sets only the position and leaves its motion to the emitter.
    g_parf_steam.custom_flags = kCustomPos | kCustomVel;
    g_parf_steam.vel = {0.0f, 1.0f, 0.0f};
    g_parf_overheat = g_parf_steam;
}

void VROX_KillEffects() {}

// One blast or cloud of the explosion; a full pool only costs this one.
NPCHazard* startHazard(en_npchaz kind, zNPCCommon* owner, const xVec3* at, bool hurtsPlayer, float endScale) {
    NPCHazard* haz = HAZ_Acquire();
    if (!haz) return nullptr;
    if (!haz->ConfigHelper(kind)) {
        haz->Discard();
        return nullptr;
    }
    if (!hurtsPlayer) haz->flg_hazard &= ~uint32_t(HAZ_FLG_HURTPLAYER);
    haz->SetNPCOwner(owner);
    // This multiplies the radius already in the hazard, so it has to follow ConfigHelper and come
    // before Start. A scale of 0.5 gives a blast that grows to half its usual end radius.
    haz->typdata.radEnd *= endScale;
    haz->Start(at, -1.0f);
    return haz;
}

}  // namespace

void zNPCVroonex_ResetSteamCount() { g_cnt_steam = 5; }

void ZNPC_Vroonex_Startup() {
    for (int32_t i = 0; i < VROX_ANIM_NOMORE; ++i) g_hash_vroxanim[i] = xStrHash(g_strz_vroxanim[i]);
}
void ZNPC_Vroonex_Shutdown() {}
void zNPCVroonex_ScenePrepare() {}
void zNPCVroonex_ScenePostInit() { VROX_InitEffects(); }
void zNPCVroonex_SceneFinish() { VROX_KillEffects(); }

xFactoryInst* ZNPC_Create_Vroonex(int32_t type, ZyvMemGrow* grow, void*) {
    if (type != kNPCTypeVroonex) return nullptr;
    return make<zNPCVroonex>(type, grow);
}

// Runs the destructor only. The memory came from the ZyvMemGrow passed at creation, so it must not
// be deleted here.
void ZNPC_Destroy_Vroonex(xFactoryInst* product) { product->~xFactoryInst(); }

xFactoryInst* GOALCreate_Vroonex(int32_t id, ZyvMemGrow* grow, void*) {
    if (id == NPC_GOAL_VROONLIVE) return make<zNPCGoalVroonLive>(id, grow);
    if (id == NPC_GOAL_VROONDEAD) return make<zNPCGoalVroonDead>(id, grow);
    return nullptr;
}

xAnimTable* ZNPC_AnimTable_Vroonex() {
    xAnimTable* t = xAnimTableNew("zNPCVroonex", nullptr, 0);
    if (!t) return nullptr;
    const struct {
        int32_t name;
        uint32_t flags;
    } rows[] = {{VROX_ANIM_IDLE01, 0x10}, {VROX_ANIM_SPAWN01, 0x20}, {VROX_ANIM_SHIVER01, 0x10}, {VROX_ANIM_HURT01, 0}};
    for (const auto& r : rows)
        xAnimTableNewState(t, g_strz_vroxanim[r.name], r.flags, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                           xAnimDefaultBeforeEnter, nullptr, nullptr);
    // The list is passed without a count; its closing 0 equals VROX_ANIM_UNKNOWN, an index for
    // which no state is created above. A new animation needs a row above as well as a place before
    // that 0.
    const int32_t list[] = {VROX_ANIM_IDLE01, VROX_ANIM_SPAWN01, VROX_ANIM_SHIVER01, VROX_ANIM_HURT01, 0};
    NPCC_BuildStandardAnimTran(t, g_strz_vroxanim, list, VROX_ANIM_IDLE01, 0.2f);
    return t;
}

void zNPCVroonex::Init(xEntAsset* asset) {
    zNPCCommon::Init(asset);
    moveFlags = 1;
    vulnerability = 0x9EFF0007u;
}

// The spawner is fetched before the base Setup and given its wave settings after it. It may be
// null when none is available; the machine then still runs, but ParseLinks registers nothing and
// VroonNotice drops its notices. A spawnValue of 1 selects discrete waves and any other value
// continuous ones.
void zNPCVroonex::Setup() {
    spawner = zNPCSpawner_GetInstance();
    if (spawner) spawner->Subscribe(this);
    zNPCCommon::Setup();
    if (spawner)
        spawner->SetWaveMode(settings.spawnValue == 1 ? SM_WAVE_DISCRETE : SM_WAVE_CONTINUOUS, settings.spawnTime,
                             settings.spawnCount);
    if (config) {
        NPCS_SndTablePrepare(g_sndTrax_Vroonex);
        config->soundTables[0] = g_sndTrax_Vroonex;
    }
}

void zNPCVroonex::Reset() {
    zNPCCommon::Reset();
    if (spawner) spawner->Reset();
    flags |= 0x40;
    // Going back to the live goal also clears a running countdown, because the goal's Enter puts
    // sdsState back to 0.
    if (brain) brain->GoalSet(NPC_GOAL_VROONLIVE, 1);
}

void zNPCVroonex::ParseLinks() {
    zNPCCommon::ParseLinks();
    if (!spawner) return;
    for (uint32_t i = 0; base.links && i < base.linkCount; ++i) {
        // Only links that carry this event name something for the spawner; links with other events
        // are passed over, as are targets the scene does not hold.
        if (base.links[i].targetEvent != kEvConnectIOwnYou) continue;
        if (xBase* b = zSceneFindObject(base.links[i].targetId)) ParseChild(b);
    }
}

// Sorts one linked object into the spawner: move points become spawn points and NPCs become robots
// to spawn. A group is opened and its items go through this same method, so nested groups work
// too. The spawner is used without a test, so callers must make sure it exists, as ParseLinks
// does.
void zNPCVroonex::ParseChild(xBase* object) {
    switch (object->baseType) {
    case kMovePointBaseType: spawner->AddSpawnPoint(reinterpret_cast<zMovePoint*>(object)); break;
    case kBaseNPC:
        if (zNPCCommon* npc = zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(object))) spawner->AddSpawnNPC(npc);
        break;
    case kBaseGroup: {
        auto* group = reinterpret_cast<xGroup*>(object);
        const uint32_t n = xGroupGetCount(group);
        for (uint32_t i = 0; i < n; ++i) {
            xBase* item = xGroupGetItemPtr(group, i);
            if (item && (item->baseType == kMovePointBaseType || item->baseType == kBaseNPC ||
                         item->baseType == kBaseGroup))
                ParseChild(item);
        }
        break;
    }
    default: break;
    }
}

void zNPCVroonex::Process(xScene* scene, float dt) {
    if (spawner) spawner->Timestep(dt);
    if (brain) brain->Timestep(dt, nullptr);
    zNPCCommon::Process(scene, dt);
}

// Goals have to be added between BrainBegin and BrainEnd. If there is no behaviour manager or it
// gives no brain, brain stays null; Reset, Process, IsAlive and NPCMessage all allow for that.
void zNPCVroonex::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;
    brain->BrainBegin();
    for (int32_t id : {NPC_GOAL_VROONLIVE, NPC_GOAL_VROONDEAD, NPC_GOAL_LIMBO}) brain->AddGoal(id, nullptr);
    brain->BrainEnd();
    brain->SetSafety(NPC_GOAL_VROONLIVE);
}

// The live goal uses the spots as a menu of clips: STARTALT shivers, ALTA plays the spawn clip,
// ALTB the hurt clip and any other spot the idle. CheckPlayer therefore gets the idle by asking
// for RESUME.
uint32_t zNPCVroonex::AnimPick(int32_t goalId, int32_t spot, xGoal*) {
    if (goalId == NPC_GOAL_VROONLIVE) {
        if (spot == NPC_GSPOT_STARTALT) return g_hash_vroxanim[VROX_ANIM_SHIVER01];
        if (spot == NPC_GSPOT_ALTA) return g_hash_vroxanim[VROX_ANIM_SPAWN01];
        if (spot == NPC_GSPOT_ALTB) return g_hash_vroxanim[VROX_ANIM_HURT01];
        return g_hash_vroxanim[VROX_ANIM_IDLE01];
    }
    if (goalId == NPC_GOAL_VROONDEAD) return g_hash_vroxanim[VROX_ANIM_HURT01];
    return g_hash_vroxanim[VROX_ANIM_IDLE01];
}

void zNPCVroonex::VroonNotice(int32_t notice, void* data) {
    if (spawner) spawner->Notify(en_SM_NOTICES(notice), data);
}

// Only the dead goal counts as dead. A machine that is counting down is still alive, and so is one
// with no brain or no current goal.
int32_t zNPCVroonex::IsAlive() {
    xGoal* g = brain ? brain->GetCurGoal() : nullptr;
    return !(g && g->GetID() == NPC_GOAL_VROONDEAD);
}

// Offers the message to the current goal, then to the goal it would recover to, then to
// VroxHandleMail and last to the base class. The first nonzero answer ends the search, so a live
// goal that is covered by another can still take the hit that starts the countdown.
int32_t zNPCVroonex::NPCMessage(NPCMsg* msg) {
    if (brain) {
        xGoal* cur = brain->GetCurGoal();
        if (zNPCGoalCommon* g = zNPCGoalCommon_Cast(cur))
            if (int32_t r = g->NPCMessage(msg)) return r;
        xGoal* prev = brain->GetPrevRecovery(0);
        if (prev && prev != cur)
            if (zNPCGoalCommon* g = zNPCGoalCommon_Cast(prev))
                if (int32_t r = g->NPCMessage(msg)) return r;
    }
    if (int32_t r = VroxHandleMail(msg)) return r;
    return zNPCCommon::NPCMessage(msg);
}

int32_t zNPCVroonex::VroxHandleMail(NPCMsg* msg) {
    // Damage that no goal took is swallowed here, so the base class never applies its own damage
    // handling to the machine.
    if (msg->msgid == NPC_MID_DAMAGE) return 1;
    if (msg->msgid != NPC_MID_SYSEVENT) return 0;
    const uint32_t ev = msg->sysevent.event;
    // The spawner's own events end here. SM_EVENT_NPCBORN gets this far only when no live goal was
    // there to answer it.
    if (ev >= SM_EVENT_WAVEBEGIN && ev <= SM_EVENT_MAXEXPIRED) return 1;
    switch (ev) {
    case kEvVroonexPause: VroonNotice(SM_NOTE_PAUSE, nullptr); return 1;
    case kEvVroonexResume: VroonNotice(SM_NOTE_RESUME, nullptr); return 1;
    case kEvVroonexKillKids: VroonNotice(SM_NOTE_KILLKIDS, nullptr); return 1;
    // Pauses the spawner but returns 0, so that the base class still receives the event and does
    // its own part.
    case kEvNPCSetActiveOff: VroonNotice(SM_NOTE_PAUSE, nullptr); return 0;
    default: return 0;
    }
}

// Puffs come in waves: the count is five times the sine of the timer, cut to a whole number. At
// 0.25 that is 5 puffs, at 0.1 it is 2 (from 2.94), and in the second half of the cycle the sine
// is negative and nothing is emitted. The timer advances before the early returns, so the rhythm
// goes on while the smoke is held back.
void zNPCVroonex::VFXSmokeStack(float dt) {
    NPCC_TmrCycle(&tmr_smoke, dt, 1.0f);
    if (!IsAttackFrame(-1.0f, 0)) return;
    // The distance is squared: 625 stands for 25 units from the camera.
    if (NPCC_ds2_toCam(xEntGetPos(this), nullptr) > 625.0f) return;
    const int32_t n = int32_t(5.0f * std::sin(2.0f * kPi * tmr_smoke));
    if (n < 1) return;
    xMat4x3* stack = BoneMat(kSmokeBone);
    xMat4x3* world = BoneMat(0);
    if (!stack || !world || !g_pemit_smoky) return;
    xVec3 inModel{}, at{};
    // Two steps are needed: the stack bone's matrix takes the offset into model space, and bone 0
    // then takes that point into the world.
    xMat4x3Toworld(&inModel, stack, &vec_emitOffset);
    xMat4x3Toworld(&at, world, &inModel);
    for (int32_t i = 0; i < n; ++i) {
        const float rx = xurand(), rz = xurand();
        // With random values from 0 to 1 the puff lands within 0.1 of the stack sideways and
        // always 0.1 above it.
        g_parf_smoky.pos = {at.x + 0.1f * 2.0f * (rx - 0.5f), at.y + 0.1f, at.z + 0.1f * 2.0f * (rz - 0.5f)};
        xParEmitterEmitCustom(g_pemit_smoky, dt, &g_parf_smoky);
    }
}

void zNPCVroonex::VFXOverheat(float dt) {
    // Tested before the counter is touched, so a hidden machine does not use up calls that a
    // visible one is waiting on.
    if (!xEntIsVisible(this) || (model && (model->flags & kModelHidden))) return;
    // The counter drops first and is tested after: from 5 the calls see 4, 3, 2, 1 and 0, and the
    // fifth goes on to vent.
    if (--g_cnt_steam > 0) return;
    g_cnt_steam = 5;
    if (!g_pemit_steam) return;
    // Only the length of the emitter's authored velocity is used; the direction comes from the
    // machine's centre out through the vertex. With a speed of 10 and a vertex at (0, 3, 4) from
    // the centre, the length is 5 and the steam leaves at (0, 6, 8).
    const float speed = g_pemit_steam->tasset ? g_pemit_steam->tasset->vel.length() : 0.0f;
    const xVec3 centre = *xEntGetCenter(this);
    for (const int32_t* v = idx_steam; *v >= 0; ++v) {
        xVec3 at{};
        if (!GetVertPos(*v, &at)) continue;
        xVec3 d = at - centre;
        const float len = d.length();
        // A vertex on the centre gives no direction and would divide by zero, so its steam goes
        // straight up.
        d = len > 0.00001f ? d * (speed / len) : xVec3{0.0f, speed, 0.0f};
        g_parf_steam.pos = at;
        g_parf_steam.vel = d;
        xParEmitterEmitCustom(g_pemit_steam, dt, &g_parf_steam);
    }
}

// The lamp timer loses dt once in mode 0, twice in mode 1 and three times above that, so a lamp's
// half second passes in about a quarter in mode 1. The floor of -1 stays below zero, which is all
// the next call needs to move on to the next lamp.
void zNPCVroonex::VFXCycleLights(float dt, int32_t mode) {
    if (tmr_lamp < 0.0f) {
        idx_lamp = (idx_lamp + 1) % 5;
        tmr_lamp = 0.5f;
    }
    tmr_lamp = std::max(-1.0f, tmr_lamp - dt);
    if (mode != 0) tmr_lamp = std::max(-1.0f, tmr_lamp - dt);
    if (mode > 1) tmr_lamp = std::max(-1.0f, tmr_lamp - dt);
    // Without a spawner, or with a paused one, all five lamps are put out whatever the mode,
    // though the timer keeps running.
    const bool dark = !spawner || (spawner->flg_spawner & SM_FLAG_PAUSED);
    // Lamps are model parts 1 to 5 while idx_lamp runs from 0 to 4, hence the added 1. Part 0 is
    // never shown or hidden here.
    for (int32_t part = 1; part <= 5; ++part) {
        bool lit = false;
        if (dark) lit = false;
        else if (mode > 0) lit = (xrand() & 0x800000) != 0;
        else lit = part == idx_lamp + 1;
        if (lit) ModelAtomicShow(part, nullptr);
        else ModelAtomicHide(part, nullptr);
    }
}

// Null when the goal's owner is not a Vroonex; callers have to test the result.
zNPCVroonex* zNPCGoalVroonLive::Machine() const { return dynamic_cast<zNPCVroonex*>(NPC()); }

int32_t zNPCGoalVroonLive::Enter(float dt, void* ctxt) {
    sdsState = 0;
    // The first look for the player comes about 20 seconds after entry; later ones follow about a
    // second apart.
    tmr_checkPlayer = 20.0f;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

// While live, the goal looks for the player and keeps a clank playing; once sdsState is 1 it does
// neither and only counts down. The step that explodes asks for a switch to the dead goal and
// returns before the lamps and smoke are updated.
int32_t zNPCGoalVroonLive::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCVroonex* npc = Machine();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    npc->VelStop();
    bool explode = false;
    if (sdsState == 1) {
        explode = SDS_Countdown(dt);
    } else if (sdsState == 0) {
        if (tmr_checkPlayer < 0.0f) CheckPlayer();
        tmr_checkPlayer = std::max(-1.0f, tmr_checkPlayer - dt);
        if (!npc->SndChanIsBusy(0)) npc->SndPlayRandom(NPC_STYP_CLANKING);
    }
    if (explode) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_VROONDEAD;
    }
    npc->renderRequests |= NPC_RENDER_EXTRA;
    npc->VFXCycleLights(dt, 0);
    npc->VFXSmokeStack(dt);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

void zNPCGoalVroonLive::CheckPlayer() {
    // Gives a wait between 0.875 and 1.125 seconds. It is set before the early returns, so a check
    // that is cut short also waits its turn again.
    tmr_checkPlayer = 1.0f + 0.25f * (xurand() - 0.5f);
    zNPCVroonex* npc = Machine();
    // A spawn clip in progress is left to finish; the idle or shiver is chosen at a later check.
    if (!npc || npc->AnimCurStateID() == g_hash_vroxanim[VROX_ANIM_SPAWN01]) return;
    xEnt* player = &globals.player;
    if (!player->model) return;
    const xVec3 d = *xEntGetPos(player) - *xEntGetPos(npc);
    const float r = npc->config ? npc->config->detectRadius : 0.0f;
    // Both sides are squared, which saves a square root: with a radius of 10, a player 12 away
    // gives 144 against 100 and the machine idles. Without a config the radius is 0, so it shivers
    // only for a player at its very position.
    if (d.dot(d) > r * r) DoAutoAnim(NPC_GSPOT_RESUME, 0);
    else DoAutoAnim(NPC_GSPOT_STARTALT, 0);
}

int32_t zNPCGoalVroonLive::NPCMessage(NPCMsg* msg) {
    if (msg->msgid == NPC_MID_SYSEVENT) {
        // Returning 0 passes other events on, which lets VroxHandleMail see pause, resume and the
        // rest.
        if (msg->sysevent.event != SM_EVENT_NPCBORN) return 0;
        zNPCVroonex* npc = Machine();
        // A birth is acknowledged in any case, but its clip is skipped during the countdown, where
        // it would replace the hurt clip, and when it is already playing.
        if (sdsState == 0 && npc && npc->AnimCurStateID() != g_hash_vroxanim[VROX_ANIM_SPAWN01])
            DoAutoAnim(NPC_GSPOT_ALTA, 0);
        return 1;
    }
    if (msg->msgid == NPC_MID_DAMAGE) {
        // Once the change to the dead goal is pending, a further hit is accepted without starting
        // a second countdown.
        if (!psyche || psyche->GIDOfPending() != NPC_GOAL_VROONDEAD) SDS_BigRedButton();
        return 1;
    }
    return 0;
}

void zNPCGoalVroonLive::SDS_BigRedButton() {
    // Further hits neither restart nor shorten a countdown that is running.
    if (sdsState == 1) return;
    sdsState = 1;
    cnt_countdown = kVroonCountdown;
    DoAutoAnim(NPC_GSPOT_ALTB, 0);
    if (zNPCVroonex* npc = Machine()) npc->VroonNotice(SM_NOTE_STOP, this);
}

// Counts goal steps, not seconds, so dt has no effect on its length. The value is tested before it
// is lowered: the first call sees 120 and sounds the warning, the later warnings come at 60, 30
// and 15, and the 121st call sees 0 and explodes.
bool zNPCGoalVroonLive::SDS_Countdown(float dt) {
    zNPCVroonex* npc = Machine();
    bool result = false;
    if (cnt_countdown == 0) {
        SDS_StartExplode();
        result = true;
    } else if (npc && (cnt_countdown == 120 || cnt_countdown == 60 || cnt_countdown == 30 || cnt_countdown == 15)) {
        npc->SndPlayRandom(NPC_STYP_WARNBANG);
    }
    if (npc) {
        npc->VFXOverheat(dt);
        npc->VFXCycleLights(dt, 1);
    }
    --cnt_countdown;
    return result;
}

void zNPCGoalVroonLive::SDS_StartExplode() {
    zNPCVroonex* npc = Machine();
    if (!npc) return;
    xVec3 centre = *xEntGetCenter(npc);
    xScrFXGlareAdd(&centre, 1.5f, 0.4f, 10.0f, 1.0f, 1.0f, 0.75f, 1.0f, nullptr);
    // Each part goes on without the ones a full hazard pool refused.
    startHazard(NPC_HAZ_VROONBOOM, npc, &centre, true, 1.0f);
    // The second blast ends at half the radius and has its player damage switched off, so it adds
    // to the look of the first without a second hit.
    startHazard(NPC_HAZ_VROONBOOM, npc, &centre, false, 0.5f);
    startHazard(NPC_HAZ_MUSHROOM, nullptr, &centre, true, 1.0f);
    if (npc->debrisAsset && npc->model)
        if (zShrapnelInitCallback cb = zShrapnel_AssetInitCB(npc->debrisAsset))
            cb(const_cast<void*>(npc->debrisAsset), npc->model, nullptr, nullptr);
    npc->GiveReward();
}
