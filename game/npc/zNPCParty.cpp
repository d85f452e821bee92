/*
 * Gives these particle emitters empty bodies: a call emits nothing, sets up no party and does not
 * read its pointers, so null arguments have no effect either.
 */
#include "game/npc/zNPCParty.h"

void NPAR_EmitTubeSparklies(const xVec3*, const xVec3*) {}
void NPAR_EmitVSSpray(const xVec3*, const xVec3*) {}
void NPAR_EmitH2ODrips(const xVec3*, const xVec3*) {}
void NPAR_EmitH2ODrops(const xVec3*, const xVec3*) {}
void NPAR_EmitH2OSpray(const xVec3*, const xVec3*) {}
void NPAR_EmitH2OTrail(const xVec3*) {}
void NPAR_EmitVoshVoshNozzle(const xVec3*, const xVec3*) {}
void NPAR_EmitVoshVoshTrail(const xVec3*, const xVec3*) {}
void NPAR_EmitVoshVoshSplash(const xVec3*, const xVec3*) {}
void NPAR_EmitVoshVoshSpoil(const xVec3*, const xVec3*) {}
void NPAR_EmitOilTrailz(const xVec3*) {}
void NPAR_EmitOilVapors(const xVec3*) {}
void NPAR_EmitOilSplash(const xVec3*, const xVec3*) {}
