#pragma once

#include <cstdint>

#include "engine/collision/xBox.h"
#include "engine/math/xMath3.h"

struct xBound;
struct xEnv;
struct xLine3;
struct xRay3;

// A lattice of 127 cells per axis over one volume.
struct xQCControl
{
    float world_xmin, world_ymin, world_zmin;
    float world_xmax, world_ymax, world_zmax;
    float world_xsz, world_ysz, world_zsz;
    float scale_x, scale_y, scale_z;
    float center_x, center_y, center_z;
};

// Cell range of a shape; zmin2 and zmax2 are copies and never compared.
struct xQCData
{
    int8_t xmin, ymin, zmin, zmin2;
    int8_t xmax, ymax, zmax, zmax2;
    xBox box;
};

extern xQCControl xqc_def_ctrl;

void xQuickCullInit(xQCControl* ctrl, float xmin, float ymin, float zmin, float xmax, float ymax, float zmax);
void xQuickCullInit(xQCControl* ctrl, const xBox* box);
void xQuickCullInit(const xBox* box);
bool xQuickCullIsects(const xQCData* a, const xQCData* b);
void xQuickCullCellForVec(xQCControl* ctrl, xQCData* c, const xVec3* v);
void xQuickCullCellMerge(xQCData* dest, const xQCData* a, const xQCData* b);
void xQuickCullForLine(xQCControl* ctrl, xQCData* q, const xLine3* ln);
void xQuickCullForRay(xQCControl* ctrl, xQCData* q, const xRay3* r);
void xQuickCullForSphere(xQCControl* ctrl, xQCData* q, const xSphere* s);
void xQuickCullForBox(xQCControl* ctrl, xQCData* q, const xBox* box);
void xQuickCullForOBB(xQCControl* ctrl, xQCData* q, const xBox* box, const xMat4x3* mat);
void xQuickCullForBound(xQCControl* ctrl, xQCData* q, const xBound* b);
void xQuickCullForBound(xQCData* q, const xBound* b);
void xQuickCullForEverything(xQCData* q);

// Spatial partition of a box into nx * ny * nz spaces plus one outside space.
struct _tagPartLink
{
    void* data;
    _tagPartLink* next;
};

struct _tagPartSpace
{
    uint32_t total;
    _tagPartLink head; // head.next is the first item's link
};

struct _tagPartition
{
    xVec3 min;
    xVec3 max;
    xVec3 space_dim;
    int32_t total_x;
    int32_t total_y;
    int32_t total_z;
    _tagPartSpace* space;
    _tagPartSpace global;
};

void xPartitionReset();
void xPartitionWorld(_tagPartition* part, xEnv* env, int32_t nx, int32_t ny, int32_t nz);

// Sets up over a box; the world and volume forms come here.
void xPartitionBox(_tagPartition* part, const xBox* box, int32_t nx, int32_t ny, int32_t nz);
int32_t xPartitionInsert(_tagPartition* part, void* data, xVec3* pos);
int32_t xPartitionUpdate(_tagPartition* part, void* data, int32_t old_idx, xVec3* pos);
// The item is named by its pointer (host pointers do not fit 32 bits).
void xPartitionSpaceMove(_tagPartSpace* src, _tagPartSpace* dest, void* data);
int32_t xPartitionGetTrueIdx(_tagPartition* part, int32_t x, int32_t y, int32_t z);
void xPartitionDump(_tagPartition* part, char* name);
void PartitionSpaceReset(_tagPartSpace* space);
void PartitionSpaceInsert(_tagPartSpace* space, void* data);
_tagPartLink* PartitionGetFreeLink();
