/*
 * Sets up one live NPC in an empty scene so that a test can run its brain frame by frame and look
 * at the goals it takes. A test makes move points first, links them with setupPoints(), then calls
 * make(), which builds the NPC and sets its idle goal. From there step() drives the NPC's own
 * update, and the results show in the active goal, the notes and the model's matrix. The points,
 * the scene's id lookup and the fixture share one map of objects, emptied around each test.
 */
#pragma once
// An NPC whose brain is made of the game's goals through the goal registry,
// walking move points of its own in a scene of no geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/entity/xEntFrame.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCGoalScript.h"
#include "game/npc/zNPCGoalStd.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCMsg.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zMovePoint.h"

namespace goaltest {

// The map is a local static of an inline function, so all users of the header share one. It holds
// bare pointers into the fixture's pool and must be emptied before that pool goes away.
inline std::map<uint32_t, xBase*>& objects() {
    static std::map<uint32_t, xBase*> m;
    return m;
}
inline xBase* lookup(uint32_t id) {
    auto it = objects().find(id);
    return it == objects().end() ? nullptr : it->second;
}

// Records the goals entered and resumed, in order.
class Notes : public xPSYNote {
public:
    // Any note other than PSY_NOTE_ENTERED lands in the resumed list.
    void Notice(en_psynote note, xGoal* goal, void*) override {
        (note == PSY_NOTE_ENTERED ? entered : resumed).push_back(goal->GetID());
    }
    std::vector<int32_t> entered, resumed;
};

constexpr uint32_t kAnimIdle = 0xA1, kAnimWalk = 0xA2, kAnimPause = 0xA3, kAnimFidget = 0xA4;

// Whether the brain holds the goal itself (FindGoal stands the safety goal
// in for a missing one).
inline bool owns(xPsyche* brain, int32_t id) {
    for (xGoal* g = brain->GoalList(); g; g = g->Next())
        if (g->GetID() == id) return true;
    return false;
}

class Npc : public zNPCCommon {
public:
    explicit Npc(int32_t type) : zNPCCommon(type) {}
    // Reads scripted and notes, so both must be set before Setup() runs. Goals are added between
    // BrainBegin and BrainEnd.
    void SelfSetup() override {
        xBehaveMgr* mgr = xBehaveMgr_GetSelf();
        brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
        if (!brain) return;
        brain->BrainBegin();
        AddBaseline(brain, nullptr, nullptr, nullptr, nullptr, nullptr);
        brain->AddGoal(NPC_GOAL_DEAD, nullptr);
        // AddScripting is called in either case; this flag decides whether script goals are added,
        // so it has to be set first.
        if (scripted) npcFlags |= NPC_FLAG_SCRIPT_LINKS;
        AddScripting(brain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        brain->SetSafety(NPC_GOAL_IDLE);
        brain->BrainEnd();
        if (notes) brain->SetNotify(notes);
    }
    // The brain goes first, so a goal chosen in this frame already steers the base class's
    // processing of the same frame.
    void Process(xScene* scene, float dt) override {
        if (brain) brain->Timestep(dt, nullptr);
        zNPCCommon::Process(scene, dt);
    }
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal*) override {
        ++picks;
        if (goalId == NPC_GOAL_FIDGET) return kAnimFidget;
        if (goalId == NPC_GOAL_PATROL) return spot == NPC_GSPOT_PATROLPAUSE ? kAnimPause : kAnimWalk;
        return pickAnswer;
    }
    uint8_t PhysicsFlags() const override { return XENT_PHYS_MOVE; }
    int32_t SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget,
                     int32_t* handled) override {
        // The comparison adds 1 for event 36 and 0 for others; the base class still handles the
        // event.
        deaths += event == 36;
        return zNPCCommon::SysEvent(from, to, event, params, widget, handled);
    }

    bool scripted = false;
    uint32_t pickAnswer = kAnimIdle;
    int32_t picks = 0;
    int32_t deaths = 0;
    Notes* notes = nullptr;  // the fixture's: the NPC itself lives in the game heap and is never destroyed
};

class NpcGoals : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    void SetUp() override {
        // The mark comes before anything that allocates for the scene, so that popping it releases
        // the lot.
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
        objects().clear();
        std::memset(static_cast<void*>(&scene), 0, sizeof scene);
        // Set after the memset, which would wipe it.
        scene.resolveId = lookup;
        // A fixed seed makes random choices the same in each run.
        xsrand(11);
        keptModel = globals.player.model;
        playerMat = xMat4x3{};
        playerMat.pos = {0.0f, 0.0f, 100.0f};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
    }
    // The scene is finished before the heap mark is popped, while the NPC's memory still exists.
    void TearDown() override {
        globals.player.model = keptModel;
        objects().clear();
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }

    // May be called again in one test after the scene is finished and prepared anew. The asset,
    // matrix, model and notes are then reused, so the earlier NPC must no longer be stepped.
    Npc* make(bool scripted = false, xVec3 pos = {0.0f, 0.0f, 0.0f}) {
        asset = {};
        asset.entity.base.id = 0x7E57;
        asset.entity.base.baseType = 43;
        asset.entity.base.flags = XBASE_ENABLED;
        asset.entity.flags = XENT_VISIBLE;
        asset.entity.pos = pos;
        npc = new (uint32_t(0), nullptr) Npc(kNPCCommonTypeId);
        npc->scripted = scripted;
        notes = Notes{};
        npc->notes = &notes;
        npc->Init(&asset.entity);
        npcMat = xMat4x3{};
        npcMat.right = {1, 0, 0};
        npcMat.up = {0, 1, 0};
        npcMat.at = {0, 0, 1};
        npcMat.pos = pos;
        npcModel = xModelInstance{};
        npcModel.mat = &npcMat;
        // The model is attached before Setup(), and its matrix repeats the asset's position so
        // both agree from the start.
        npc->model = &npcModel;
        npc->Setup();
        if (npc->brain) npc->brain->GoalSet(NPC_GOAL_IDLE, 0);
        return npc;
    }

    // A move point of the pool: position, delay, zone radius, successors.
    zMovePoint* point(uint32_t id, xVec3 pos, float delay, float zone, std::vector<uint32_t> next) {
        // Ten words of fixed asset data, then one word for each successor: two successors make 12
        // words. When the outer vector grows it moves the inner ones, whose buffers stay put, so
        // earlier asset pointers remain valid.
        std::vector<uint32_t>& words = assets.emplace_back(10 + next.size(), 0);
        auto* a = reinterpret_cast<xMovePointAsset*>(words.data());
        a->base = {id, kMovePointBaseType, 0, XBASE_ENABLED};
        a->pos = pos;
        a->wt = 1;
        a->on = 1;
        a->numPoints = uint16_t(next.size());
        a->delay = delay;
        a->zoneRadius = zone;
        for (size_t i = 0; i < next.size(); ++i) words[10 + i] = next[i];
        // The pool has eight places and no check, so a test may make at most eight points.
        zMovePoint* m = &pool[points++];
        zMovePointInit(m, a);
        objects()[id] = &m->base;
        return m;
    }
    // Call this after the last point(): a point can name a successor that is made later, as point
    // 1 does with point 2.
    void setupPoints() {
        for (int32_t i = 0; i < points; ++i) zMovePointSetup(&pool[i], &scene);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) npc->update(npc, &scene, 1.0f / 60.0f);
    }
    int32_t active() const { return npc->brain->GIDOfActive(); }

    struct Asset {
        xEntAsset entity;
        zNPCAssetPart part;
    };
    int32_t mark = 0;
    Asset asset{};
    Npc* npc = nullptr;
    xMat4x3 npcMat{}, playerMat{};
    xModelInstance npcModel{}, playerModel{};
    xModelInstance* keptModel = nullptr;
    xScene scene{};
    std::vector<std::vector<uint32_t>> assets;
    zMovePoint pool[8]{};
    int32_t points = 0;
    Notes notes;
};

}  // namespace goaltest
