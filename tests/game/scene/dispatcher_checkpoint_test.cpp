// The dispatcher's "Set Check Point": the marker handed over as the link's
// parameter object becomes the player's checkpoint, facing the yaw given.
#include <gtest/gtest.h>

#include "engine/asset/xstransvc.h"
#include "engine/objects/xBase.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "scene_disc.h"

namespace {

class DispatcherCheckPoint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scenedisc::BuildSceneDisc("dispatcher", "DS01",
                                  "object DSP DPAT 30 1\n"
                                  "counter NOT_A_MARKER 1 0\n"
                                  "marker CP_MARK 1,2,3\n");
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("dispatcher"); }
    void SetUp() override { scenedisc::EnterScene("DS01"); }
    void TearDown() override { scenedisc::LeaveScene(); }
};

TEST_F(DispatcherCheckPoint, StoresTheMarkersPlaceAndTheYawGivenInDegrees) {
    globals.checkpointPos = {7, 7, 7};
    globals.checkpointYaw = 0.5f;
    xBase* dsp = zSceneFindObject(xStrHash("DSP"));
    ASSERT_NE(dsp, nullptr);
    // Without a marker, or with an object that is none, nothing is stored.
    const float quarter[4] = {90, 0, 0, 0};
    zEntEvent(dsp, 194, quarter, nullptr);
    zEntEvent(dsp, 194, quarter, zSceneFindObject(xStrHash("NOT_A_MARKER")));
    EXPECT_FLOAT_EQ(globals.checkpointPos.x, 7);
    EXPECT_FLOAT_EQ(globals.checkpointYaw, 0.5f);
    zEntEvent(dsp, 194, quarter, static_cast<xBase*>(xSTFindAsset(xStrHash("CP_MARK"), nullptr)));
    EXPECT_FLOAT_EQ(globals.checkpointPos.x, 1);
    EXPECT_FLOAT_EQ(globals.checkpointPos.y, 2);
    EXPECT_FLOAT_EQ(globals.checkpointPos.z, 3);
    EXPECT_NEAR(globals.checkpointYaw, 1.5707963f, 1e-5f);
}

}  // namespace
