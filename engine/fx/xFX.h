#pragma once
// Engine effects: start-up, the scene hooks, the small effect families
// (auras, fireworks, ribbons, rings, shines, streaks) and the texture
// coordinate animation that animated surfaces draw with.

#include <cstdint>

struct RpAtomic;
struct RwTexture;
struct xVec3;

// One-time start-up of the effects' light, pipelines and state.
void xFXInit();

void xFXSceneInit();
void xFXScenePrepare();
void xFXSceneReset();
void xFXSceneSetup();
void xFXSceneFinish();

void xFXAuraRender();
struct xBase;
struct xVec3;
// One aura this frame for the owner at the position (not drawn yet).
void xFXAuraAdd(xBase* owner, const xVec3* pos, const uint8_t* colour, float size);
// Launches one firework at the position (not built yet).
void xFXFireworksLaunch(float delay, const xVec3* pos, float power);
// An environment map on a model (not built yet).
void xFXAtomicEnvMapSetup(RpAtomic* atomic, uint32_t textureID, float strength);
// The surface flags the material effects draw the next model with.
extern uint32_t gFXSurfaceFlags;
// Switches the material effects of a model's materials off (not built yet).
void AtomicDisableMatFX(RpAtomic* atomic);
// Finds the trail and the two burst emitters by name and hashes the burst
// and launch sound names; clears the rocket slots.
void xFXFireworksInit(const char* trailEmitter, const char* burstEmitter1, const char* burstEmitter2,
                      const char* burstSound, const char* launchSound);
void xFXFireworksUpdate(float dt);
void xFXRibbonRender();
void xFXRibbonSceneEnter();
void xFXRingRender();
void xFXShineInit();
void xFXShineRender();
void xFXShineUpdate(float dt);
void xFXStreakInit();
void xFXStreakRender();
void xFXStreakUpdate(float dt);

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

struct RpWorld;
// The effects' start-up, before any scene.
void xFXStartup();
// Takes the material effects of a model asset ahead of any scene.
void xFXPreAllocMatFX(void* clump);
// The effects enter a scene whose world is given.
void xFX_SceneEnter(RpWorld* world);

struct iColor_tag;
// Streaks: a trail of segments between two moving points; 10 when none is
// free.
uint32_t xFXStreakStart(float interval, float fadeRate, float startLife, uint32_t textureID, const iColor_tag* c1,
                        const iColor_tag* c2, int32_t taper);
void xFXStreakUpdate(uint32_t handle, const xVec3* a, const xVec3* b);
void xFXStreakStop(uint32_t handle);
// A shine at a position; 2 means no shine was started.
uint32_t xFXShineStart(const xVec3* pos, float a, float b, float c, float d, uint32_t textureID,
                       const iColor_tag* c1, const iColor_tag* c2, float e, int32_t flag);
