#pragma once
// Engine effects: start-up, the scene hooks, the small effect families
// (auras, fireworks, ribbons, rings, shines, streaks) and the texture
// coordinate animation that animated surfaces draw with.

#include <cstdint>

#include "engine/math/xMath3.h"
#include "platform/math/iColor.h"

struct RpAtomic;
struct RpWorld;
struct RwTexture;
struct RwRaster;
struct xBase;
struct xParEmitter;

// One-time start-up of the effects' light, pipelines and state; a second
// call does nothing.
void xFXInit();
void xFXStartup();
void xFXSceneInit();
void xFXScenePrepare();
void xFXSceneReset();
// Finds the ring and aura textures.
void xFXSceneSetup();
// Forgets the ring and aura textures.
void xFXSceneFinish();
// Rings, ribbons and auras, in this order.
void xFXUpdate(float dt);

// Auras: an owner asks for its glow every frame; one not asked for in a
// frame is gone at the next update.
inline constexpr int kFXAuraMax = 32;
struct xFXAuraEntry {
    xVec3 pos;
    iColor_tag colour;
    float size;
    xBase* owner;  // null: free
    uint32_t frame;
};
struct xFXAuraAngle {
    float angle, cc, ss;
};
extern xFXAuraEntry sAura[kFXAuraMax];
extern xFXAuraAngle sAuraAngle[2];
extern float sAuraPulse[2];
extern RwTexture* gAuraTex;
void xFXAuraInit();
void xFXAuraSetup();
void xFXAuraAdd(xBase* owner, const xVec3* pos, const uint8_t* colour, float size);
void xFXAuraUpdate(float dt);
void xFXAuraRender();
void RenderRotatedBillboard(const xVec3* pos, const xFXAuraAngle* rot, int count, float width, float height,
                            iColor_tag colour, bool flip);

// Fireworks: rockets that wait, fly up trailing particles and burst.
struct xFXFirework {
    int32_t state;  // 0 free, 1 waiting, 2 flying
    float delay;
    float vel[3];
    xVec3 pos;
    float flight;
};
inline constexpr int kFXFireworkMax = 10;
extern xFXFirework sFirework[kFXFireworkMax];
extern xParEmitter *sFireworkTrailEmit, *sFirework1Emit, *sFirework2Emit;
extern uint32_t sFireworkSoundID, sFireworkLaunchSoundID;
// Finds the trail and the two burst emitters by name and hashes the burst
// and launch sound names; clears the rockets.
void xFXFireworksInit(const char* trailEmitter, const char* burstEmitter1, const char* burstEmitter2,
                      const char* burstSound, const char* launchSound);
// A rocket in the first free record after `delay` seconds; ignored when all
// ten are busy.
void xFXFireworksLaunch(float delay, const xVec3* pos, float flightTime);
void xFXFireworksUpdate(float dt);

// An environment map on a model; null (the model unchanged) without the
// texture.
RpAtomic* xFXAtomicEnvMapSetup(RpAtomic* atomic, uint32_t textureID, float shininess);
// Takes the material effects of a model asset ahead of any scene.
void xFXPreAllocMatFX(void* clump);
// Material effects of the world's surfaces and the bubble models' callbacks.
void xFX_SceneEnter(RpWorld* world);

// Ribbons (see xFXRibbon.h).
void xFXRibbonSceneEnter();
void xFXRibbonUpdate(float dt);
void xFXRibbonRender();
void xFXRingRender();

// Streaks: a trail of segments between two moving points; handle 10 means
// none, and every call ignores it.
struct xFXStreakElem {
    uint32_t alive;
    xVec3 a, b;
    float life;
};
inline constexpr int kFXStreakMax = 10, kFXStreakSegs = 50;
struct xFXStreak {
    uint32_t flags;  // 1 active, 2 stopping, 4 taper
    float frequency, fade, startLife, elapsed, lifetime;
    uint32_t head;
    iColor_tag color_a, color_b;
    RwTexture* texture;
    RwRaster* raster;
    xFXStreakElem elem[kFXStreakSegs];
};
extern xFXStreak sStreakList[kFXStreakMax];
void xFXStreakInit();
uint32_t xFXStreakStart(float interval, float fadeRate, float startLife, uint32_t textureID, const iColor_tag* c1,
                        const iColor_tag* c2, int32_t taper);
void xFXStreakUpdate(uint32_t handle, const xVec3* a, const xVec3* b);
void xFXStreakStop(uint32_t handle);
void xFXStreakUpdate(float dt);
void xFXStreakRender();

// Shines are switched off: starting one returns 2, no shine.
void xFXShineInit();
uint32_t xFXShineStart(const xVec3* pos, float a, float b, float c, float d, uint32_t textureID,
                       const iColor_tag* c1, const iColor_tag* c2, float e, int32_t flag);
void xFXShineUpdate(float dt);
void xFXShineRender();
// 1 when the shine record is active (never).
int32_t xFXShineActive(int index);

// Texture coordinate animation: the first pass's rotation rows, translation
// and scale, read by the animation pipeline.
extern float xFXanimUVRotMat0[2];
extern float xFXanimUVRotMat1[2];
extern float xFXanimUVTrans[2];
extern float xFXanimUVScale[2];
void xFXanimUVSetAngle(float angle);
void xFXanimUVSetTranslation(const xVec3* v);
void xFXanimUVSetScale(const xVec3* v);
// The second pass, kept apart from the first.
extern float xFXanimUV2PRotMat0[2];
extern float xFXanimUV2PRotMat1[2];
extern float xFXanimUV2PTrans[2];
extern float xFXanimUV2PScale[2];
extern RwTexture* xFXanimUV2PTexture;
void xFXanimUV2PSetAngle(float angle);
void xFXanimUV2PSetTranslation(const xVec3* v);
void xFXanimUV2PSetScale(const xVec3* v);
void xFXanimUV2PSetTexture(RwTexture* texture);
// 1 when the animation pipeline exists (made on the first call).
int xFXanimUVCreate();
// Puts the animation pipeline on the atomic when both exist.
void xFXanimUVAtomicSetup(RpAtomic* atomic);
