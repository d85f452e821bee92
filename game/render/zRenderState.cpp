/*
 * Switches the renderer between fixed sets of render states. zRenderState first writes a full set
 * of defaults and then the deviations that changesOf lists as bits for the wanted state, so the
 * result does not depend on which state came before. The last state set is remembered, and asking
 * for it again costs nothing.
 */
#include "game/render/zRenderState.h"

#include <cstdint>

#include "platform/camera/iCamera.h"
#include "sdk/rw/rw.h"

namespace {

_SDRenderState sCurrent = SDRS_Unknown;

void* iv(intptr_t v) { return reinterpret_cast<void*>(v); }
void set(RwRenderState state, intptr_t value) { RwRenderStateSet(state, iv(value)); }

// What a state changes from the defaults.
enum : uint32_t {
    kNoZWrite = 0x1,
    kNoZTest = 0x2,
    kNoFog = 0x4,
    kNoVertexAlpha = 0x8,
    kCullBack = 0x10,
    kBlendOneZero = 0x20,
    kFlat = 0x40,
    kDstOne = 0x80,
};

// State 19, for example, turns off depth write, depth test and fog and sets the destination factor
// to one, so its colour, scaled by source alpha, is added to the picture.
uint32_t changesOf(_SDRenderState s) {
    switch (s) {
        case 2: return kNoVertexAlpha;
        case 4: return kNoFog | kNoVertexAlpha | kCullBack;
        case 6: return kNoZWrite | kNoZTest | kNoFog | kNoVertexAlpha | kBlendOneZero;
        case 7: return kNoFog;
        case 8: return kNoZWrite | kNoFog | kFlat;
        case 9: return kNoZWrite | kDstOne;
        case 10: return kNoZWrite;
        case 11: return kNoZWrite | kNoZTest | kNoFog;
        case 12: return kNoVertexAlpha | kCullBack;
        case 13: return kNoZWrite | kNoZTest | kNoFog | kNoVertexAlpha | kBlendOneZero | kFlat;
        case 14: return kNoZWrite;
        case 15: return kNoZTest | kNoFog | kFlat;
        case 16: return kNoVertexAlpha | kFlat | kBlendOneZero;
        case 17: return kNoVertexAlpha | kDstOne;
        case 18: return kNoZWrite | kNoZTest | kNoFog | kNoVertexAlpha | kBlendOneZero;
        case 19: return kNoZWrite | kNoZTest | kNoFog | kDstOne;
        case 20: return kNoZTest | kNoFog | kNoVertexAlpha | kBlendOneZero;
        case 21: return kNoZWrite | kNoZTest | kNoFog;
        case 22: return kNoZWrite | kNoFog | kDstOne;
        default: return 0;  // 0, 1, 3 and 5 are the defaults alone
    }
}

}  // namespace

// Forgetting the state makes the next request for a real one write everything again.
void zRenderStateInit() { sCurrent = SDRS_Unknown; }

_SDRenderState zRenderStateCurrent() { return sCurrent; }

void zRenderState(_SDRenderState state) {
    // Only the remembered value is compared: a render state that other code set directly through
    // RwRenderStateSet stays until a different state is asked for here.
    if (state == sCurrent) return;
    set(rwRENDERSTATETEXTUREFILTER, rwFILTERLINEAR);
    iCameraSetFogRenderStates();
    set(rwRENDERSTATEVERTEXALPHAENABLE, 1);
    set(rwRENDERSTATECULLMODE, rwCULLMODECULLNONE);
    set(rwRENDERSTATETEXTUREADDRESS, rwTEXTUREADDRESSWRAP);
    set(rwRENDERSTATESRCBLEND, rwBLENDSRCALPHA);
    set(rwRENDERSTATEDESTBLEND, rwBLENDINVSRCALPHA);
    set(rwRENDERSTATESHADEMODE, rwSHADEMODEGOURAUD);
    set(rwRENDERSTATEZWRITEENABLE, 1);
    set(rwRENDERSTATEZTESTENABLE, 1);
    const uint32_t c = changesOf(state);
    if (c & kNoZWrite) set(rwRENDERSTATEZWRITEENABLE, 0);
    if (c & kNoZTest) set(rwRENDERSTATEZTESTENABLE, 0);
    if (c & kNoFog) set(rwRENDERSTATEFOGENABLE, 0);
    if (c & kNoVertexAlpha) set(rwRENDERSTATEVERTEXALPHAENABLE, 0);
    if (c & kCullBack) set(rwRENDERSTATECULLMODE, rwCULLMODECULLBACK);
    if (c & kBlendOneZero) {
        set(rwRENDERSTATESRCBLEND, rwBLENDONE);
        set(rwRENDERSTATEDESTBLEND, rwBLENDZERO);
    }
    if (c & kFlat) set(rwRENDERSTATESHADEMODE, rwSHADEMODEFLAT);
    // Writes the same destination factor as kBlendOneZero and would replace its zero; no state in
    // the table has both bits.
    if (c & kDstOne) set(rwRENDERSTATEDESTBLEND, rwBLENDONE);
    sCurrent = state;
}
