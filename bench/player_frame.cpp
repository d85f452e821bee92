// One player frame (update with its physics sub-steps and collision) in a
// demo-like scene: the demo level's walls, ramp and blocks, 40 boxes and 20
// per-triangle statues in the collision grids; the player runs a circle with
// the stick and jumps now and then. Prints the frame time as a share of the
// console's 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/env/xEnv.h"
#include "engine/grid/xGrid.h"
#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/trc/xTRC.h"
#include "game/grid/zGrid.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "platform/anim/iAnim.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/world/rpcollis_tree.h"
#include "sdk/rw/world/rpworld.h"
#include "tools/common/anim_writer.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/world_writer.h"

namespace {
constexpr double kFrameNs = 16.7e6;
constexpr int kBoxes = 40;
constexpr int kStatues = 20;
constexpr float kDt = 1.0f / 60.0f;

// The entity and the model are given addresses of other fields of the same Prop, so a Prop must
// stay where it is once addProp has filled it. A copy would still point into the old record.
struct Prop {
    xEntAsset asset = {};
    xEnt ent = {};
    xModelInstance model = {};
    xMat4x3 mat = {};
};

struct Scene {
    std::vector<uint8_t> worldData;
    xEnv env = {};
    zScene scene = {};
    // A deque, since emplace_back leaves earlier elements in place; addProp stores addresses
    // inside a Prop while later ones are still to be added.
    std::deque<Prop> props;
    RpClump* box = nullptr;
    RpClump* statue = nullptr;
    RpClump* body = nullptr;
    xEntAsset asset = {};
    xModelInstance model = {};
    xMat4x3 mats[3] = {};
    xMemPool pool = {};
    // The animation files are built on pointers into these buffers, so they have to outlive the
    // files. Adding another buffer does not move the bytes of an earlier one.
    std::deque<std::vector<uint8_t>> anims;
    float t = 0;
};

// Makes a two-bone clip whose second key differs from the first only in its time of 1 second, so
// the clip has a length to loop over but its pose does not change. The returned bytes stay owned
// by s.anims.
void* still(Scene& s)
{
    animwrite::SkbAnim a;
    animwrite::BoneKey k0, k1;
    k1.time = 1.0f;
    a.bones = {{k0, k1}, {k0, k1}};
    std::string error;
    s.anims.push_back(animwrite::skbAnimation(a, &error));
    iAnimSKBPrepare(s.anims.back().data(), uint32_t(s.anims.back().size()));
    return s.anims.back().data();
}

// Places one prop with its centre at pos. The bound is filled by hand from pos, with type and
// shape set before xBoundUpdate runs on it.
void addProp(Scene& s, uint32_t id, xVec3 pos, bool statue)
{
    s.props.emplace_back();
    Prop& p = s.props.back();
    p.asset.base = {id, 11, 0, 1};
    p.asset.flags = XENT_VISIBLE;
    p.asset.pos = pos;
    p.asset.scale = {1, 1, 1};
    xEntInit(&p.ent, &p.asset);
    p.ent.collType = XENT_COLLTYPE_STAT;
    xEntInitForType(&p.ent);
    xMat4x3Identity(&p.mat);
    p.mat.pos = pos;
    p.model.data = (statue ? s.statue : s.box)->atomics[0];
    p.model.mat = &p.mat;
    p.model.flags = 0x3;
    p.ent.model = &p.model;
    p.ent.bupdate = nullptr;
    if (statue) {
        // Statues collide by triangle, with a sphere around them as the bound. Its radius of 1
        // matches the size 2 sphere shape made in scene().
        p.ent.collLev = k_XENT_COLLLEV_TRIANGLES;
        p.ent.bound.type = k_XBOUNDTYPE_SPHERE;
        p.ent.bound.sph = {pos, 1.0f};
    } else {
        p.ent.bound.type = k_XBOUNDTYPE_BOX;
        // The upper corner comes first, then the lower. A centre at height 0.5 gives a box from 0
        // to 1, matching the size 1 shape.
        p.ent.bound.box.box = {pos + xVec3{0.5f, 0.5f, 0.5f}, pos - xVec3{0.5f, 0.5f, 0.5f}};
        p.ent.bound.box.center = pos;
    }
    xBoundUpdate(&p.ent.bound);
}

// Builds the world, props and player on the first call and returns the same scene afterwards. The
// benchmark library may call BM_PlayerFrame several times, so the player's position and the clock
// s.t carry on from one run to the next.
Scene& scene()
{
    static std::unique_ptr<Scene> s;
    if (s) return *s;
    xMemInit();
    xMath3Init();
    xAnimInit();
    xAnimTempTransitionInit(16);
    s = std::make_unique<Scene>();
    worldtool::Mesh mesh = worldtool::demoLevel();
    s->worldData = worldtool::writeWorld(mesh);
    s->env.geom = &s->env.ienv;
    s->env.ienv.world = RpWorldStreamReadMemory(s->worldData.data(), uint32_t(s->worldData.size()));
    s->scene.env = &s->env;
    // The same strength as globals.Gravity below, but signed: negative here, positive there.
    s->scene.gravity = -30.0f;
    s->scene.id = 0x44454D4F;  // 'DEMO'
    zSceneSetCurrent(&s->scene);

    rwshapes::ShapeOptions o;
    o.size = 1.0f;
    s->box = rwshapes::makeBox(o);
    s->body = rwshapes::makeBox(o);
    o.size = 2.0f;
    o.segments = 12;
    s->statue = rwshapes::makeSphere(o);
    // Only the statue's geometry gets collision data, as only statues are set to triangle
    // collision.
    RpCollisionGeometryBuildData(s->statue->atomics[0]->geometry, nullptr);

    xEntSceneInit();
    uint32_t seed = 7;
    // A fixed seed gives the same layout in each run. The product wraps at 32 bits, and the top 24
    // bits over 2^24 give a fraction from 0 up to but not including 1. The first call turns seed 7
    // into 1025555898, a fraction of about 0.239, so the first box has x = -35 + 70 * 0.239, about
    // -18.3.
    auto rnd = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < kBoxes + kStatues; ++i) {
        const bool statue = i >= kBoxes;
        // Boxes take ids 5000 to 5039 and statues 5040 to 5059. The heights of 0.5 and 1 are half
        // of each shape's size, so both rest on height 0.
        addProp(*s, uint32_t(5000 + i), {rnd(-35, 35), statue ? 1.0f : 0.5f, rnd(-35, 35)}, statue);
    }
    xBox all = {{42, 12, 42}, {-42, -2, -42}};
    xQuickCullInit(&all);
    *xEntGetAllEntsBox() = all;
    zGridInitted = 1;
    // The scene box is 84 units wide, so 16 cells a side are 5.25 units each; the 8-cell grid
    // below has cells of 10.5 and the 2-cell one of 42.
    xGridInit(&colls_grid, &all, 16, 16, 1);
    xGridInit(&colls_oso_grid, &all, 2, 2, 2);
    xGridInit(&npcs_grid, &all, 8, 8, 3);
    // Props go in only after the grids have been laid out and the bounds filled.
    for (Prop& p : s->props) zGridUpdateEnt(&p.ent);

    // The player: settings as the game's defaults, a table with a state per move.
    globals.AnalogMin = 32;
    globals.AnalogMax = 110;
    globals.Gravity = 30.0f;
    globals.TakeDamage = 1;
    zPlayerSettings& ps = globals.characterSettings[0];
    const float move[6] = {0.6f, 3.0f, 7.0f, 0.1f, 0.5f, 1.0f};
    for (int i = 0; i < 6; ++i) ps.MoveSpeed[i] = move[i];
    ps.JumpGravity = 7.0f;
    ps.GravSmooth = 0.25f;
    ps.Jump = {2.0f, 0.7f, 0.35f, 0.0f};
    globals.playerSettings = &ps;
    // Runs after the jump and gravity settings above, which it is handed through ps.
    CalcJumpImpulse(&ps.Jump, &ps);
    for (uint8_t& i : globals.partIndex) i = 0xFF;
    xMat4x3Identity(&globals.camera.mat);
    // Marks the pad as plugged in before the pad code starts; the benchmark loop then writes the
    // stick straight into the pad that xPadEnable returns.
    gTrcPad[0].state = TRC_PadInserted;
    xPadInit();
    globals.activePad = xPadEnable(0);

    for (xMat4x3& m : s->mats) xMat4x3Identity(&m);
    s->model.data = s->body->atomics[0];
    s->model.mat = s->mats;
    s->model.boneCount = 2;
    s->model.flags = kModelRender | kModelEvaluate;
    xAnimTable* table = xAnimTableNew("WX", nullptr, 0);
    const char* names[3] = {"Idle01", "Run01", "JumpLift01"};
    const uint32_t flags[3] = {0x1, 0x46, 0xA};
    for (int i = 0; i < 3; ++i) {
        // The values in flags go in as the state's user flags; the state flags proper are just
        // kAnimStateLoop.
        xAnimState* st = xAnimTableNewState(table, names[i], kAnimStateLoop, flags[i], 1.0f, nullptr, nullptr, 0,
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
        xAnimTableAddFileID(table, xAnimFileNew(still(*s), names[i], 0, nullptr), st->id, 0, 0);
    }
    // Room for one player with one single, and an effect maximum of 4.
    xAnimPoolInit(&s->pool, 1, 1, 1, 4);
    xAnimPoolAlloc(&s->pool, &globals.player, table, &s->model);
    s->asset.base = {0x504C4159, 3, 0, 1};
    s->asset.flags = XENT_VISIBLE;
    s->asset.scale = {1, 1, 1};
    s->asset.pos = {0, 0, 0};
    globals.player.model = &s->model;
    zEntPlayer_Init(&globals.player, &s->asset, sizeof s->asset);
    // Needs the xAnimPoolAlloc call above, after which the model's anim is the player whose single
    // is set here.
    xAnimPlaySetState(s->model.anim->single, xAnimTableGetState(table, "Run01"), 0.0f);
    return *s;
}

double gFraction = 0;

void BM_PlayerFrame(benchmark::State& st)
{
    Scene& s = scene();
    xEnt* p = &globals.player;
    double totalNs = 0;
    double travelled = 0;
    for (auto _ : st) {
        // The stick turns slowly round: the player runs a wide circle.
        s.t += kDt;
        // At 0.7 radians a second the stick goes round in about 9 seconds, some 539 frames. Its
        // reach of 110 equals AnalogMax and fits in an int8_t.
        globals.activePad->stickX = int8_t(110.0f * std::sin(0.7f * s.t));
        globals.activePad->stickY = int8_t(-110.0f * std::cos(0.7f * s.t));
        // Only the player's update lies between the two clock readings; moving the stick, adding
        // up the distance and starting jumps are left out of the time.
        auto t0 = std::chrono::steady_clock::now();
        p->update(p, &s.scene, kDt);
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        travelled += (p->frame->mat.pos - p->frame->oldmat.pos).length();
        // Asks for a jump about every 90 frames, or 1.5 seconds, and only while jumpState is 0. It
        // comes after the update, so the jump first shows in the next frame's time.
        if (globals.jumpState == 0 && (int(s.t * 60.0f) % 90) == 0) zEntPlayerJumpStart(p, &globals.playerSettings->Jump);
    }
    // Average time per iteration over the frame budget: 167 microseconds would give 0.01. A later
    // run overwrites it, so main prints the last one.
    gFraction = totalNs / static_cast<double>(st.iterations()) / kFrameNs;
    st.counters["frame_fraction"] = gFraction;
    st.counters["contacts_last_frame"] = double(p->collis->count - 6);
    st.counters["units_a_frame"] = travelled / static_cast<double>(st.iterations());
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("player frame time / 16.7 ms = %.4f\n", gFraction);
    return 0;
}
