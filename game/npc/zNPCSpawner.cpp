/*
 * Runs waves of child births as a state machine in wavestat: 0 gathers ready children, 1 brings
 * them out one by one, 3 has none left to bring out, 2 waits for the live ones to leave, 4 reports
 * the end. The calls build on each other: zNPCSpawner_GetInstance, Subscribe, mode, points and
 * children, Reset, then Timestep on each step. Notify feeds deaths and readiness back into the
 * same records. Both lists hold pointers into npcpool, so a record must keep its slot while it is
 * listed.
 */
#include "game/npc/zNPCSpawner.h"

#include <algorithm>
#include <new>

#include "engine/behave/xFactory.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/math/xMath3.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCSupport.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zMovePoint.h"

namespace {

constexpr uint32_t kTag = 0x5653504E;  // "VSPN"

st_XORDEREDARRAY g_smdepot{};

SMNPCStatus* pickAt(st_XORDEREDARRAY& list, int32_t i) { return static_cast<SMNPCStatus*>(list.list[i]); }

int32_t randomIndex(int32_t count) {
    const int32_t i = int32_t(xurand() * float(count));
    return std::clamp(i, 0, count - 1);
}

}  // namespace

void zNPCSpawner_Startup() {}
void zNPCSpawner_Shutdown() {}

void zNPCSpawner_ScenePrepare() {
    XOrdInit(&g_smdepot, kSMDepotSize, 0);
    for (int32_t i = 0; i < kSMDepotSize; ++i) {
        void* mem = ZyvMemData::operator new(sizeof(zNPCSpawner), kTag, nullptr);
        // A failed allocation just leaves a shorter depot, since GetInstance goes by cnt.
        if (!mem) break;
        zNPCSpawner* sm = new (mem) zNPCSpawner{};
        XOrdAppend(&g_smdepot, sm);
    }
}

void zNPCSpawner_SceneFinish() {
    // The spawners live in the scene's heap and go with it.
    if (g_smdepot.list) XOrdDone(&g_smdepot, 0);
    g_smdepot = st_XORDEREDARRAY{};
}

zNPCSpawner* zNPCSpawner_GetInstance() {
    for (int32_t i = 0; i < g_smdepot.cnt; ++i) {
        zNPCSpawner* sm = static_cast<zNPCSpawner*>(g_smdepot.list[i]);
        if (sm->flg_spawner & SM_FLAG_TAKEN) continue;
        // No method here clears this mark, and Reset takes care to keep it, so a spawner stays
        // taken until the depot is rebuilt.
        sm->flg_spawner |= SM_FLAG_TAKEN;
        return sm;
    }
    return nullptr;
}

// Must come before SetWaveMode, whose delay and limit it would overwrite, and before AddSpawnNPC,
// which hands npc_owner to the child.
void zNPCSpawner::Subscribe(zNPCCommon* owner) {
    npc_owner = owner;
    tym_delay = 5.0f;
    max_spawn = -1;
    wavestat = 0;
    XOrdInit(&pendlist, kSMSlots, 0);
    XOrdInit(&actvlist, kSMSlots, 0);
}

void zNPCSpawner::SetWaveMode(en_SM_WAVE_MODE mode, float delay, int32_t maxCount) {
    wavemode = mode;
    tym_delay = delay;
    max_spawn = maxCount;
}

int32_t zNPCSpawner::AddSpawnPoint(zMovePoint* sp) {
    for (SMSPStatus& s : sppool) {
        if (s.sp) continue;
        s.sp = sp;
        s.npc_prefer = nullptr;
        return 1;
    }
    return 0;
}

int32_t zNPCSpawner::AddSpawnNPC(zNPCCommon* npc) {
    for (SMNPCStatus& s : npcpool) {
        if (s.npc) continue;
        s.npc = npc;
        s.status = SM_STAT_INACTIVE;
        s.sp_prefer = nullptr;
        // Only a managed child hears of its owner: one told without a slot
        // would leave play and wait for a birth that never comes.
        if (npc) npc->VroonOwner(npc_owner);
        return 1;
    }
    return 0;
}

// Goes after the pools are filled, because MapPreferred pairs only what they hold now. It also
// lifts a stop, which RESUME cannot do.
void zNPCSpawner::Reset() {
    cnt_spawn = 0;
    wavestat = 0;
    flg_spawner = (flg_spawner & SM_FLAG_TAKEN) | SM_FLAG_HEARTBEAT;
    ClearPending();
    ClearActive();
    MapPreferred();
}

// Pairs a child with its first assigned point if sppool holds that point. sp_prefer ties the child
// to the point, and npc_prefer keeps SelectSP from giving the point to unpaired children. When two
// children share a first point, both stay tied to it and npc_prefer names the later one.
void zNPCSpawner::MapPreferred() {
    for (SMNPCStatus& child : npcpool) {
        if (!child.npc) continue;
        zMovePoint* first = child.npc->FirstAssigned();
        if (!first) continue;
        for (SMSPStatus& s : sppool) {
            if (s.sp != first) continue;
            child.sp_prefer = first;
            s.npc_prefer = child.npc;
            break;
        }
    }
}

bool zNPCSpawner::Owned(const zNPCCommon* npc) const {
    if (!npc) return false;
    for (const SMNPCStatus& s : npcpool)
        if (s.npc == npc) return true;
    return false;
}

SMNPCStatus* zNPCSpawner::statusOf(const zNPCCommon* npc) {
    if (!npc) return nullptr;
    for (SMNPCStatus& s : npcpool)
        if (s.npc == npc) return &s;
    return nullptr;
}

bool zNPCSpawner::Receivable(en_SM_NOTICES note, void* data) const {
    switch (note) {
    case SM_NOTE_NPCDIED:
    case SM_NOTE_NPCREADY:
    case SM_NOTE_NPCALIVE:
        return Owned(static_cast<const zNPCCommon*>(data));
    case SM_NOTE_PAUSE:
    case SM_NOTE_RESUME:
    case SM_NOTE_SETDELAY:
    case SM_NOTE_STOP:
        return true;
    default:
        return false;
    }
}

void zNPCSpawner::event(uint32_t id) {
    if (npc_owner) zEntEvent(&npc_owner->base, id);
}

// Spreads births by an eighth either way: for draws from 0 to 1, a delay of 5 gives 4.375 to
// 5.625.
float zNPCSpawner::jitteredDelay() const { return tym_delay * (1.0f + 0.25f * (xurand() - 0.5f)); }

void zNPCSpawner::ClearPending() {
    if (!pendlist.list) return;
    for (int32_t i = 0; i < pendlist.cnt; ++i) pickAt(pendlist, i)->status = SM_STAT_READY;
    XOrdReset(&pendlist);
}

void zNPCSpawner::ClearActive() {
    if (!actvlist.list) return;
    for (int32_t i = 0; i < actvlist.cnt; ++i) pickAt(actvlist, i)->status = SM_STAT_READY;
    XOrdReset(&actvlist);
}

void zNPCSpawner::FillPending() {
    if (!pendlist.list) return;
    XOrdReset(&pendlist);
    for (SMNPCStatus& s : npcpool) {
        if (!s.npc || s.status != SM_STAT_READY) continue;
        s.status = SM_STAT_PENDING;
        XOrdAppend(&pendlist, &s);
    }
}

void zNPCSpawner::Notify(en_SM_NOTICES note, void* data) {
    switch (note) {
    case SM_NOTE_NPCDIED: {
        SMNPCStatus* s = statusOf(static_cast<zNPCCommon*>(data));
        if (s && actvlist.list) XOrdRemove(&actvlist, s, -1);
        event(SM_EVENT_NPCKILLED);
        if (s) s->status = SM_STAT_INACTIVE;
        break;
    }
    case SM_NOTE_NPCREADY:
        if (SMNPCStatus* s = statusOf(static_cast<zNPCCommon*>(data))) s->status = SM_STAT_READY;
        break;
    case SM_NOTE_NPCALIVE:
        if (SMNPCStatus* s = statusOf(static_cast<zNPCCommon*>(data))) s->status = SM_STAT_INPLAY;
        break;
    case SM_NOTE_PAUSE:
        flg_spawner |= SM_FLAG_PAUSED;
        break;
    case SM_NOTE_RESUME:
        // A spawner that was paused and then stopped stays paused until Reset.
        if (!(flg_spawner & SM_FLAG_STOPPED)) flg_spawner &= ~SM_FLAG_PAUSED;
        break;
    case SM_NOTE_SETDELAY:
        // The floor turns 0.25 into 1.0. A tmr_wave already running is not changed; the new delay
        // applies when it is next set.
        if (data) tym_delay = std::max(1.0f, *static_cast<const float*>(data));
        break;
    case SM_NOTE_STOP:
        if (flg_spawner & SM_FLAG_STOPPED) break;
        ClearPending();
        flg_spawner |= SM_FLAG_STOPPED;
        if (wavestat == 4 && !(flg_spawner & SM_FLAG_ENDSENT)) event(SM_EVENT_DONESTOPPED);
        break;
    case SM_NOTE_KILLKIDS:
        ClearPending();
        flg_spawner |= SM_FLAG_STOPPED | SM_FLAG_CLEANKIDS;
        break;
    default:
        break;
    }
}

void zNPCSpawner::cleanKids() {
    if (wavestat != 2 && wavestat != 4) return;
    for (int32_t i = actvlist.cnt - 1; i >= 0; --i) {
        // A death notice may take the record out of the list meanwhile.
        if (i >= actvlist.cnt) continue;
        if (zNPCCommon* npc = pickAt(actvlist, i)->npc) npc->Damage(DMGTYP_INSTAKILL, nullptr, nullptr);
    }
    if (pendlist.cnt || actvlist.cnt) return;
    const SMNPCStatus* first = nullptr;
    for (const SMNPCStatus& s : npcpool)
        if (s.npc) {
            first = &s;
            break;
        }
    if (!first || first->status == SM_STAT_READY) flg_spawner &= ~SM_FLAG_CLEANKIDS;
}

void zNPCSpawner::Timestep(float dt) {
    // Comes before the pause test, so a paused spawner can still clear its children.
    if (flg_spawner & SM_FLAG_CLEANKIDS) cleanKids();
    if (flg_spawner & SM_FLAG_PAUSED) return;
    tmr_wave = std::max(tmr_wave - dt, -1.0f);
    if (wavemode == SM_WAVE_DISCRETE)
        updateDiscrete();
    else if (wavemode == SM_WAVE_CONTINUOUS)
        updateContinuous();
}

// The states both modes share; 3 is left to the callers, which treat it differently. At most one
// transition happens per step.
void zNPCSpawner::sharedStates() {
    switch (wavestat) {
    case 0:
        FillPending();
        if (pendlist.cnt > 0) {
            wavestat = 1;
            event(SM_EVENT_WAVEBEGIN);
            flg_spawner &= ~SM_FLAG_ENDSENT;
        }
        tmr_wave = tym_delay;
        break;
    case 1:
        if (pendlist.cnt == 0) {
            wavestat = 3;
        } else if (limitReached()) {
            wavestat = 2;
        } else if (tmr_wave < 0.0f) {
            SMNPCStatus* child = pickAt(pendlist, randomIndex(pendlist.cnt));
            // With no point to use the child stays pending, and the timer restarts either way, so
            // the next try comes a delay later, perhaps with another child.
            if (SMSPStatus* sp = SelectSP(child)) SpawnBeastie(child, sp);
            tmr_wave = jitteredDelay();
        }
        break;
    case 2:
        if (actvlist.cnt == 0) wavestat = 4;
        ClearPending();
        break;
    case 4:
        waveComplete();
        break;
    default:
        break;
    }
}

// Holds in 3 until the last live child is gone, so one wave ends before waveComplete goes back to
// 0 for the next.
void zNPCSpawner::updateDiscrete() {
    if (wavestat == 3) {
        if (actvlist.cnt == 0)
            wavestat = 4;
        else if (limitReached())
            wavestat = 2;
        return;
    }
    sharedStates();
}

void zNPCSpawner::updateContinuous() {
    if (wavestat == 3) {
        if ((flg_spawner & SM_FLAG_STOPPED) || limitReached()) {
            wavestat = 2;
        } else if (tmr_wave < 0.0f) {
            tmr_wave = jitteredDelay();
            // Tops up the list with children that have become ready since, then returns to 1
            // without sending another SM_EVENT_WAVEBEGIN.
            for (SMNPCStatus& s : npcpool) {
                if (!s.npc || s.status != SM_STAT_READY) continue;
                s.status = SM_STAT_PENDING;
                XOrdAppend(&pendlist, &s);
            }
            if (pendlist.cnt > 0) wavestat = 1;
        } else if (pendlist.cnt > 0) {
            wavestat = 1;
        }
        return;
    }
    sharedStates();
}

// Runs on each step spent in 4, so SM_FLAG_ENDSENT is what keeps its closing events to a single
// sending; the next wave's start clears it.
void zNPCSpawner::waveComplete() {
    if (!(flg_spawner & SM_FLAG_ENDSENT)) event(SM_EVENT_WAVECOMPLETE);
    if (limitReached()) {
        if (flg_spawner & SM_FLAG_ENDSENT) return;
        flg_spawner |= SM_FLAG_ENDSENT;
        event(SM_EVENT_MAXEXPIRED);
        event(SM_EVENT_DONE);
        if (flg_spawner & SM_FLAG_STOPPED) event(SM_EVENT_DONESTOPPED);
    } else if (flg_spawner & SM_FLAG_STOPPED) {
        if (flg_spawner & SM_FLAG_ENDSENT) return;
        flg_spawner |= SM_FLAG_ENDSENT;
        event(SM_EVENT_DONE);
        event(SM_EVENT_DONESTOPPED);
    } else if (wavemode == SM_WAVE_DISCRETE) {
        wavestat = 0;
    }
}

// A paired child gets its own point or none: if that point is off or occupied, the birth waits
// rather than moving elsewhere. Other children draw from the points that are on, clear and
// unpaired.
SMSPStatus* zNPCSpawner::SelectSP(const SMNPCStatus* child) {
    if (child->sp_prefer) {
        for (SMSPStatus& s : sppool)
            if (s.sp == child->sp_prefer) return (s.sp->IsOn() && IsSPLZClear(s.sp)) ? &s : nullptr;
        return nullptr;
    }
    SMSPStatus* cands[kSMSlots];
    int32_t n = 0;
    for (SMSPStatus& s : sppool) {
        if (!s.sp || !s.sp->IsOn() || s.npc_prefer) continue;
        if (!IsSPLZClear(s.sp)) continue;
        cands[n++] = &s;
    }
    return n ? cands[randomIndex(n)] : nullptr;
}

bool zNPCSpawner::IsSPLZClear(zMovePoint* sp) {
    const xVec3* pos = zMovePointGetPos(sp);
    // Refusing here also covers SpawnBeastie, which dereferences the point's position without a
    // test.
    if (!pos) return false;
    xBound zone{};
    zone.type = k_XBOUNDTYPE_SPHERE;
    zone.sph.center = *pos;
    zone.sph.r = kSMClearRadius;
    if (NPCC_chk_hitPlyr(&zone, nullptr)) return false;
    if (const xVec3* pp = xEntGetPos(&globals.player)) {
        const float dx = pp->x - pos->x, dz = pp->z - pos->z;
        // Height is ignored: offsets of 2 and 2 give 8, below 12.25, so the point is blocked; 3
        // and 2 give 13, so it is clear.
        if (dx * dx + dz * dz < kSMClearRadius * kSMClearRadius) return false;
    }
    return !IsNearbyMover(pos, kSMClearRadius, 1);
}

bool IsNearbyMover(const xVec3* centre, float radius, int32_t xzOnly) {
    st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
    if (!list || !centre) return false;
    xBound zone{};
    zone.type = k_XBOUNDTYPE_SPHERE;
    zone.sph.center = *centre;
    zone.sph.r = radius;
    xBoundUpdate(&zone);
    for (int32_t i = 0; i < list->cnt; ++i) {
        zNPCCommon* npc = static_cast<zNPCCommon*>(list->list[i]);
        if (!(npc->chkby & XENT_COLLTYPE_NPC)) continue;
        const uint32_t type = npc->SelfType();
        if (type == 0x4E544430u || (type & 0xFFFFFF00u) == 0x4E545400u) continue;  // "NTD0", "NTT."
        xCollis c{};
        xBoundHitsBound(&zone, &npc->bound, &c);
        if (c.flags & k_HIT_IT) return true;
        // An NPC well above or below the point can miss the sphere; the flat distance still
        // catches it.
        if (!xzOnly) continue;
        xVec3 p{};
        if (!NPCC_pos_ofBase(&npc->base, &p)) continue;
        const float dx = p.x - centre->x, dz = p.z - centre->z;
        if (dx * dx + dz * dz < radius * radius) return true;
    }
    return false;
}

void zNPCSpawner::SpawnBeastie(SMNPCStatus* child, SMSPStatus* sp) {
    xMovePoint* next = nullptr;
    zMovePointGetNext(sp->sp, nullptr, &next, nullptr);
    zMovePoint* nextPoint = next ? static_cast<zMovePoint*>(next) : sp->sp;
    const xVec3 pos = *zMovePointGetPos(sp->sp);
    // Status and lists change before Respawn, so a notice sent from inside it finds the child in
    // actvlist and its status is not overwritten afterwards.
    child->status = SM_STAT_SPAWNING;
    XOrdRemove(&pendlist, child, -1);
    XOrdAppend(&actvlist, child);
    child->npc->Respawn(&pos, nextPoint, sp->sp);
    ++cnt_spawn;
    event(SM_EVENT_NPCBORN);
}
