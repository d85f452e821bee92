#pragma once
// Render states of the graphics middleware. They are kept here and handed to
// the graphics processor when something is drawn.
#include "sdk/rw/rw_engine.h"

enum RwRenderState {
    rwRENDERSTATENARENDERSTATE = 0,
    rwRENDERSTATETEXTURERASTER = 1,
    rwRENDERSTATETEXTUREADDRESS = 2,
    rwRENDERSTATETEXTUREADDRESSU = 3,
    rwRENDERSTATETEXTUREADDRESSV = 4,
    rwRENDERSTATETEXTUREPERSPECTIVE = 5,
    rwRENDERSTATEZTESTENABLE = 6,
    rwRENDERSTATESHADEMODE = 7,
    rwRENDERSTATEZWRITEENABLE = 8,
    rwRENDERSTATETEXTUREFILTER = 9,
    rwRENDERSTATESRCBLEND = 10,
    rwRENDERSTATEDESTBLEND = 11,
    rwRENDERSTATEVERTEXALPHAENABLE = 12,
    rwRENDERSTATEBORDERCOLOR = 13,
    rwRENDERSTATEFOGENABLE = 14,
    rwRENDERSTATEFOGCOLOR = 15,
    rwRENDERSTATEFOGTYPE = 16,
    rwRENDERSTATEFOGDENSITY = 17,
    rwRENDERSTATECULLMODE = 20,
    rwRENDERSTATEALPHATESTFUNCTION = 29,
    rwRENDERSTATEALPHATESTFUNCTIONREF = 30,
};

enum RwCullMode { rwCULLMODECULLNONE = 1, rwCULLMODECULLBACK = 2, rwCULLMODECULLFRONT = 3 };
// Blend functions, codes 1 to 11.
enum RwBlendFunction {
    rwBLENDNABLEND = 0,
    rwBLENDZERO = 1,
    rwBLENDONE,
    rwBLENDSRCCOLOR,
    rwBLENDINVSRCCOLOR,
    rwBLENDSRCALPHA,
    rwBLENDINVSRCALPHA,
    rwBLENDDESTALPHA,
    rwBLENDINVDESTALPHA,
    rwBLENDDESTCOLOR,
    rwBLENDINVDESTCOLOR,
    rwBLENDSRCALPHASAT,
};
enum RwFogType { rwFOGTYPENAFOGTYPE = 0, rwFOGTYPELINEAR = 1, rwFOGTYPEEXPONENTIAL = 2, rwFOGTYPEEXPONENTIAL2 = 3 };
enum RwShadeMode { rwSHADEMODENASHADEMODE = 0, rwSHADEMODEFLAT = 1, rwSHADEMODEGOURAUD = 2 };
enum RwAlphaTestFunction {
    rwALPHATESTFUNCTIONNAALPHATESTFUNCTION = 0,
    rwALPHATESTFUNCTIONNEVER,
    rwALPHATESTFUNCTIONLESS,
    rwALPHATESTFUNCTIONEQUAL,
    rwALPHATESTFUNCTIONLESSEQUAL,
    rwALPHATESTFUNCTIONGREATER,
    rwALPHATESTFUNCTIONNOTEQUAL,
    rwALPHATESTFUNCTIONGREATEREQUAL,
    rwALPHATESTFUNCTIONALWAYS,
};

// The value is an integer cast to a pointer, or a raster pointer for the
// texture raster state. False for an unknown state or value.
RwBool RwRenderStateSet(RwRenderState state, void* value);
// Writes an RwInt32 (a raster pointer for the texture raster state).
RwBool RwRenderStateGet(RwRenderState state, void* value);

// Graphics-processor alpha test of later draws (GX compare and logic codes);
// it replaces the one the alpha-test states give until those are set again.
void RwConsoleSetAlphaCompare(RwInt32 comp0, RwInt32 ref0, RwInt32 op, RwInt32 comp1, RwInt32 ref1);
// Depth test before (true) or after texturing.
void _rwDlRenderStateSetZCompLoc(RwBool beforeTex);

struct RwRaster;
struct RwRenderStateSnapshot {
    RwRaster* raster;
    RwInt32 addressU, addressV, filter;
    RwBool zTest, zWrite, vertexAlpha, fog;
    RwInt32 srcBlend, destBlend, cull, fogType;
    RwUInt32 fogColor;
    RwReal fogDensity;
    RwInt32 alphaFunc, alphaRef;
    RwInt32 shadeMode;  // kept for callers that save and restore it; colours are always interpolated
};
const RwRenderStateSnapshot& rwRenderStateCurrent();

// Hands the render states to the graphics processor: depth, blending, cull,
// alpha test, fog (over the camera's fog range) and the texture raster bound
// to map 0. `textureAlpha` says the drawn texture carries alpha, which turns
// blending on like vertex alpha does.
void rwRenderStateApply(RwBool cullable, RwBool textureAlpha);
// Back to the states the engine starts with.
void rwRenderStateReset();
