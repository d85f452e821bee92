/*
 * Checks that asking for a named render state leaves the renderer with the expected set of
 * individual settings, and that asking for the current state again does no work. Both suites read
 * the settings back from RenderWare after each request, one without fog and one with a camera fog
 * in place. The last requested state is remembered globally, so the tests call zRenderStateInit
 * first to forget it; otherwise a first request could be taken for a repeat and skipped.
 */
#include <gtest/gtest.h>

#include "game/render/zRenderState.h"
#include "platform/camera/iCamera.h"
#include "sdk/rw/rw.h"

namespace {

RwInt32 get(RwRenderState s) {
    // The starting -1 matches none of the expected values, so a read that stores nothing cannot
    // pass for a setting of 0.
    RwInt32 v = -1;
    RwRenderStateGet(s, &v);
    return v;
}

TEST(ZRenderState, StatesSetTheirChanges) {
    struct Case {
        _SDRenderState state;
        // No fog is set up in this test, so fog is 0 in every row, even for the opaque state,
        // which has it on under the fog fixture below.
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
    // The settings outlive the test, so they are put back for whatever runs next.
    rwRenderStateReset();
}

// The current state again changes nothing; from 11 back to 2 depth is back.
TEST(ZRenderState, SameStateChangesNothing) {
    zRenderStateInit();
    zRenderState(SDRS_SkyBack);
    // The blend is changed behind zRenderState's back to a value the sky state does not use. If
    // the repeated request did any work, it would be overwritten.
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(rwBLENDDESTALPHA));
    zRenderState(SDRS_SkyBack);
    EXPECT_EQ(get(rwRENDERSTATESRCBLEND), rwBLENDDESTALPHA);
    zRenderState(SDRS_OpaqueModels);
    EXPECT_EQ(get(rwRENDERSTATEZTESTENABLE), 1);
    EXPECT_EQ(get(rwRENDERSTATEZWRITEENABLE), 1);
    EXPECT_EQ(get(rwRENDERSTATESRCBLEND), rwBLENDSRCALPHA);
    rwRenderStateReset();
}

// Under a fog, so that the defaults turn fog on and the states can turn it off.
struct States {
    // The settings compared for each state, in the order of the columns in the table below.
    RwInt32 zWrite, zTest, fog, vertexAlpha, cull, src, dest, shade;
};

States read() {
    States s{};
    RwRenderStateGet(rwRENDERSTATEZWRITEENABLE, &s.zWrite);
    RwRenderStateGet(rwRENDERSTATEZTESTENABLE, &s.zTest);
    RwRenderStateGet(rwRENDERSTATEFOGENABLE, &s.fog);
    RwRenderStateGet(rwRENDERSTATEVERTEXALPHAENABLE, &s.vertexAlpha);
    RwRenderStateGet(rwRENDERSTATECULLMODE, &s.cull);
    RwRenderStateGet(rwRENDERSTATESRCBLEND, &s.src);
    RwRenderStateGet(rwRENDERSTATEDESTBLEND, &s.dest);
    RwRenderStateGet(rwRENDERSTATESHADEMODE, &s.shade);
    return s;
}

class RenderStates : public ::testing::Test {
protected:
    void SetUp() override {
        // A fog, so that the defaults turn fog on and the states can turn it off.
        iFogParams fog{};
        // The fog has to be on the camera before any state is requested, because turning fog on
        // has an effect only when there is one.
        fog.type = 1;
        fog.start = 10;
        fog.stop = 100;
        iCameraSetFogParams(&fog, 0.0f);
        zRenderStateInit();
    }
    // The camera's fog is global too, and left in place it would upset the tests that expect fog
    // to be 0.
    void TearDown() override { iCameraSetFogParams(nullptr, 0.0f); }
};

TEST_F(RenderStates, EachStateIsTheDefaultsAndItsChanges) {
    constexpr RwInt32 N = rwCULLMODECULLNONE, B = rwCULLMODECULLBACK, SA = rwBLENDSRCALPHA,
                      ISA = rwBLENDINVSRCALPHA, ONE = rwBLENDONE, ZERO = rwBLENDZERO, G = rwSHADEMODEGOURAUD,
                      F = rwSHADEMODEFLAT;
    // The rows are indexed by the numeric value of the state, so their order must follow the enum,
    // and a new state needs its row at the same position.
    const States want[] = {
        // zWrite zTest fog alpha cull src dest shade
        {1, 1, 1, 1, N, SA, ISA, G},      // 0
        {1, 1, 1, 1, N, SA, ISA, G},      // 1
        {1, 1, 1, 0, N, SA, ISA, G},      // 2
        {1, 1, 1, 1, N, SA, ISA, G},      // 3
        {1, 1, 0, 0, B, SA, ISA, G},      // 4
        {1, 1, 1, 1, N, SA, ISA, G},      // 5
        {0, 0, 0, 0, N, ONE, ZERO, G},    // 6
        {1, 1, 0, 1, N, SA, ISA, G},      // 7
        {0, 1, 0, 1, N, SA, ISA, F},      // 8
        {0, 1, 1, 1, N, SA, ONE, G},      // 9
        {0, 1, 1, 1, N, SA, ISA, G},      // 10
        {0, 0, 0, 1, N, SA, ISA, G},      // 11
        {1, 1, 1, 0, B, SA, ISA, G},      // 12
        {0, 0, 0, 0, N, ONE, ZERO, F},    // 13
        {0, 1, 1, 1, N, SA, ISA, G},      // 14
        {1, 0, 0, 1, N, SA, ISA, F},      // 15
        {1, 1, 1, 0, N, ONE, ZERO, F},    // 16
        {1, 1, 1, 0, N, SA, ONE, G},      // 17
        {0, 0, 0, 0, N, ONE, ZERO, G},    // 18
        {0, 0, 0, 1, N, SA, ONE, G},      // 19
        {1, 0, 0, 0, N, ONE, ZERO, G},    // 20
        {0, 0, 0, 1, N, SA, ISA, G},      // 21
        {0, 1, 0, 1, N, SA, ONE, G},      // 22
    };
    // From a state that changes everything it can, to each in turn.
    for (int i = 0; i < SDRS_Total; ++i) {
        // Going through the fill state first makes each request a real change and shows that a
        // state restores the defaults it does not itself alter, such as depth test and write.
        zRenderState(SDRS_Fill);
        // Front culling appears in no row, so a state that failed to set the cull mode would be
        // noticed.
        RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(intptr_t(rwCULLMODECULLFRONT)));
        zRenderState(_SDRenderState(i));
        const States s = read();
        const States& w = want[i];
        EXPECT_EQ(s.zWrite, w.zWrite) << i;
        EXPECT_EQ(s.zTest, w.zTest) << i;
        EXPECT_EQ(s.fog, w.fog) << i;
        EXPECT_EQ(s.vertexAlpha, w.vertexAlpha) << i;
        // For the fill state itself the second request is a repeat and does nothing, so the front
        // culling forced above is still there and cannot be compared with the table.
        if (i != SDRS_Fill) {
            EXPECT_EQ(s.cull, w.cull) << i;
        }
        EXPECT_EQ(s.src, w.src) << i;
        EXPECT_EQ(s.dest, w.dest) << i;
        EXPECT_EQ(s.shade, w.shade) << i;
        EXPECT_EQ(zRenderStateCurrent(), _SDRenderState(i));
        RwInt32 filter = 0, address = 0;
        RwRenderStateGet(rwRENDERSTATETEXTUREFILTER, &filter);
        RwRenderStateGet(rwRENDERSTATETEXTUREADDRESS, &address);
        // Filter and addressing are not in the table because they are the same for every state.
        EXPECT_EQ(filter, rwFILTERLINEAR);
        EXPECT_EQ(address, rwTEXTUREADDRESSWRAP);
    }
}

TEST_F(RenderStates, TheCurrentStateChangesNothing) {
    EXPECT_EQ(zRenderStateCurrent(), SDRS_Unknown);
    zRenderState(SDRS_SkyBack);
    EXPECT_EQ(read().zTest, 0);
    // Depth test is switched on directly, against what the sky state set, so that a repeat which
    // did any work would turn it off again.
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(1));
    zRenderState(SDRS_SkyBack);
    EXPECT_EQ(read().zTest, 1);  // left as it was
    // Back from the sky dome to the opaque state: depth test and write again.
    zRenderState(SDRS_SkyBack);
    zRenderState(SDRS_OpaqueModels);
    const States s = read();
    EXPECT_EQ(s.zTest, 1);
    EXPECT_EQ(s.zWrite, 1);
    EXPECT_EQ(s.fog, 1);
    // Init also forgets the current state, so the next request is carried out in full whichever
    // state it names.
    zRenderStateInit();
    EXPECT_EQ(zRenderStateCurrent(), SDRS_Unknown);
}

}  // namespace
