#include "game/render/zRenderState.h"

#include "platform/camera/iCamera.h"
#include "sdk/rw/rw_raster.h"
#include "sdk/rw/rw_renderstate.h"

#include <cstdint>

namespace {

_SDRenderState sCurrent = SDRS_Unknown;

// What a state changes from the defaults.
enum : uint32_t {
    kZWriteOff = 0x01,
    kZTestOff = 0x02,
    kFogOff = 0x04,
    kVertexAlphaOff = 0x08,
    kCullBack = 0x10,
    kBlendOneZero = 0x20,
    kDestBlendOne = 0x40,
    kShadeFlat = 0x80,
};

constexpr uint32_t kChanges[SDRS_Total] = {
    0,                                                                     // 0
    0,                                                                     // 1
    kVertexAlphaOff,                                                       // 2
    0,                                                                     // 3
    kFogOff | kVertexAlphaOff | kCullBack,                                 // 4
    0,                                                                     // 5
    kZWriteOff | kZTestOff | kFogOff | kVertexAlphaOff | kBlendOneZero,    // 6
    kFogOff,                                                               // 7
    kZWriteOff | kFogOff | kShadeFlat,                                     // 8
    kZWriteOff | kDestBlendOne,                                            // 9
    kZWriteOff,                                                            // 10
    kZWriteOff | kZTestOff | kFogOff,                                      // 11
    kVertexAlphaOff | kCullBack,                                           // 12
    kZWriteOff | kZTestOff | kFogOff | kVertexAlphaOff | kBlendOneZero | kShadeFlat,  // 13
    kZWriteOff,                                                            // 14
    kZTestOff | kFogOff | kShadeFlat,                                      // 15
    kVertexAlphaOff | kShadeFlat | kBlendOneZero,                          // 16
    kVertexAlphaOff | kDestBlendOne,                                       // 17
    kZWriteOff | kZTestOff | kFogOff | kVertexAlphaOff | kBlendOneZero,    // 18
    kZWriteOff | kZTestOff | kFogOff | kDestBlendOne,                      // 19
    kZTestOff | kFogOff | kVertexAlphaOff | kBlendOneZero,                 // 20
    kZWriteOff | kZTestOff | kFogOff,                                      // 21
    kZWriteOff | kFogOff | kDestBlendOne,                                  // 22
};

void set(RwRenderState state, intptr_t value) { RwRenderStateSet(state, reinterpret_cast<void*>(value)); }

}  // namespace

void zRenderStateInit() { sCurrent = SDRS_Unknown; }

_SDRenderState zRenderStateCurrent() { return sCurrent; }

void zRenderState(_SDRenderState next) {
    if (next == sCurrent) return;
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

    const uint32_t c = (next >= 0 && next < SDRS_Total) ? kChanges[next] : 0;
    if (c & kZWriteOff) set(rwRENDERSTATEZWRITEENABLE, 0);
    if (c & kZTestOff) set(rwRENDERSTATEZTESTENABLE, 0);
    if (c & kFogOff) set(rwRENDERSTATEFOGENABLE, 0);
    if (c & kVertexAlphaOff) set(rwRENDERSTATEVERTEXALPHAENABLE, 0);
    if (c & kCullBack) set(rwRENDERSTATECULLMODE, rwCULLMODECULLBACK);
    if (c & kBlendOneZero) {
        set(rwRENDERSTATESRCBLEND, rwBLENDONE);
        set(rwRENDERSTATEDESTBLEND, rwBLENDZERO);
    }
    if (c & kDestBlendOne) set(rwRENDERSTATEDESTBLEND, rwBLENDONE);
    if (c & kShadeFlat) set(rwRENDERSTATESHADEMODE, rwSHADEMODEFLAT);
    sCurrent = next;
}
