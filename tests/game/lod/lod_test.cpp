/*
 * Places model instances at chosen distances from a camera at the origin, runs the level-of-detail
 * update and checks which model each instance shows and whether it is hidden. LODWorld fills one
 * table and hooks it into the global table list; AddToLODList then enters an instance in the
 * global manager list, and zLOD_Update(100) looks at the whole list in one call. An instance must
 * be listed before an update can change it, and a move shows only after the next update. The lists
 * are globals, so each test builds its own LODWorld, whose constructor and destructor empty them.
 */
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "game/lod/zLOD.h"
#include "game/shell/zGlobals.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// Four models (a base and three cheaper ones) as bucket pairs, and model
// instances placed on the x axis with the camera at the origin.
class LODWorld {
public:
    // Pair 0 is the base and pairs 1 and 2 its cheaper models; pair 3 gets a bucket but no place
    // in the table, so atomic(3) serves as a model that no table knows.
    LODWorld() {
        for (int i = 0; i < 4; ++i) {
            buckets_[i].Data = atomic(i);
            buckets_[i].OriginalData = atomic(i);
            pairs_[i][0] = pairs_[i][1] = &buckets_[i];
        }
        table_.baseBucket = pairs_[0];
        // Distances are held squared: 100 units are stored as 10000.
        table_.noRenderDist = 100.0f * 100.0f;
        table_.lodBucket[0] = pairs_[1];
        table_.lodDist[0] = 30.0f * 30.0f;
        table_.lodBucket[1] = pairs_[2];
        table_.lodDist[1] = 60.0f * 60.0f;
        sTableList = &table_;
        sTableCount = 1;
        sManagerCount = 0;
        sManagerIndex = 0;
        globals.camera.mat.pos = {0, 0, 0};
    }
    // sTableList points into this object, so it has to be cleared before table_ goes away.
    ~LODWorld() {
        sTableList = nullptr;
        sTableCount = 0;
        sManagerCount = 0;
    }

    // The address of one byte serves as the atomic's identity; it may be compared but not
    // dereferenced.
    RpAtomic* atomic(int i) { return reinterpret_cast<RpAtomic*>(&atomics_[i]); }
    xModelBucket** pair(int i) { return pairs_[i]; }
    zLODTable& table() { return table_; }

    xModelInstance* model(float x, float scale = 1.0f, int chained = 0) {
        Model& m = models_.emplace_back();
        m.frame.right = {scale, 0, 0};
        m.frame.up = {0, scale, 0};
        m.frame.at = {0, 0, scale};
        m.frame.pos = {x, 0, 0};
        m.inst.data = atomic(0);
        m.inst.mat = &m.frame;
        // Values far beyond the scene, so that a fade distance set by listing can be told from an
        // untouched one.
        m.inst.fadeStart = 9e37f;
        m.inst.fadeEnd = 1e38f;
        xModelInstance* last = &m.inst;
        for (int k = 0; k < chained; ++k) {
            xModelInstance& c = m.chain.emplace_back();
            c.mat = &m.frame;
            c.parent = &m.inst;
            last->next = &c;
            last = &c;
        }
        return &m.inst;
    }
    static void moveTo(xModelInstance* m, float x) { m->mat[0].pos.x = x; }

private:
    struct Model {
        xMat4x3 frame = {};
        xModelInstance inst = {};
        std::deque<xModelInstance> chain;
    };
    char atomics_[4] = {};
    xModelBucket buckets_[4] = {};
    xModelBucket* pairs_[4][2] = {};
    zLODTable table_ = {};
    // A deque keeps its elements in place as it grows at the end, so the pointers handed out by
    // model() and the mat pointers inside stay good.
    std::deque<Model> models_;
};

bool hidden(const xModelInstance* m) { return (m->flags & kModelHidden) != 0; }

// The switches come at 30 and 60 units times the scale: at scale 2, 58 is still the base and 62
// the first cheaper model, while 118 and 122 lie either side of 120. Hiding waits for 10 units
// past the table's 100, so at scale 1 a model at 109 still shows and one at 111 does not.
TEST(LevelOfDetail, ModelSwitchesAtItsDistancesTimesItsScale) {
    struct Case {
        float scale, distance;
        int expectModel;
        bool expectHidden;
    } cases[] = {
        {1, 29, 0, false}, {1, 31, 1, false}, {1, 61, 2, false}, {1, 109, 2, false}, {1, 111, 2, true},
        {2, 58, 0, false}, {2, 62, 1, false}, {2, 118, 1, false}, {2, 122, 2, false},
    };
    for (const Case& c : cases) {
        LODWorld w;
        xModelInstance* m = w.model(c.distance, c.scale);
        AddToLODList(m);
        ASSERT_EQ(sManagerCount, 1u);
        zLOD_Update(100);
        EXPECT_EQ(hidden(m), c.expectHidden) << c.scale << " at " << c.distance;
        if (c.expectHidden) continue;
        EXPECT_EQ(m->data, w.atomic(c.expectModel)) << c.scale << " at " << c.distance;
        EXPECT_EQ(m->bucket, w.pair(c.expectModel)) << c.scale << " at " << c.distance;
    }
}

TEST(LevelOfDetail, ComingBackShowsTheBaseModelAgain) {
    LODWorld w;
    xModelInstance* m = w.model(200);
    AddToLODList(m);
    zLOD_Update(100);
    EXPECT_TRUE(hidden(m));
    LODWorld::moveTo(m, 45);
    zLOD_Update(100);
    EXPECT_FALSE(hidden(m));
    EXPECT_EQ(m->data, w.atomic(1));
    LODWorld::moveTo(m, 10);
    zLOD_Update(100);
    EXPECT_EQ(m->data, w.atomic(0));
}

TEST(LevelOfDetail, FadeSpansTheLastFourUnitsBeforeTheNoRenderDistance) {
    LODWorld w;
    xModelInstance* plain = w.model(0, 1, 1);
    xModelInstance* big = w.model(0, 2);
    AddToLODList(plain);
    AddToLODList(big);
    AddToLODList(plain);  // once only
    ASSERT_EQ(sManagerCount, 2u);
    EXPECT_FLOAT_EQ(plain->fadeEnd, 100.0f);
    EXPECT_FLOAT_EQ(plain->fadeStart, 96.0f);
    EXPECT_FLOAT_EQ(plain->next->fadeEnd, 100.0f);
    EXPECT_FLOAT_EQ(big->fadeEnd, 200.0f);
    EXPECT_EQ(sManagerList[0].numextra, 1u);
    // The hiding distance is 100 plus 10, squared, while the fade already ends at 100.
    EXPECT_FLOAT_EQ(sManagerList[0].adjustNoRenderDist, 110.0f * 110.0f);
}

TEST(LevelOfDetail, ALowerDetailModelHidesTheChain) {
    LODWorld w;
    xModelInstance* m = w.model(10, 1, 2);
    AddToLODList(m);
    zLOD_Update(100);
    EXPECT_FALSE(hidden(m->next));
    LODWorld::moveTo(m, 40);
    zLOD_Update(100);
    EXPECT_TRUE(hidden(m->next));
    EXPECT_TRUE(hidden(m->next->next));
    LODWorld::moveTo(m, 150);
    zLOD_Update(100);
    EXPECT_TRUE(hidden(m));
    EXPECT_TRUE(hidden(m->next));
    LODWorld::moveTo(m, 5);
    zLOD_Update(100);
    EXPECT_FALSE(hidden(m));
    EXPECT_FALSE(hidden(m->next->next));
}

// Five percent of three models is less than one, yet each call still looks at one.
TEST(LevelOfDetail, FivePercentOfASmallTableLooksAtOneModelACallRoundRobin) {
    LODWorld w;
    std::vector<xModelInstance*> models;
    for (int i = 0; i < 3; ++i) {
        models.push_back(w.model(500));
        AddToLODList(models.back());
    }
    // The index moves on before each look: the second model comes first.
    const int order[] = {1, 2, 0};
    for (int call = 0; call < 3; ++call) {
        zLOD_Update(5);
        EXPECT_TRUE(hidden(models[order[call]])) << call;
        int count = 0;
        for (xModelInstance* m : models) count += hidden(m);
        EXPECT_EQ(count, call + 1);
    }
}

TEST(LevelOfDetail, OnlyModelsOfATableAndAtMost2048AreListed) {
    LODWorld w;
    xModelInstance* other = w.model(0);
    other->data = w.atomic(3);
    AddToLODList(other);
    EXPECT_EQ(sManagerCount, 0u);
    std::vector<xModelInstance*> models;
    // One more than the list holds: the last is turned away and keeps its fade distances.
    for (uint32_t i = 0; i < kLODManagerMax + 1; ++i) {
        models.push_back(w.model(500));
        AddToLODList(models.back());
    }
    EXPECT_EQ(sManagerCount, kLODManagerMax);
    zLOD_Update(100);
    EXPECT_TRUE(hidden(models.front()));
    EXPECT_FALSE(hidden(models.back()));  // never culled by distance
    EXPECT_FLOAT_EQ(models.back()->fadeEnd, 1e38f);
}

TEST(LevelOfDetail, EntityTablesAndCustomTables) {
    LODWorld w;
    xEnt ent = {};
    EXPECT_EQ(zLOD_Get(&ent), nullptr);  // no model
    ent.model = w.model(80);
    EXPECT_EQ(zLOD_Get(&ent), &w.table());
    AddToLODList(&ent, nullptr, nullptr);
    zLOD_Update(100);
    EXPECT_EQ(ent.model->data, w.atomic(2));
    // A nearer no-render distance takes effect at once.
    zLODTable near = w.table();
    // The model stands at 80: inside the old limit of 110, outside the new one of 50 + 10.
    near.noRenderDist = 50.0f * 50.0f;
    zLOD_UseCustomTable(&ent, &near);
    EXPECT_TRUE(hidden(ent.model));
    EXPECT_FLOAT_EQ(sManagerList[0].adjustNoRenderDist, 60.0f * 60.0f);
    ent.model->data = w.atomic(3);
    EXPECT_EQ(zLOD_Get(&ent), nullptr);
}

}  // namespace
