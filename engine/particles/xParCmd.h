#pragma once
// Particle commands: typed records packed in a particle system's asset, each
// changing a group's particles once a frame through its type's update.
#include <cstdint>

#include "engine/particles/xParGroup.h"

// The head every command record starts with (host order once loaded).
struct xParCmdAsset {
    uint32_t type;
    uint8_t enabled;  // the on switch of the types that test it
    uint8_t pad[3];
};

// The texture-cell command (type 12).
struct xParCmdTex : xParCmdAsset {
    float x1, y1;  // top-left corner in texture units
    float x2, y2;  // bottom-right corner
    uint8_t birthMode;  // 1: a new particle takes a random cell
    uint8_t rows;
    uint8_t cols;
    uint8_t unit_count;
    float unit_width;
    float unit_height;
};
static_assert(sizeof(xParCmdTex) == 36);

// A command of a system: its record in the asset.
struct xParCmd {
    uint32_t flag;
    xParCmdAsset* tasset;
};

typedef void (*xParCmdUpdateFunc)(xParCmd* cmd, xParGroup* group, float dt);

struct xParCmdInfo {
    uint32_t type;
    uint32_t size;
    xParCmdUpdateFunc func;
};

inline constexpr uint32_t kParCmdTypes = 35;
extern xParCmdInfo sCmdInfo[kParCmdTypes];

// The record size of each type (0 for none), known before any registration:
// the asset reader swaps and checks records with it.
uint32_t xParCmdRecordSize(uint32_t type);
// How the fields of a record of this type are swapped: the byte ranges that
// are single bytes (relative to the record), as [from, to).
void xParCmdSwapRecord(uint8_t* record, uint32_t type);

void xParCmdInit();
void xParCmdRegister(uint32_t type, uint32_t size, xParCmdUpdateFunc func);
uint32_t xParCmdGetSize(uint32_t type);
xParCmdUpdateFunc xParCmdGetUpdateFunc(uint32_t type);
void xParCmdTexInit(xParCmdTex* tex);

// The age fraction 1 - life / life total, in 0..1.
float xParCmdAgeFraction(const xPar* p);

// The engine's command updates, one a type.
void xParCmdMove_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdMoveRandom_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdAccelerate_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdVelocityApply_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdKillSlow_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdFollow_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdOrbitPoint_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdOrbitLine_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdMoveRandomPar_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdScale3rdPolyReg_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdTex_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdTexAnim_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdRandomVelocityPar_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdAge_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdAlpha3rdPolyReg_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdApplyWind_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdRotPar_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdRotateAround_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdSmokeAlpha_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdScale_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdCollideFall_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmd_Shaper_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmd_AlphaInOut_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmd_SizeInOut_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmd_DampenSpeed_Update(xParCmd* cmd, xParGroup* group, float dt);
void xParCmdCollideFallSticky_Update(xParCmd* cmd, xParGroup* group, float dt);
