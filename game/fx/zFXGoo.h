#pragma once
// Goo surfaces: liquid goo warbles; a freezing hit turns a patch of a freeze
// group into ice for a while (snow, an ice overlay, a countdown), then it
// thaws and melts.
#include <cstdint>

#include "engine/math/xMath3.h"

struct RpAtomic;
struct xEnt;

struct zFXGooInstance {
    RpAtomic* atomic;
    int32_t freezeGroup;
    xVec3* orig_verts;
    uint8_t (*orig_colors)[4];
    float (*orig_uvs)[2];
    float time;
    float timer;  // clock value at which the current state ends
    float w0, w2;  // base warble amplitudes
    float warbc[4];  // amplitude x, frequency x, amplitude z, frequency z
    float state_time[4];  // liquid, freezing, frozen, melting
    xVec3 center;
    uint32_t state;  // 0 liquid, 1 freezing, 2 frozen, 3 melting; kGooFree a free slot
    float warb_time;
    float alpha;  // how far the ice has spread, 0 to 1
    float min, max;  // squared inner and outer radii of the patch
    const xVec3* ref_parentPos;
    xVec3 pos_parentOnFreeze;
};
inline constexpr uint32_t kGooFree = 0xDEADBEEF;
inline constexpr int kGooInstances = 24;
extern zFXGooInstance zFXGooInstances[kGooInstances];

void zFXGoo_SceneEnter();
void zFXGoo_SceneExit();
void zFXGoo_SceneReset();
void zFXGooEnable(RpAtomic* atomic, int32_t freezeGroup);
void zFXGooUpdate(float dt);
RpAtomic* zFXGooRenderAtomic(RpAtomic* atomic);
void zFXGooFreeze(RpAtomic* atomic, const xVec3* point, const xVec3* parentPos);
// 1 when the entity's mesh is deadly there; 0 on its frozen patch (with
// `slip`, the player slides).
int32_t zFXGooIs(xEnt* ent, float& depth, uint32_t slip);
void zFXGooEventSetWarb(xEnt* ent, const float* params);
void zFXGooEventSetFreezeDuration(xEnt* ent, float seconds);
void zFXGooEventMelt(xEnt* ent);
float zFXGooFreezeTimeLeft();
// The countdown text shown for a time left (two digits, at most 99).
void zFXGooCountdownText(float seconds, char out[6]);
