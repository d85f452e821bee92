#pragma once
// Draws a model so that what lies near the camera fades out: each vertex's
// opacity runs with its camera depth from `near` (clear) to `far` (opaque);
// triangles are cut exactly at both depths, opaque pieces drawn at once and
// translucent ones sorted farthest first and drawn last.
#include <cstdint>
#include <vector>

#include "engine/math/xMath3.h"

struct xModelInstance;

struct xFXFadeVert {
    xVec3 pos, nrm;
    uint8_t col[4];
    float u, v;
    float f;  // fade: 0 or below clear, 1 or above opaque
};
struct xFXFadeTri {
    xFXFadeVert v[3];
};

void xFXRenderProximityFade(const xModelInstance& model, float near, float far);

// The fade value of a camera depth, and its alpha byte.
float xFXProximityFadeValue(float z, float near, float far);
uint8_t xFXProximityFadeAlpha(float f);
// Translucent pieces a triangle of these fade values needs.
uint32_t xFXProximityFadeBudget(float f0, float f1, float f2);
// Cuts a triangle at fade x: one piece, or three.
int xFXProximityFadeClip(const xFXFadeTri& t, float x, xFXFadeTri out[3]);
// Sorts triangles into what is drawn: opaque pieces in order, translucent
// pieces farthest first; `dropped` counts pieces wholly clear.
struct xFXFadePieces {
    std::vector<xFXFadeTri> opaque, translucent;
    uint32_t dropped = 0;
};
void xFXProximityFadeSplit(const xFXFadeTri& t, xFXFadePieces& out);
