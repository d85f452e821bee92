#pragma once
// Small helpers the NPC goals share: directions from angles, aiming with a
// spread, and the smoothing points through a corner of a path.
#include <cstdint>

struct xVec3;

// out = (sin angle, 0, cos angle).
void NPCC_ang_toXZDir(float angle, xVec3* out);
// The direction from from toward to, varied across the line by up to radius
// (flags: 0x1 and 0x2 vertical spread, 0x4 return the new distance, 0x8 a
// fixed sideways miss, 0x10 ignore height); the distance.
float NPCC_aimVary(xVec3* outDir, const xVec3* from, const xVec3* to, float radius, int32_t flags, xVec3* outPoint);
// Four points of the curve through the four control points, at a quarter,
// half, three quarters and the whole of the way from the second to the third.
void NPCC_GenSmooth(xVec3** ctrl, xVec3** out);

// The NPC services the villagers call, in their least form until the
// services are built: the talk prompt keeps its lock and its visibility,
// targets find nothing, texture lookups find nothing.
class zNPCCommon;
struct xBase;
struct xEnt;

enum en_NPC_UI_WIDGETS : int32_t {
    NPC_WIDGE_TALK = 0,
    NPC_WIDGE_NOMORE = 1,
};

// The talk prompt: one NPC at a time may hold it.
struct NPCWidget {
    en_NPC_UI_WIDGETS kind = NPC_WIDGE_TALK;
    xBase* prompt = nullptr;  // the prompt's interface text, when the scene has it
    const zNPCCommon* locker = nullptr;
    int32_t shown = 0;

    // Without force only the holder (or, while unlocked, any NPC, which takes
    // the lock) may show it; 1 on success.
    int32_t On(const zNPCCommon* npc, int32_t force);
    int32_t Off(const zNPCCommon* npc, int32_t force);
    int32_t IsVisible() const;
    int32_t Lock(const zNPCCommon* npc);
    int32_t Unlock(const zNPCCommon* npc);
    int32_t IsLocked() const { return locker != nullptr; }
    int32_t NPCIsTheLocker(const zNPCCommon* npc) const { return locker && locker == npc; }
};

NPCWidget* NPCWidget_Find(en_NPC_UI_WIDGETS kind);
// Forgets the prompt's lock and state (a new scene).
void NPCWidget_ScenePrepare();
// Finds the prompt's interface text ("MNU4 NPCTALK") in the scene.
void NPCWidget_ScenePostInit();

// A target an NPC tracks: nothing (0), the player (1) or another object (2).
struct NPCTarget {
    int32_t kind = 0;
    xBase* object = nullptr;
    zNPCCommon* owner = nullptr;

    void TargetSet(xEnt* ent, int32_t isPlayer);
    void TargetClear() {
        kind = 0;
        object = nullptr;
    }
    // Finds nothing until the target search is built.
    int32_t FindNearest(int32_t flags, xBase* skip, xVec3* point, float range);
    int32_t InCylinder(xVec3* centre, float radius, float height, float bottom);
    int32_t IsDead();
};

// Squared distance from pos to the camera (the vector out when given).
float NPCC_ds2_toCam(const xVec3* pos, xVec3* out);
// The phase t / period before the step; then t advances and wraps.
float NPCC_TmrCycle(float* t, float dt, float period);
// Texture and raster lookups: null until they are built.
void* NPCC_FindRWTexture(const char* name);
void* NPCC_FindRWTexture(uint32_t id);
void* NPCC_FindRWRaster(const char* name);
void* NPCC_FindRWRaster(void* texture);
