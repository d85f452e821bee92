#pragma once
// The NPC particle parties and their curves, as far as hazards ask for them
// today.
#include <cstdint>

struct xVec3;

// 1 - (2x - 1)^2: 0 at both ends, 1 in the middle.
inline float ARCH(float x)
{
    const float b = 2.0f * (x - 0.5f);
    return 1.0f - b * b;
}

// One particle of a party each; nothing until the parties exist.
void NPAR_EmitTubeSparklies(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVSSpray(const xVec3* pos, const xVec3* vel);
void NPAR_EmitH2ODrips(const xVec3* pos, const xVec3* vel);
void NPAR_EmitH2ODrops(const xVec3* pos, const xVec3* vel);
void NPAR_EmitH2OSpray(const xVec3* pos, const xVec3* vel);
void NPAR_EmitH2OTrail(const xVec3* pos);
void NPAR_EmitVoshVoshNozzle(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVoshVoshTrail(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVoshVoshSplash(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVoshVoshSpoil(const xVec3* pos, const xVec3* vel);
void NPAR_EmitOilTrailz(const xVec3* pos);
void NPAR_EmitOilVapors(const xVec3* pos);
void NPAR_EmitOilSplash(const xVec3* pos, const xVec3* vel);
