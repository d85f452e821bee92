/*
 * Gives each test a fresh player that can be stepped by hand, one frame at a time. SetUp clears
 * the shared globals and fills them again, then builds the floor, the scene, the grids, the pad
 * and the model, and initialises the player last because it depends on all of these. A test then
 * sets a position, an animation state and the stick, calls frameStep, and reads the result from
 * mats[0], the frame or globals. The fixture owns the memory that the engine objects point into,
 * and TearDown detaches the scene before it gives that memory back.
 */
#pragma once
// A player in a small world: a floor slab (and whatever a test adds), the
// collision grids over it, the title character's model (a box) with an
// animation player whose table has one state per move kind, a pad on port 0,
// and the settings the game's defaults give.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/env/xEnv.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/trc/xTRC.h"
#include "game/grid/zGrid.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zEnv.h"
#include "platform/anim/iAnim.h"
#include "sdk/rw/rp_clump.h"
#include "tests/engine/collision/world_fixture.h"
#include "tools/common/anim_writer.h"
#include "tools/common/rw_shapes.h"

namespace playertest {

// The game's default settings for the player and its first character.
inline void defaultSettings()
{
    globals.AnalogMin = 32;
    globals.AnalogMax = 110;
    globals.Gravity = 30.0f;
    globals.TakeDamage = 1;
    globals.DamageTimeHit = 0.5f;
    globals.DamageTimeSurface = 1.0f;
    globals.DamageTimeEGen = 1.0f;
    globals.DamageSurfKnock = 1.0f;
    globals.BBashTime = 0.3f;
    globals.BBashHeight = 1.0f;
    globals.BBashCVTime = 0.1f;
    globals.SlideVelMaxStart = 10.0f;
    globals.SlideVelMaxEnd = 20.0f;
    for (zPlayerSettings& ps : globals.characterSettings) {
        ps = {};
        const float move[6] = {0.6f, 3.0f, 7.0f, 0.1f, 0.5f, 1.0f};
        std::memcpy(ps.MoveSpeed, move, sizeof move);
        ps.AnimWalk[0] = ps.AnimRun[0] = 3.0f;
        ps.AnimWalk[1] = ps.AnimRun[1] = 0.5f;
        ps.AnimWalk[2] = ps.AnimRun[2] = 2.5f;
        ps.JumpGravity = 7.0f;
        ps.GravSmooth = 0.25f;
        ps.Jump = {2.0f, 0.7f, 0.35f, 0.0f};
        ps.Double = {1.0f, 0.7f, 0.35f, 0.0f};
        ps.spin_damp_xz = ps.spin_damp_y = 15.0f;
    }
    globals.playerSettings = &globals.characterSettings[0];
    // The impulse is worked out from the finished record, so this runs only after the loop above
    // has filled in the jump values and gravity.
    for (zPlayerSettings& ps : globals.characterSettings) CalcJumpImpulse(&ps.Jump, &ps);
    // 0xFF is past the end of the one-model chain, so no separate body parts are found unless a
    // test sets an index.
    for (uint8_t& i : globals.partIndex) i = 0xFF;
}

class PlayerTest : public ::testing::Test {
protected:
    std::unique_ptr<WorldEnv> world;
    zScene scene = {};
    xEnvAsset envAsset = {};
    _zEnv envObject = {};
    xEntAsset asset = {};
    xModelInstance model = {};
    // mats[0] is the root matrix: place writes it, and tests read the player's position from it.
    xMat4x3 mats[3] = {};
    // Owns the clumps of the player and of every prop, since the models only point at an atomic
    // inside them.
    std::vector<RpClump*> clumps;
    xAnimTable* table = nullptr;
    xMemPool pool = {};
    int32_t mark = 0;
    // The animation files keep pointers into these bytes, so the buffers must live as long as the
    // table that uses them.
    std::deque<std::vector<uint8_t>> anims;

    // Keeps an entity together with the asset, model and matrices it points to. A Prop must stay
    // where it was built, because copying or moving it would leave those pointers aimed at the old
    // object.
    struct Prop {
        xEntAsset asset = {};
        xEnt ent = {};
        xModelInstance model = {};
        xMat4x3 mat[2] = {};
        xEntFrame frame = {};
    };
    // A deque, because adding at its end leaves earlier elements in place, so references returned
    // by box stay valid.
    std::deque<Prop> props;

    xEnt* player() { return &globals.player; }
    xEntFrame* frame() { return globals.player.frame; }

    // A floor slab from -50 to 50 with its top at y = 0, and what the test adds.
    virtual void addWorld(worldtool::Mesh& m) { worldtool::addBox(m, {-50, -1, -50}, {50, 0, 50}); }

    void SetUp() override
    {
        // The mark is taken before the push, so popping to it in TearDown drops everything the
        // test allocated from this heap.
        mark = xMemGetBase();
        xMemPushBase();
        xAnimInit();
        xAnimTempTransitionInit(16);
        // Wipes what the previous test left, so it has to come before defaultSettings and
        // everything else that writes to globals.
        std::memset(static_cast<void*>(&globals), 0, sizeof globals);
        gCurrentPlayer = 0;
        defaultSettings();
        xMat4x3Identity(&globals.camera.mat);

        worldtool::Mesh mesh;
        // This is a virtual call: an override that still wants the floor must call the base
        // version too.
        addWorld(mesh);
        world = std::make_unique<WorldEnv>(mesh, false);
        scene.env = &world->env;
        // The same strength as globals.Gravity, but signed: here negative means down.
        scene.gravity = -30.0f;
        scene.id = 0x54455354;  // 'TEST'
        // The level box reaches well above the floor, as a level's
        // environment raises it: jumps stay inside the level.
        envAsset.loldHeight = 40.0f;
        envObject.easset = &envAsset;
        scene.envObject = &envObject;
        globals.sceneCur = &scene;
        zSceneSetCurrent(&scene);
        // The upper corner comes first, then the lower. The box leaves 10 units around the 100
        // unit floor, and buildGrids reads it back, so it must be stored before that call.
        xBox all = {{60, 40, 60}, {-60, -40, -60}};
        xQuickCullInit(&all);
        xEntSceneInit();
        *xEntGetAllEntsBox() = all;
        buildGrids();

        gTrcPad[0].state = TRC_PadInserted;
        xPadInit();
        globals.activePad = xPadEnable(0);
        globals.activePadIndex = 0;

        buildModel();
        asset.base = {0x504C4159, kBasePlayer, 0, 0x1};
        asset.flags = XENT_VISIBLE;
        asset.scale = {1, 1, 1};
        asset.redMult = asset.greenMult = asset.blueMult = asset.seeThru = 1.0f;
        player()->model = &model;
        // The size passed covers the entity header alone, and the link count is 0, so the player
        // gets neither links nor a light kit id.
        zEntPlayer_Init(player(), &asset, sizeof asset);
    }

    void TearDown() override
    {
        globals.sceneCur = nullptr;
        zSceneSetCurrent(nullptr);
        if (zGridInitted) zGridExit(nullptr);
        for (RpClump* c : clumps) RpClumpDestroy(c);
        gxAnimUseGrowAlloc = 0;
        xMemPopBase(mark);
    }

    // Can be called again after the entity box changes, since it first drops the grids that exist.
    void buildGrids()
    {
        xBox* all = xEntGetAllEntsBox();
        if (zGridInitted) zGridExit(nullptr);
        gGridIterActive = 0;
        // The grids are initialised directly below, so the flag that guards zGridExit has to be
        // set by hand.
        zGridInitted = 1;
        xGridInit(&colls_grid, all, 8, 8, 1);
        xGridInit(&colls_oso_grid, all, 2, 2, 2);
        xGridInit(&npcs_grid, all, 4, 4, 3);
    }

    // Makes a two-bone animation whose keys differ only in time, so the pose never changes and
    // only the length matters. The bytes are prepared in place, after they are stored, because the
    // returned pointer refers to that stored buffer.
    void* slide(float length = 1.0f)
    {
        animwrite::SkbAnim a;
        animwrite::BoneKey k0, k1;
        k0.time = 0;
        k1.time = length;
        a.bones = {{k0, k1}, {k0, k1}};
        std::string error;
        anims.push_back(animwrite::skbAnimation(a, &error));
        std::vector<uint8_t>& b = anims.back();
        iAnimSKBPrepare(b.data(), uint32_t(b.size()));
        return b.data();
    }

    // Adds a state with its own one-second animation to table, which must already exist.
    xAnimState* state(const char* name, uint32_t userFlags, uint32_t flags = kAnimStateLoop)
    {
        xAnimState* s =
            xAnimTableNewState(table, name, flags, userFlags, 1.0f, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
        xAnimTableAddFileID(table, xAnimFileNew(slide(), name, 0, nullptr), s->id, 0, 0);
        return s;
    }

    void buildModel()
    {
        rwshapes::ShapeOptions o;
        o.size = 1.0f;
        clumps.push_back(rwshapes::makeBox(o));
        for (xMat4x3& m : mats) xMat4x3Identity(&m);
        model.data = clumps.back()->atomics[0];
        model.mat = mats;
        // Matches the two bones that slide writes.
        model.boneCount = 2;
        model.flags = kModelRender | kModelEvaluate;
        model.redMultiplier = model.greenMultiplier = model.blueMultiplier = model.alpha = 1;
        table = xAnimTableNew("WX", nullptr, 0);
        state("Idle01", 0x1);
        state("Walk01", 0x44);
        state("Run01", 0x46);
        state("JumpLift01", 0xA);
        state("Defeat01", 0x400, kAnimStateHold);
        // The pool comes after the states, as it ties the player and model to the finished table;
        // setState then reaches the playing animation through model.anim.
        xAnimPoolInit(&pool, 2, 1, 1, 4);
        xAnimPoolAlloc(&pool, &globals.player, table, &model);
    }

    // Jumps straight to a state at time 0 without going through a transition. The name must be one
    // that is in the table.
    void setState(const char* name)
    {
        xAnimPlaySetState(model.anim->single, xAnimTableGetState(table, name), 0.0f);
    }

    // Places the player standing at pos.
    void place(xVec3 pos)
    {
        // The current and previous matrices get the same position and both velocities are cleared,
        // so the next step does not see the placement as movement. The bound is refreshed last,
        // from the new position.
        mats[0].pos = pos;
        frame()->mat = mats[0];
        frame()->oldmat = mats[0];
        frame()->vel = {0, 0, 0};
        frame()->oldvel = {0, 0, 0};
        player()->bupdate(player(), &mats[0].pos);
    }

    void stick(int8_t x, int8_t y)
    {
        globals.activePad->stickX = x;
        globals.activePad->stickY = y;
    }

    // Goes through the entity's update pointer, as set by zEntPlayer_Init. At the default step, 60
    // calls make one second.
    void frameStep(float dt = 1.0f / 60.0f) { player()->update(player(), &scene, dt); }

    // A still box on the floor that the player collides with.
    Prop& box(xVec3 lower, xVec3 upper, uint8_t collLev = 0)
    {
        props.emplace_back();
        Prop& p = props.back();
        // Corners {-1, 0, -1} and {1, 2, 1} give the centre {0, 1, 0}.
        const xVec3 c = (lower + upper) * 0.5f;
        p.asset.base = {uint32_t(0x1000 + props.size()), kBaseSimple, 0, 0x1};
        p.asset.flags = XENT_VISIBLE;
        p.asset.pos = c;
        p.asset.scale = {1, 1, 1};
        xEntInit(&p.ent, &p.asset);
        // Set between the two init calls, because the second one prepares the entity according to
        // its type.
        p.ent.collType = XENT_COLLTYPE_STAT;
        xEntInitForType(&p.ent);
        rwshapes::ShapeOptions o;
        // The model stays one unit in size whatever corners are given; the bound below carries the
        // requested size.
        o.size = 1.0f;
        clumps.push_back(rwshapes::makeBox(o));
        xMat4x3Identity(&p.mat[0]);
        p.mat[0].pos = c;
        p.model.data = clumps.back()->atomics[0];
        p.model.mat = p.mat;
        p.model.flags = 0x3;
        p.ent.model = &p.model;
        p.ent.collLev = collLev;
        p.ent.bound.type = k_XBOUNDTYPE_BOX;
        p.ent.bound.box.box = {upper, lower};
        p.ent.bound.box.center = c;
        // With no bound callback the bound is worked out once, here. It must be final before the
        // grid update, which files the entity by it.
        p.ent.bupdate = nullptr;
        xBoundUpdate(&p.ent.bound);
        zGridUpdateEnt(&p.ent);
        return p;
    }
};

}  // namespace playertest
