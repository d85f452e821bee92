// The shadow light an entity's shadow is drawn with.
#include <gtest/gtest.h>

#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/shadow/xShadow.h"
#include "game/worldobj/zLight.h"
#include "sdk/rw/rw.h"

namespace {

template <typename V>
void expectVec(const V& a, const xVec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-6f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6f) << what;
}

const RwMatrix* shadowView() { return RwFrameGetMatrix(RwCameraGetFrame(ShadowCamera)); }

struct Caster {
    xMat4x3 mat = {};
    xModelInstance model = {};
    xEnt ent = {};
    explicit Caster(xVec3 pos) {
        mat.right = {1, 0, 0}, mat.up = {0, 1, 0}, mat.at = {0, 0, 1};
        mat.pos = pos;
        model.mat = &mat;
        ent.model = &model;
    }
};

// The first call makes the record one unit above the model and points the
// shadow light along it; later calls keep that point as the model moves.
TEST(ShadowLight, TakenFromTheRecordMadeAtTheFirstCall) {
    xShadowInit();
    ASSERT_NE(ShadowCamera, nullptr);
    const int32_t mark = xMemPushBase();
    const xVec3 elsewhere = {-7, -7, -7}, sideways = {1, 0, 0};
    xShadowSetLight(&elsewhere, &sideways, 1.0f);

    Caster c({3, 2, -1});
    zLightAddLocal(&c.ent);
    ASSERT_NE(c.ent.entShadow, nullptr);
    expectVec(c.ent.entShadow->pos, {3, 3, -1}, "record position");
    expectVec(c.ent.entShadow->vec, {0, 1, 0}, "record direction");
    expectVec(shadowView()->pos, {3, 3, -1}, "first position");
    expectVec(shadowView()->at, {0, 1, 0}, "first direction");

    xShadowSetLight(&elsewhere, &sideways, 1.0f);
    xEntShadow* record = c.ent.entShadow;
    c.mat.pos = {10, 0, 4};
    zLightAddLocal(&c.ent);
    EXPECT_EQ(c.ent.entShadow, record);
    expectVec(shadowView()->pos, {3, 3, -1}, "kept position");
    expectVec(shadowView()->at, {0, 1, 0}, "kept direction");

    // A record of the entity's own is used as it is.
    Caster own({0, 0, 0});
    xEntShadow mine = {};
    xEntInitShadow(own.ent, mine);
    mine.pos = {1, 5, 2};
    mine.vec = {0, 0, -2};
    zLightAddLocal(&own.ent);
    EXPECT_EQ(own.ent.entShadow, &mine);
    expectVec(shadowView()->pos, {1, 5, 2}, "own position");
    expectVec(shadowView()->at, {0, 0, -1}, "own direction, normalised");
    xMemPopBase(mark);
}

}  // namespace
