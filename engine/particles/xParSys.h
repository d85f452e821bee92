#pragma once
// Particle systems: scene objects that own a group, run their command list
// (and their ancestors') over it each frame, age it and draw it.
#include "engine/objects/xBase.h"
#include "engine/particles/xParCmd.h"

struct xScene;
struct RwTexture;

// The system's asset (host order once loaded); its command records follow
// at +32, then its links.
struct xParSysAsset {
    xBaseAsset base;
    uint32_t reserved;
    uint32_t parentID;
    uint32_t textureID;
    uint8_t flags;  // 0x1 visible, 0x2 no aging, 0x4 no back-to-life, 0x8..0x40 sprite anchors, 0x80 pooled sprites
    uint8_t priority;
    uint16_t maxPar;  // 0: no limit
    uint8_t renderFunc;
    uint8_t renderSrcBlendMode;
    uint8_t renderDstBlendMode;
    uint8_t cmdCount;
    uint32_t cmdSize;
};
static_assert(sizeof(xParSysAsset) == 32);

enum : uint8_t {
    XPARSYS_VISIBLE = 0x01,
    XPARSYS_NOAGING = 0x02,
    XPARSYS_NOBACK2LIFE = 0x04,
    XPARSYS_POOLED_SPRITES = 0x80,
};

struct xParSys {
    xBase base;
    const xParSysAsset* tasset;  // null until the system is built from its asset
    uint32_t cmdCount;
    xParCmd* cmd;
    xParSys* parent;
    xParGroup* group;
    uint8_t visible;
    RwTexture* txtr;
};

typedef void (*xParSysRenderFunc)(void* system, xParGroup* group);
struct xParSysInfo {
    int32_t type;
    xParSysRenderFunc func;
};
// The seven renderer kinds, by the asset's renderer index.
extern const xParSysInfo sParSysInfo[7];
// The render function of a renderer index; null (nothing drawn) above 6.
xParSysRenderFunc xParSysRenderFuncOf(uint32_t index);
// The platform blend functions of the engine's blend indices 0..10.
extern const uint32_t sBlendTable[11];
// The platform blend function of an engine blend index 0..10.
uint32_t xParSysBlendOf(uint32_t index);

// Half the main camera's right and up axes, renewed by sprite systems.
extern xVec3 par_offset_right;
extern xVec3 par_offset_up;

// Sprite renderer, kind 0 of the particle systems' renderers.
void render_par_sprite(void* system, xParGroup* group);

void xParSysInit(void* system, void* asset);
void xParSysInit(xBase* system, xParSysAsset* asset);
void xParSysSetup(xParSys* system);
void xParSysReset(xParSys* system);
void xParSysExit(xParSys* system);
int32_t xParSysEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget);
void xParSysRender(xBase* system);
void xParSysUpdate(xBase* system, xScene* scene, float dt);

// Swaps a system asset's fields and command records to host order, cutting
// the command list at an unknown type, at its total or at the asset's end;
// returns the offset of the links (or -1 when too short for its header).
int32_t xParSysAssetLayout(uint8_t* data, uint32_t size);
