/*
 * Checks level-of-detail set-up against a real scene built from the fixture disc. The test hangs
 * its own model instances on two platforms, runs zSceneSetup, then reads the resulting tables,
 * fade distances and update-cull distances. The instances must be in place before the set-up,
 * which works from them. A final zLOD_Update with the camera moved away shows the model being
 * swapped.
 */
#include <gtest/gtest.h>

#include "engine/asset/xstransvc.h"
#include "engine/cull/xUpdateCull.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "engine/util/xString.h"
#include "game/lod/zLOD.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "scene_disc.h"

namespace {

uint32_t id(const char* name) { return xStrHash(name); }

RpAtomic* model(const char* name) { return static_cast<RpAtomic*>(xSTFindAsset(id(name), nullptr)); }

class LODScene : public ::testing::Test {
protected:
    void SetUp() override {
        scenedisc::BuildFixtureDisc("lod_scene");
        scenedisc::EnterScene("TST1");
    }
    void TearDown() override {
        // Cleared before the scene is left, so that no later test reaches a manager made for this
        // scene.
        globals.updateCullMgr = nullptr;
        scenedisc::LeaveScene();
        scenedisc::RemoveFixtureDisc("lod_scene");
    }
    // Gives a platform a model instance of a scene model.
    xEnt* withModel(const char* ent, const char* modelName, xModelInstance* inst, xMat4x3* frame) {
        xEnt* e = reinterpret_cast<xEnt*>(zSceneFindObject(id(ent)));
        if (!e) return nullptr;
        xMat4x3Identity(frame);
        *inst = {};
        inst->mat = frame;
        inst->data = model(modelName);
        // Fade distances far beyond any real one, so the 100 read after the set-up can only have
        // come from the table.
        inst->fadeStart = 9e37f;
        inst->fadeEnd = 1e38f;
        e->model = inst;
        return e;
    }
};

// Finds the entity's squared update distance. Manager entries refer to entities by index, so each
// is mapped back through the entity array. Returns -1, which no squared distance can be, when
// there is no manager or no entry for the entity.
float updateDistance(xEnt* e) {
    const xUpdateCullMgr* m = globals.updateCullMgr;
    for (uint32_t i = 0; m && i < m->mgrCount; ++i)
        if (m->ent[m->mgrList[i].index] == e) return xUpdateCull_DataFloat(m->mgrList[i].cbdata);
    return -1.0f;
}

// The set-up reads the scene's tables: the models become their buckets and
// the distances are squared; an entity with a table updates out to its
// no-render distance and 10 more, one without out to 70.
TEST_F(LODScene, TablesFromTheSceneAndUpdateDistances) {
    // Static because the platforms keep pointers to these until TearDown leaves the scene, after
    // the test body has returned.
    static xModelInstance models[2];
    static xMat4x3 frames[2];
    xEnt* withTable = withModel("PLAT_A", "MODEL_A", &models[0], &frames[0]);
    xEnt* without = withModel("PLAT_B", "MODEL_B", &models[1], &frames[1]);
    ASSERT_NE(withTable, nullptr);
    ASSERT_NE(without, nullptr);
    ASSERT_NE(model("MODEL_A"), nullptr);
    zSceneSetup();
    ASSERT_EQ(sTableCount, 1u);
    const zLODTable& t = sTableList[0];
    EXPECT_EQ(t.baseBucket, xModelBucket_GetBuckets(model("MODEL_A")));
    EXPECT_NE(t.baseBucket, nullptr);
    EXPECT_EQ(t.lodBucket[0], xModelBucket_GetBuckets(model("MODEL_C")));
    EXPECT_EQ(t.lodBucket[1], nullptr);
    // Squared: 100 units for no-render and 30 for the first cheaper model.
    EXPECT_FLOAT_EQ(t.noRenderDist, 10000.0f);
    EXPECT_FLOAT_EQ(t.lodDist[0], 900.0f);
    EXPECT_EQ(zLOD_Get(withTable), &sTableList[0]);
    EXPECT_EQ(zLOD_Get(without), nullptr);
    EXPECT_EQ(sManagerCount, 1u);
    // Unlike the table's distances, the instance's fade end stays in plain units.
    EXPECT_FLOAT_EQ(models[0].fadeEnd, 100.0f);
    EXPECT_FLOAT_EQ(updateDistance(withTable), 110.0f * 110.0f);
    EXPECT_FLOAT_EQ(updateDistance(without), 4900.0f);
    // Past 30 units the cheaper model stands in.
    globals.camera.mat.pos = {0, 0, 31};
    // The model's frame is at the origin, so the squared distance is 31 * 31 = 961: past 900 but
    // well short of the no-render 10000.
    zLOD_Update(100);
    EXPECT_EQ(models[0].data, model("MODEL_C"));
}

}  // namespace
