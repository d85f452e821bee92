#include <gtest/gtest.h>

#include <vector>

#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/sky/xSkyDome.h"
#include "tests/support/render_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {

std::vector<std::pair<RpAtomic*, RwV3d>> sDrawn;

RpAtomic* recordDraw(RpAtomic* a) {
    sDrawn.push_back({a, RwFrameGetLTM(RpAtomicGetFrame(a))->pos});
    return a;
}

// An entity with a visible one-atomic model at `pos` that records its draws.
struct Dome {
    RpClump* clump;
    xMat4x3 mat[2];
    xModelInstance model = {};
    xEnt ent = {};
    int32_t events = 0;
    explicit Dome(xVec3 pos) {
        rwshapes::ShapeOptions big;
        big.size = 100.0f;  // domes surround the camera
        clump = rwshapes::makeBox(big);
        RpAtomicSetRenderCallBack(clump->atomics[0], recordDraw);
        mat[0] = {};
        mat[0].right = {1, 0, 0}, mat[0].up = {0, 1, 0}, mat[0].at = {0, 0, 1};
        mat[0].pos = pos;
        model.data = clump->atomics[0];
        model.mat = mat;
        model.flags = 0x1;
        ent.model = &model;
        ent.flags = XENT_VISIBLE;
        ent.base.flags = XBASE_ENABLED | XBASE_RECSHADOW;
        ent.render = [](xEnt*) {};
    }
    ~Dome() { RpClumpDestroy(clump); }
};

TEST(SkyDome, ListOrderAndDuplicates) {
    xSkyDome_Setup();
    Dome a({0, 0, 0}), b({0, 0, 0}), c({0, 0, 0});
    xSkyDome_AddEntity(&a.ent, 2, 0);
    xSkyDome_AddEntity(&b.ent, 1, 0);
    xSkyDome_AddEntity(&c.ent, 2, 0);  // equal order: after the earlier one
    xSkyDome_AddEntity(&a.ent, 0, 0);  // already listed
    ASSERT_EQ(sSkyCount, 3);
    EXPECT_EQ(sSkyList[0].ent, &b.ent);
    EXPECT_EQ(sSkyList[1].ent, &a.ent);
    EXPECT_EQ(sSkyList[2].ent, &c.ent);
    // Taken out of normal rendering and of shadows.
    EXPECT_EQ(a.ent.render, xSkyDome_EmptyRender);
    EXPECT_EQ(a.model.flags & 0x1, 0);
    EXPECT_EQ(a.ent.base.flags & XBASE_RECSHADOW, 0);
    xSkyDome_Setup();
    EXPECT_EQ(sSkyCount, 0);
}

TEST(SkyDome, AtMostEightDomes) {
    xSkyDome_Setup();
    std::vector<std::unique_ptr<Dome>> domes;
    for (int i = 0; i < 9; ++i) {
        domes.push_back(std::make_unique<Dome>(xVec3{0, 0, 0}));
        xSkyDome_AddEntity(&domes.back()->ent, i, 0);
    }
    EXPECT_EQ(sSkyCount, kSkyDomeSlots);
    xSkyDome_Setup();
}

TEST(SkyDome, DrawnAroundTheCameraInOrder) {
    renderfixture::View view({3, 10, -5});
    xSkyDome_Setup();
    Dome high({0, 50, 0}), low({0, -20, 0});
    xSkyDome_AddEntity(&high.ent, 5, 0);
    xSkyDome_AddEntity(&low.ent, 1, 1);
    sDrawn.clear();
    view.begin();
    xSkyDome_Render();
    view.end();
    ASSERT_EQ(sDrawn.size(), 2u);
    EXPECT_EQ(sDrawn[0].first, low.clump->atomics[0]);  // lower sort order first
    EXPECT_FLOAT_EQ(sDrawn[0].second.y, 10.0f);         // height locked to the camera
    EXPECT_FLOAT_EQ(sDrawn[1].second.x, 3.0f);
    EXPECT_FLOAT_EQ(sDrawn[1].second.z, -5.0f);
    EXPECT_FLOAT_EQ(sDrawn[1].second.y, 50.0f);  // its own height
    EXPECT_FLOAT_EQ(high.mat[0].pos.x, 0.0f);    // put back after the draw
    // A hidden dome is not drawn; one that got its render bit back loses it again.
    high.ent.flags = 0;
    low.model.flags |= 0x1;
    sDrawn.clear();
    view.begin();
    xSkyDome_Render();
    view.end();
    EXPECT_EQ(sDrawn.size(), 1u);
    EXPECT_EQ(low.model.flags & 0x1, 0);
    xSkyDome_Setup();
}

}  // namespace
