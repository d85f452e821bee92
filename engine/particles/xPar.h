#pragma once
// Particles, particle groups, emitters, systems, the particle manager and the
// particle tank pool.
#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

struct xScene;

// One particle of a group.
struct xPar {
    xPar* m_next;
    uint8_t m_c[4];  // red, green, blue, alpha
    xVec3 m_pos;
    float m_size;    // full edge of the quad, or half the width of a streak
    xVec3 m_vel;
    uint8_t m_texIdx[2];  // texture cell column and row
    uint8_t m_rot[3];     // angle = 2 pi x byte / 255
};

// The texture-cell command of a group, in texture units.
struct xParCmdTex {
    float u;
    float v;
    float cellWidth;
    float cellHeight;
};

struct xParGroup {
    xPar* m_root;
    xParCmdTex* m_cmdTex;  // null when the group has none
};

struct xParEmitter {
    xBase base;
};

// What the renderers read of a particle system's asset (host order).
struct xParSysAsset {
    xBaseAsset base;
    uint32_t reserved;
    uint32_t parentID;
    uint32_t textureID;
    uint8_t flags;  // 0x8, 0x10, 0x20, 0x40: where a sprite's corners lie
    uint8_t priority;
    uint16_t maxPar;
    uint8_t renderFunc;
    uint8_t renderSrcBlendMode;
    uint8_t renderDstBlendMode;
    uint8_t cmdCount;
    uint32_t cmdSize;
};

struct xParSys {
    xBase base;
    const xParSysAsset* tasset;  // null until the system is built from its asset
};

typedef void (*xParSysRenderFunc)(void* system, xParGroup* group);
struct xParSysInfo {
    int32_t type;
    xParSysRenderFunc func;
};
// The seven renderer kinds, by the asset's renderer index.
extern const xParSysInfo sParSysInfo[7];

// Sprite renderer, kind 0 of the particle systems' renderers.
void render_par_sprite(void* system, xParGroup* group);

void xParEmitterInit(void* emitter, void* asset);
void xParEmitterSetup(xParEmitter* emitter);
void xParEmitterUpdate(xBase* emitter, xScene* scene, float dt);
void xParEmitterDestroy();

void xParSysInit(void* system, void* asset);
void xParSysSetup(xParSys* system);
void xParSysExit(xParSys* system);
void xParSysRender(xBase* system);
void xParSysUpdate(xBase* system, xScene* scene, float dt);

void xParMgrRender();
// A frame of the particle manager outside the scene update (the menus' own frames).
void xParMgrUpdate(float dt);

void xPTankPoolSceneEnter();
void xPTankPoolSceneExit();
void xPTankPoolRender();

// The particle manager and the shared particle pool.
void xParMgrInit();
