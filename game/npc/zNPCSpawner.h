#pragma once
// The NPC spawners: a service an NPC owns to bring a fixed set of child NPCs
// into play one at a time at its spawn points, in waves, reporting each step
// to the owner as events. The scene keeps a depot of 16.
#include <cstdint>

#include "engine/util/xOrdArray.h"

class zNPCCommon;
struct zMovePoint;
struct xVec3;

enum en_SM_WAVE_MODE : int32_t {
    SM_WAVE_CONTINUOUS = 0,
    SM_WAVE_DISCRETE = 1,
};

enum en_SM_NPC_STATUS : int32_t {
    SM_STAT_INACTIVE = 0,  // out of play, not ready
    SM_STAT_READY = 1,
    SM_STAT_PENDING = 2,   // in the current wave
    SM_STAT_SPAWNING = 3,  // respawn started
    SM_STAT_INPLAY = 4,
};

enum en_SM_NOTICES : int32_t {
    SM_NOTE_NPCDIED = 0,
    SM_NOTE_NPCREADY = 1,
    SM_NOTE_NPCALIVE = 2,
    SM_NOTE_PAUSE = 3,
    SM_NOTE_RESUME = 4,
    SM_NOTE_SETDELAY = 5,  // data: a float
    SM_NOTE_STOP = 6,
    SM_NOTE_KILLKIDS = 7,
};

// Events the owner receives.
enum : uint32_t {
    SM_EVENT_WAVEBEGIN = 308,
    SM_EVENT_WAVECOMPLETE = 309,
    SM_EVENT_NPCBORN = 310,
    SM_EVENT_NPCKILLED = 311,
    SM_EVENT_MAXEXPIRED = 312,
    SM_EVENT_DONE = 373,
    SM_EVENT_DONESTOPPED = 374,
};

enum : uint32_t {
    SM_FLAG_TAKEN = 0x1,
    SM_FLAG_STOPPED = 0x2,
    SM_FLAG_PAUSED = 0x4,
    SM_FLAG_HEARTBEAT = 0x8,
    SM_FLAG_CLEANKIDS = 0x10,
    SM_FLAG_ENDSENT = 0x20,
};

inline constexpr int32_t kSMSlots = 16;
inline constexpr int32_t kSMDepotSize = 16;
// The clear zone a birth needs around its point.
inline constexpr float kSMClearRadius = 3.5f;

struct SMSPStatus {
    zMovePoint* sp;
    zNPCCommon* npc_prefer;
};

struct SMNPCStatus {
    zNPCCommon* npc;
    en_SM_NPC_STATUS status;
    zMovePoint* sp_prefer;
};

struct zNPCSpawner {
    uint32_t flg_spawner;
    zNPCCommon* npc_owner;
    float tym_delay;
    int32_t max_spawn;
    en_SM_WAVE_MODE wavemode;
    int32_t wavestat;
    float tmr_wave;
    int32_t cnt_spawn;
    SMSPStatus sppool[kSMSlots];
    SMNPCStatus npcpool[kSMSlots];
    st_XORDEREDARRAY pendlist;
    st_XORDEREDARRAY actvlist;

    void Subscribe(zNPCCommon* owner);
    void SetWaveMode(en_SM_WAVE_MODE mode, float delay, int32_t maxCount);
    int32_t AddSpawnPoint(zMovePoint* sp);
    int32_t AddSpawnNPC(zNPCCommon* npc);
    void Reset();
    void Timestep(float dt);
    void Notify(en_SM_NOTICES note, void* data);
    bool Receivable(en_SM_NOTICES note, void* data) const;
    bool Owned(const zNPCCommon* npc) const;

    // Parts of the step, public for the tests.
    void MapPreferred();
    SMSPStatus* SelectSP(const SMNPCStatus* child);
    static bool IsSPLZClear(zMovePoint* sp);
    void SpawnBeastie(SMNPCStatus* child, SMSPStatus* sp);
    void FillPending();
    void ClearPending();
    void ClearActive();

private:
    bool limitReached() const { return max_spawn > 0 && cnt_spawn >= max_spawn; }
    float jitteredDelay() const;
    SMNPCStatus* statusOf(const zNPCCommon* npc);
    void event(uint32_t id);
    void updateDiscrete();
    void updateContinuous();
    void sharedStates();
    void waveComplete();
    void cleanKids();
};

void zNPCSpawner_Startup();
void zNPCSpawner_Shutdown();
void zNPCSpawner_ScenePrepare();
void zNPCSpawner_SceneFinish();
// The first spawner of the depot not yet taken (now taken); null when all are.
zNPCSpawner* zNPCSpawner_GetInstance();

// Whether an NPC (other than the robot-spawner machine and the totems) stands
// in the sphere: its bound touches it, or (with xzOnly) its position lies
// within the radius horizontally.
bool IsNearbyMover(const xVec3* centre, float radius, int32_t xzOnly);
