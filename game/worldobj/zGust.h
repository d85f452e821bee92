#pragma once
// Gusts ("GUST"): wind zones over a volume that push the entities carrying
// their frame effect and throw dust or debris. The module owns the array.

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

#include <cstdint>

struct xVolume;

// As stored: the base header, then these fields, then the links.
struct zGustAsset {
    xBaseAsset base;
    uint32_t flags;  // bit 0 on at start, bit 1 dust (else debris)
    uint32_t volumeID;
    uint32_t effectID;  // 0: the particles fill the wind zone itself
    xVec3 vel;          // units a second at full strength
    float fade;         // seconds
    float partMod;      // the particles' amount; 0 or less none
};
inline constexpr uint32_t kGustLinksAt = 40;

enum : uint32_t { ZGUST_ON = 0x1, ZGUST_DUST = 0x2 };

struct zGust {
    xBase base;
    uint32_t flags;
    const zGustAsset* asset;
    xVolume* volume;
    xVolume* fx_volume;
    float debris_timer;
};

// What one pushed entity keeps: up to four gusts and their strengths
// (negative while fading out).
struct zGustData {
    uint32_t gust_on;
    zGust* g[4];
    float lerp[4];
};

void zGustInit();
void zGustInit(zGust* g, const zGustAsset* asset);
zGust* zGustGetGust(uint16_t n);
uint16_t zGustCount();
void zGustTurnOn(zGust* g);
void zGustTurnOff(zGust* g);
void zGustToggleOn(zGust* g);
void zGustReset(zGust* g);
int32_t zGustEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

// The particles of every gust that is on, once a frame.
void zGustUpdateFX(float dt);

struct xEnt;
struct xScene;
// The gusts' push on one entity, a frame effect; `data` is its zGustData
// (null: the player's, which this module keeps).
void zGustUpdateEnt(xEnt* ent, xScene* sc, float dt, void* data);
// Forgets what the effect gathered while it was off.
void zGustClearEffect(void* data);
class xSerial;
void zGustSave(zGust* o, xSerial* s);
void zGustLoad(zGust* o, xSerial* s);
// Set-up of the scene's gusts once every object exists.
void zGustSetup();
