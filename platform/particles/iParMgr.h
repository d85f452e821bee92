#pragma once
// The platform's particle renderers: each particle of a group becomes
// triangles in one shared immediate-mode buffer, sent to the middleware when
// the buffer fills and at the end of the group.
#include <cstdint>

#include "engine/math/xMath3.h"

struct xPar;
struct xParCmdTex;
struct xParGroup;
struct RwIm3DVertex;

inline constexpr int kRenderMaxIndices = 960;
inline constexpr int kRenderMaxVertices = 480;
inline constexpr int kRenderExtraBytes = 1920;
// The streak renderers' three-vertex particles flush past this many vertices.
inline constexpr int kRenderStreakVertices = 477;

struct iRenderBuffer {
    uint16_t* indices;
    RwIm3DVertex* vertices;
    uint8_t* extra;  // not used by these renderers
    int32_t stride;  // bytes per vertex
    int32_t indexCount;
    int32_t vertexCount;
    xMat4x3 view;  // the camera's frame: right, up, at, position
    xVec3 negRight;
    xVec3 negUp;
};
extern iRenderBuffer gRenderBuffer;
inline constexpr int kRenderArrBytes = kRenderMaxIndices * 2 + kRenderMaxVertices * 36 + kRenderExtraBytes;
extern uint8_t gRenderArr[kRenderArrBytes];
// Batches sent so far and the vertex count of the last one.
extern uint32_t gRenderBatchCount;
extern int32_t gRenderLastBatchVertices;

// gColorTable[i] = i / 255, filled once.
extern float gColorTable[256];
extern int32_t gColorTableInit;

void iParMgrInit();
void iParMgrUpdate(float dt);
void iParMgrRender();

void iRenderInit();
// With null, the current camera's frame (the previous one when there is no camera).
void iRenderSetCameraViewMatrix(xMat4x3* view);
void iRenderFlush();
void iRenderTrianglesImmediate(int, int, void* vertices, int vertexCount, unsigned short* indices, int indexCount);
void iRenderPushQuadStreak(xPar* p, xParCmdTex* tex);
void iRenderPushFlat(xPar* p, xParCmdTex* tex);

// The renderers, one a kind of the particle systems' renderer table.
void iParMgrRenderParSys_Sprite(void* system, xParGroup* group);
void iParMgrRenderParSys_Streak(void* system, xParGroup* group);
void iParMgrRenderParSys_Flat(void* system, xParGroup* group);
void iParMgrRenderParSys_Static(void* system, xParGroup* group);
void iParMgrRenderParSys_Ground(void* system, xParGroup* group);
void iParMgrRenderParSys_QuadStreak(void* system, xParGroup* group);
void iParMgrRenderParSys_InvStreak(void* system, xParGroup* group);
