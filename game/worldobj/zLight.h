#pragma once
// Light objects: point and spot lights placed in the level, kept in one
// scene table and a spatial partition, that may follow an entity, light the
// world while the scene is drawn, and run a light effect (flicker,
// cauldron) on their colour. Also the shadow light the entity renderer asks
// for.

#include <cstdint>

#include "engine/objects/xBase.h"
#include "platform/light/iLight.h"

// The light's asset (68 bytes, then the links).
struct zLightAsset {
    xBaseAsset base;
    uint8_t lightType;    // 1 spot, anything else point
    uint8_t lightEffect;  // an effect index, 0 none
    uint8_t unused0[2];
    uint32_t lightFlags;  // 0x20 on at start, 0x08 lights the world
    float lightColor[4];
    float unused1[3];
    float lightConeAngle;
    xVec3 lightPos;
    float lightRadius;
    uint32_t attachID;    // the entity it follows, 0 none
};
static_assert(sizeof(zLightAsset) == 68, "light asset as stored");

enum : uint32_t { ZLIGHT_ASSET_ON = 0x20, ZLIGHT_ASSET_WORLD = 0x08 };
// The number of light effects; an index past them has no effect.
inline constexpr uint32_t kLightEffectCount = 18;
// The scene's light table.
inline constexpr uint32_t kLightMax = 32;

// The running state of a light's effect.
struct zLightEffectData {
    float timer;
    float target[3];  // the cauldron's colour
};

struct _zLight {
    xBase base;
    uint32_t flags;  // bit 0 on
    const zLightAsset* tasset;
    iLight light;
    xBase* attached_to;
    int32_t true_idx;  // the partition slot
    zLightEffectData* reg;  // present only when the asset names an effect
    int32_t effect_idx;
};

void zLightInit(void* object, void* asset);
void zLightInit(_zLight* light, zLightAsset* asset);
void zLightReset(_zLight* light);

struct xVolume;
// Makes the volume the light partition volume; null clears it.
void zLightSetVolume(xVolume* vol);

struct xScene;
void zLightUpdate(xBase* obj, xScene* sc, float dt);

void zLightResolveLinks();
int32_t zLightEventCB(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget);
// Gives the light the effect (only a light whose asset named one).
void zLightEffectSet(_zLight* light, int32_t index);
void zLightOn(_zLight* light, int32_t on);
void zLightDestroy(_zLight* light);
// The lights of the scene's table, in the order they were made.
uint32_t zLightCount();
_zLight* zLightGet(uint32_t i);

// The environment-local lights join the world's lights for the level's
// drawing, and leave it again.
void zLightAddLocalEnv();
void zLightRemoveLocalEnv();

struct xEnt;
// Gives the entity a shadow record (once, at its model's position plus
// (0, 1, 0)) and sets the shadow light from it.
void zLightAddLocal(xEnt* ent);

class xSerial;
void zLightSave(_zLight* o, xSerial* s);
void zLightLoad(_zLight* o, xSerial* s);
// Destroys every light object's light.
void zLightDestroyAll();
// The light objects over the scene's environment, once its world is loaded.
struct xEnv;
void zLightResetAll(xEnv* env);
