#include <gtest/gtest.h>

#include "game/render/zRenderState.h"
#include "sdk/rw/rw.h"

namespace {

RwInt32 get(RwRenderState s) {
    RwInt32 v = -1;
    RwRenderStateGet(s, &v);
    return v;
}

TEST(ZRenderState, StatesSetTheirChanges) {
    struct Case {
        _SDRenderState state;
        RwInt32 zwrite, ztest, fog, vertexAlpha, cull, src, dst, shade;
    } cases[] = {
        {SDRS_OpaqueModels, 1, 1, 0, 0, rwCULLMODECULLNONE, rwBLENDSRCALPHA, rwBLENDINVSRCALPHA, rwSHADEMODEGOURAUD},
        {SDRS_Font, 0, 0, 0, 0, rwCULLMODECULLNONE, rwBLENDONE, rwBLENDZERO, rwSHADEMODEGOURAUD},
        {SDRS_Particles, 0, 1, 0, 1, rwCULLMODECULLNONE, rwBLENDSRCALPHA, rwBLENDINVSRCALPHA, rwSHADEMODEFLAT},
        {SDRS_Lightning, 0, 1, 0, 1, rwCULLMODECULLNONE, rwBLENDSRCALPHA, rwBLENDONE, rwSHADEMODEGOURAUD},
        {SDRS_SkyBack, 0, 0, 0, 1, rwCULLMODECULLNONE, rwBLENDSRCALPHA, rwBLENDINVSRCALPHA, rwSHADEMODEGOURAUD},
        {SDRS_Environment, 1, 1, 0, 0, rwCULLMODECULLBACK, rwBLENDSRCALPHA, rwBLENDINVSRCALPHA, rwSHADEMODEGOURAUD},
        {SDRS_Glare, 0, 0, 0, 1, rwCULLMODECULLNONE, rwBLENDSRCALPHA, rwBLENDONE, rwSHADEMODEGOURAUD},
        {SDRS_AlphaModels, 1, 1, 0, 1, rwCULLMODECULLNONE, rwBLENDSRCALPHA, rwBLENDINVSRCALPHA, rwSHADEMODEGOURAUD},
    };
    zRenderStateInit();
    for (const auto& c : cases) {
        zRenderState(c.state);
        EXPECT_EQ(zRenderStateCurrent(), c.state);
        EXPECT_EQ(get(rwRENDERSTATEZWRITEENABLE), c.zwrite) << c.state;
        EXPECT_EQ(get(rwRENDERSTATEZTESTENABLE), c.ztest) << c.state;
        EXPECT_EQ(get(rwRENDERSTATEFOGENABLE), c.fog) << c.state;
        EXPECT_EQ(get(rwRENDERSTATEVERTEXALPHAENABLE), c.vertexAlpha) << c.state;
        EXPECT_EQ(get(rwRENDERSTATECULLMODE), c.cull) << c.state;
        EXPECT_EQ(get(rwRENDERSTATESRCBLEND), c.src) << c.state;
        EXPECT_EQ(get(rwRENDERSTATEDESTBLEND), c.dst) << c.state;
        EXPECT_EQ(get(rwRENDERSTATESHADEMODE), c.shade) << c.state;
    }
    rwRenderStateReset();
}

// The current state again changes nothing; from 11 back to 2 depth is back.
TEST(ZRenderState, SameStateChangesNothing) {
    zRenderStateInit();
    zRenderState(SDRS_SkyBack);
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(rwBLENDDESTALPHA));
    zRenderState(SDRS_SkyBack);
    EXPECT_EQ(get(rwRENDERSTATESRCBLEND), rwBLENDDESTALPHA);
    zRenderState(SDRS_OpaqueModels);
    EXPECT_EQ(get(rwRENDERSTATEZTESTENABLE), 1);
    EXPECT_EQ(get(rwRENDERSTATEZWRITEENABLE), 1);
    EXPECT_EQ(get(rwRENDERSTATESRCBLEND), rwBLENDSRCALPHA);
    rwRenderStateReset();
}

}  // namespace
