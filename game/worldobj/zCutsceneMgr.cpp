/*
 * Runs a cutscene from request to teardown. Preload creates it and claims
 * globals.activeCutsceneMgr; zCutsceneMgrUpdate then steps the loading until becameReady starts
 * play, advances the emitters, NPC effects and cutscene, and at the end or after a Stop gives
 * control back and releases it. Whether entities are hidden, NPC effects run and skipping is
 * allowed is kept file-wide, not per manager, so the code depends on one cutscene being active at
 * a time. zCutsceneMgrFinishLoad and zCutsceneMgrFinishExit do the loading and the teardown as
 * blocking waits.
 */
#include "game/worldobj/zCutsceneMgr.h"

#include <algorithm>
#include <cstring>

#include "engine/cutscene/xCutscene.h"
#include "engine/entity/xEnt.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/pad/xPad.h"
#include "engine/particles/xParEmitter.h"
#include "engine/serial/xserializer.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zParCmd.h"
#include "game/npc/zNPCFXCinematic.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMusic.h"
#include "platform/camera/iCamera.h"
#include "platform/file/iFile.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/vi/vi.h"

namespace {

constexpr uint8_t kBaseCutsceneMgr = 40;
constexpr uint32_t kControlOwner = 0x8000;
constexpr uint32_t kSkipButtons = 0x50000;
constexpr uint16_t kBaseStaysVisible = 0x8;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kControlOff = 8,
    kControlOn = 9,
    kReset = 10,
    kStop = 19,
    kPlay = 24,
    kPreload = 190,
    kDone = 191,
};

// The cutscenes the game knows by name: whether each was seen, and whether
// the player may skip it.
struct NameRow {
    const char* name;
    uint32_t seen;
    uint32_t skippable;
};
// Save and load walk these rows in order, one bit each, so adding, removing or moving a row
// changes the saved layout. Lookups skip the rows with an empty name, but those rows still take
// their bit.
NameRow sNames[14] = {
    {"cin_1", 0, 1},  {"cin_2", 0, 1}, {"cin_3", 0, 1}, {"cin_4", 0, 1},  {"cin_5", 0, 1},
    {"cin_6", 0, 1},  {"cin_7", 0, 1}, {"cin_8", 0, 1}, {"cin_9", 0, 1},  {"cin_10", 0, 1},
    {"cin_11", 0, 0}, {"", 0, 0},      {"", 0, 1},      {"", 0, 1},
};

// Per-model fixes of named cutscenes: a bound radius, two data flags, the
// atomics drawn see-through. Level data; none of our scenes needs one yet.
struct ModelFix {
    const char* cutscene;
    const char* model;
    float radius;
    uint32_t flag1, flag2;
    uint32_t alphaMask;
};
constexpr ModelFix kFixes[] = {{nullptr, nullptr, 0.0f, 0, 0, 0}};

bool sNpcFxActive = false;
bool sEntitiesHidden = false;
bool sSkipAllowed = true;

// Gives null for an object of another type and for a manager without an asset, so after one null
// test callers can read m->asset.
zCutsceneMgr* asMgr(xBase* b) {
    if (!b || b->baseType != kBaseCutsceneMgr) return nullptr;
    zCutsceneMgr* m = reinterpret_cast<zCutsceneMgr*>(b);
    return m->asset ? m : nullptr;
}

// Skipping is held back for at least one second: a setting of 0.5 gives 1.0, a setting of 3 gives
// 3.
float skipTime() { return std::max(1.0f, globals.SkipTimeCutscene); }

void toPlayer(uint32_t event) { zEntEvent(reinterpret_cast<xBase*>(zEntPlayer_Entity()), event); }

void fxDone(zCutsceneMgr* m, xScene* sc) {
    if (sNpcFxActive) zNPCFXCutsceneDone(sc, 0.0f, m);
    sNpcFxActive = false;
}

// Destroys the cutscene; once it is gone the emitters go off and the
// manager lets the camera have its field of view back.
bool release(zCutsceneMgr* m) {
    // If the destroy is refused nothing else changes: csn, the active pointer, the emitters and
    // the field of view stay as they were.
    if (!xCutscene_Destroy(m->csn)) return false;
    zCutsceneMgrKillFX(m);
    m->csn = nullptr;
    if (globals.activeCutsceneMgr == m) globals.activeCutsceneMgr = nullptr;
    xCameraSetFOV(&globals.camera, m->oldfov);
    return true;
}

// Entities are hidden while a cutscene plays, but those marked to stay.
void updateHiding() {
    const xCutscene* csn = globals.activeCutsceneMgr ? globals.activeCutsceneMgr->csn : nullptr;
    const bool active = csn && csn->Info && csn->Ready;
    // The walk over the scene's objects runs only when the state flips, not on each frame.
    if (active == sEntitiesHidden) return;
    sEntitiesHidden = active;
    zScene* s = globals.sceneCur;
    if (!s || !s->objects) return;
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        if (!b || !(b->flags & XBASE_ENTITY)) continue;
        xEnt* e = reinterpret_cast<xEnt*>(b);
        // Showing clears the bit on every entity; only hiding makes an exception for those with
        // kBaseStaysVisible.
        if (!active) e->flags &= static_cast<uint8_t>(~XENT_CUTSCENE_HIDDEN);
        else if (!(b->flags & kBaseStaysVisible)) e->flags |= XENT_CUTSCENE_HIDDEN;
    }
}

void becameReady(zCutsceneMgr* m, xScene* sc) {
    // This comes first so that the skip permission and the model fixes are settled before the Play
    // event goes out.
    zCutsceneMgrPlayStart(m);
    zEntEvent(&m->base, &m->base, kPlay);
    toPlayer(kControlOff);
    toPlayer(kInvisible);
    sNpcFxActive = zNPCFXCutscenePrep(sc, 0.0f, m) != 0;
}

}  // namespace

void zCutsceneMgrInit(void* object, void* asset) {
    zCutsceneMgrInit(static_cast<xBase*>(object), static_cast<const xCutsceneMgrAsset*>(asset));
}

void zCutsceneMgrInit(xBase* b, const xCutsceneMgrAsset* a) {
    xBaseInit(b, &a->base);
    zCutsceneMgr* m = reinterpret_cast<zCutsceneMgr*>(b);
    b->eventHandler = zCutsceneMgrEventCB;
    m->asset = a;
    m->csn = nullptr;
    m->stop = 0;
    m->pad = 0;
    m->oldfov = 0.0f;
    b->links = a->base.linkCount ? reinterpret_cast<const xLinkAsset*>(a + 1) : nullptr;
    sEntitiesHidden = false;
}

void zCutsceneMgrReset(zCutsceneMgr* m) {
    xBaseReset(&m->base, &m->asset->base);
    if (m->csn) {
        xCutscene_Destroy(m->csn);
        m->csn = nullptr;
        if (globals.activeCutsceneMgr == m) globals.activeCutsceneMgr = nullptr;
    }
    zEntPlayerControlOn(kControlOwner);
    // The entities the cutscene hid are shown again as the flag clears.
    updateHiding();
    sEntitiesHidden = false;
}

int32_t zCutsceneMgrEventCB(xBase*, xBase* to, uint32_t event, const float*, xBase*) {
    zCutsceneMgr* m = asMgr(to);
    if (!m) return 1;
    switch (event) {
    case kReset: zCutsceneMgrReset(m); break;
    case kStop:
        zEntPlayerControlOn(kControlOwner);
        // Only the flag is raised here. zCutsceneMgrUpdate tests it and does the teardown, so a
        // Stop from a link and a skip by the player end the cutscene along the same path.
        m->stop = 1;
        break;
    case kPreload:
        zMusicPause();
        zEntPlayerControlOff(kControlOwner);
        // A Preload that arrives while any manager holds a cutscene must not replace it; the
        // cutscene pointer, the stop flag and the saved field of view are left alone.
        if (globals.activeCutsceneMgr) break;
        m->stop = 0;
        m->csn = xCutscene_Create(m->asset->cutsceneAssetID);
        if (!m->csn) break;
        xCutscene_LoadStart(m->csn);
        globals.activeCutsceneMgr = m;
        // Saved before the cutscene plays; release hands this value back to the camera.
        m->oldfov = xCameraGetFOV(&globals.camera);
        break;
    case kDone: zEntPlayerControlOn(kControlOwner); break;
    default: break;
    }
    return 1;
}

void zCutsceneMgrUpdate(xBase* to, xScene* sc, float dt) {
    zCutsceneMgr* m = asMgr(to);
    if (!m) return;
    xCutscene* csn = m->csn;
    if (csn && !csn->Info) {
        // Its player let it go (a scene change): what is left is undone.
        fxDone(m, sc);
        release(m);
    } else if (csn && csn->Ready) {
        if (sNpcFxActive) zNPCFXCutscene(sc, dt, m);
        zCutsceneMgrUpdateFX(m, csn->Time);
        int32_t playing = 1;
        // Once stop is set the cutscene is no longer advanced. playing then stays 1, and the flag
        // alone leads into the ending below.
        if (!m->stop) playing = xCutscene_Update(csn, dt);
        if (playing && !m->stop) {
            const _tagxPad* pad = globals.activePad;
            // A skip is just another Stop event; the ending below tests the flag that its handler
            // raises.
            if (sSkipAllowed && csn->Time > skipTime() && pad && (pad->pressed & kSkipButtons))
                zEntEvent(&m->base, &m->base, kStop);
        }
        if (!playing || m->stop) {
            // A cutscene that ran out by itself still sends Stop, so Stop comes before Done in
            // either case. After a skip or an outside Stop it has already been sent and isn't
            // repeated.
            if (!m->stop) zEntEvent(&m->base, &m->base, kStop);
            csn->Ready = 0;
            toPlayer(kControlOn);
            toPlayer(kVisible);
            zEntEvent(&m->base, &m->base, kDone);
            iCameraSetNearFarClip(0.0f, 0.0f);
            zScene* s = globals.sceneCur;
            // With a scene change pending, the player is switched off again and the cutscene is
            // kept instead of released. The early return also passes over updateHiding, so the
            // hidden entities don't reappear in this frame.
            if (s && s->pendingPortal) {
                toPlayer(kControlOff);
                toPlayer(kInvisible);
                xSndStopAll(0xFFFF);
                return;
            }
            fxDone(m, sc);
            release(m);
            zMusicUnpause(false);
        }
    } else if (csn) {
        if (iCSLoadStep(csn)) becameReady(m, sc);
    }
    updateHiding();
}

void zCutsceneMgrPlayStart(zCutsceneMgr* m) {
    // A cutscene that is missing from the name table can be skipped; only a matching row can
    // forbid it.
    sSkipAllowed = true;
    if (!m->csn || !m->csn->Info) return;
    const uint32_t id = m->csn->Info->AssetID;
    for (NameRow& row : sNames) {
        if (!row.name[0] || xStrHash(row.name) != id) continue;
        row.seen = 1;
        sSkipAllowed = row.skippable != 0;
        break;
    }
    // The fixes of this cutscene's models (data items of models by asset id).
    for (const ModelFix& fix : kFixes) {
        if (!fix.cutscene || xStrHash(fix.cutscene) != m->asset->cutsceneAssetID) continue;
        const uint32_t model = xStrHash(fix.model);
        for (uint32_t d = 0; d < m->csn->Info->NumData; ++d) {
            xCutsceneData& data = m->csn->Data[d];
            // The top four bits of DataType hold the marks set further down, so they are masked
            // off before the types are compared.
            if ((data.DataType & 0x0FFFFFFF) != kCutsceneDataModel || data.AssetID != model) continue;
            if (!m->csn->DataObject || !m->csn->DataObject[d]) continue;
            RpAtomic* model = static_cast<RpAtomic*>(m->csn->DataObject[d]);
            if (fix.radius != 0.0f) {
                for (RpAtomic* a = model; a; a = iModelFile_RWMultiAtomic(a)) RpAtomicGetBoundingSphere(a)->radius = fix.radius;
                data.DataType |= 0x40000000;
            }
            if (fix.flag1) data.DataType |= 0x20000000;
            if (fix.flag2) data.DataType |= 0x10000000;
            // Bit n of alphaMask belongs to the nth atomic of the chain: a mask of 5 picks atomics
            // 0 and 2. The n < 32 test keeps the shift within the width of the mask on longer
            // chains.
            uint32_t n = 0;
            for (RpAtomic* a = model; a; a = iModelFile_RWMultiAtomic(a), ++n)
                if (n < 32 && (fix.alphaMask >> n) & 1) iModelSetMaterialAlpha(a, 254);
        }
    }
}

// Switches an emitter only when its state has to change. With start 2 and end 5 it goes on at the
// first update from 2 to 5 and off at the first one past 5. If a single step jumps over the whole
// window, it never goes on.
void zCutsceneMgrUpdateFX(zCutsceneMgr* m, float time) {
    for (int i = 0; i < 15; ++i) {
        if (!m->asset->emitID[i]) continue;
        xParEmitter* e = zParEmitterFind(m->asset->emitID[i]);
        if (!e) continue;
        const bool on = (e->emit_flags & XPAREMIT_ON) != 0;
        if (!on && time >= m->asset->startTime[i] && time <= m->asset->endTime[i]) e->emit_flags |= XPAREMIT_ON;
        else if (on && time > m->asset->endTime[i]) e->emit_flags &= static_cast<uint8_t>(~XPAREMIT_ON);
    }
}

void zCutsceneMgrKillFX(zCutsceneMgr* m) {
    for (int i = 0; i < 15; ++i) {
        if (!m->asset->emitID[i]) continue;
        if (xParEmitter* e = zParEmitterFind(m->asset->emitID[i])) e->emit_flags &= static_cast<uint8_t>(~XPAREMIT_ON);
    }
}

void zCutSceneNamesTable_clearAll() {
    for (NameRow& row : sNames) row.seen = 0;
}

bool zCutSceneNamesTable_seen(uint32_t nameHash) {
    for (const NameRow& row : sNames)
        if (row.name[0] && xStrHash(row.name) == nameHash) return row.seen != 0;
    return false;
}

void zCutsceneMgrFinishLoad(zCutsceneMgr* m) {
    if (!m || !m->csn) return;
    zScene* s = globals.sceneCur;
    // The game loop stands still here, so file reads and sound are serviced by hand; otherwise the
    // load step could wait for data that never arrives. The loop also ends when Info becomes null,
    // and then nothing is started.
    while (m->csn->Info && !m->csn->Ready) {
        iFileAsyncService();
        xSndUpdate();
        if (iCSLoadStep(m->csn)) break;
        iTRCDisk::CheckDVDAndResetState();
        VIWaitForRetrace();
    }
    if (!m->csn->Info) return;
    becameReady(m, s);
}

void zCutsceneMgrFinishExit(zCutsceneMgr* m) {
    if (!m || !m->csn) return;
    // The stream has to come to rest before the cutscene is destroyed below.
    while (m->csn->Info && m->csn->Waiting) {
        iFileAsyncService();
        xSndUpdate();
        VIWaitForRetrace();
    }
    fxDone(m, globals.sceneCur);
    xCutscene* csn = m->csn;
    // The player gets control and visibility back only after the destroy has succeeded; otherwise
    // the manager keeps its cutscene.
    if (!xCutscene_Destroy(csn)) return;
    toPlayer(kControlOn);
    toPlayer(kVisible);
    zCutsceneMgrKillFX(m);
    m->csn = nullptr;
    if (globals.activeCutsceneMgr == m) globals.activeCutsceneMgr = nullptr;
}

void zCutsceneMgrSave(zCutsceneMgr*, xSerial* s) {
    for (const NameRow& row : sNames) s->Write_b1(row.seen ? 1 : 0);
}

void zCutsceneMgrLoad(zCutsceneMgr*, xSerial* s) {
    // All 14 bits are read, those of the unnamed rows too, to stay in step with what
    // zCutsceneMgrSave wrote.
    for (NameRow& row : sNames) {
        int32_t bit = 0;
        s->Read_b1(&bit);
        row.seen = bit ? 1 : 0;
    }
}

bool zCutsceneMgrHidesHud(const zCutsceneMgr* m) {
    // A cutscene that is still loading isn't ready and doesn't hide the HUD yet.
    if (!m || !m->asset || !m->csn || !m->csn->Info || !m->csn->Ready) return false;
    return m->asset->hudHide != 0;
}
