// Weather, the game's particle commands, the snow tank and emitter lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/fx/xClimate.h"
#include "engine/env/xEnv.h"
#include "engine/particles/xPar.h"
#include "game/fx/zParCmd.h"
#include "game/fx/zParPTank.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

namespace {

// Both ends hold the same value, so the result is v wherever between them it is taken.
xParInterp constant(float v) { return {{v, v}, XPARINTERP_CONSTA, 0, 0}; }

// An emitter wired to a system by hand (no scene), one particle an
// emission at 60 a second and 1/60 s.
struct Rig {
    xParSysAsset sysAsset = {};
    xParSys sys = {};
    xParEmitterAsset asset = {};
    xParEmitterPropsAsset props = {};
    xParEmitter e = {};
    Rig() {
        sysAsset.renderFunc = 3;
        xParSysInit(&sys.base, &sysAsset);
        asset.emit_flags = XPAREMIT_ON;
        props.rate = constant(60.0f);
        props.life = constant(1.0f);
        e.tasset = &asset;
        e.prop = &props;
        e.par_sys = &sys;
        // The group exists once xParSysInit has run, so the emitter is wired up after it. The
        // emitter points into this object, so a Rig must stay where it was built.
        e.group = sys.group;
        e.emit_flags = XPAREMIT_ON;
        e.last_pos = {1e38f, 1e38f, 1e38f};
    }
    ~Rig() { xParSysExit(&sys); }
};

struct Weather : ::testing::Test {
    void SetUp() override {
        xParMemInit();
        zParCmdInit();
        xParGroupRegisterInit();
        xCamera& cam = globals.camera;
        cam.mat = {};
        // The camera stands at height 2, looks along +z and has +x to its right. The rain box, the
        // kill distance and the camera-space push below are all worked out from this.
        cam.mat.right = {1, 0, 0}, cam.mat.up = {0, 1, 0}, cam.mat.at = {0, 0, 1};
        cam.mat.pos = {0, 2, 0};
    }
};

TEST_F(Weather, EnvironmentFlagsChooseTheWeather) {
    xClimate c = {};
    xEnvAsset env = {};
    const struct {
        uint32_t flags;
        uint32_t type;
        // The strength is the middle of the range: (0.2 + 1.0) / 2 = 0.6. With both bits set rain
        // wins, and with none the strength is 0 and the type is not checked.
        float strength;
    } cases[] = {{0, 0, 0}, {1, XCLIMATE_RAIN, 0.6f}, {2, XCLIMATE_SNOW, 0.6f}, {3, XCLIMATE_RAIN, 0.6f}};
    for (const auto& k : cases) {
        env.climateFlags = k.flags;
        env.climateStrengthMin = 0.2f, env.climateStrengthMax = 1.0f;
        xClimateInitAsset(&c, &env);
        EXPECT_FLOAT_EQ(c.strength, k.strength) << k.flags;
        if (k.flags) {
            EXPECT_EQ(c.type, k.type) << k.flags;
        }
    }
    EXPECT_EQ(sClimate, &c);
    // The set-up left the global pointing at the local c, so it is put back before c goes out of
    // scope.
    sClimate = &gClimate;
}

TEST_F(Weather, StrengthOneRainIsTwentyFiveDropsInTheBoxAhead) {
    Rig rain;
    xClimate c = {};
    c.type = XCLIMATE_RAIN;
    c.strength = 1.0f;
    c.rain = &rain.e;
    xClimateUpdate(&c, 1.0f / 60);
    ASSERT_EQ(rain.sys.group->m_num, 25);
    for (xPar* p = rain.sys.group->m_root; p; p = p->m_next) {
        // The box is 25 wide and 25 deep. It is centred on the camera in x and 10 ahead of it in
        // z, and the drops start 8 above the camera's height of 2.
        EXPECT_GE(p->m_pos.x, -12.5f);
        EXPECT_LT(p->m_pos.x, 12.5f);
        EXPECT_FLOAT_EQ(p->m_pos.y, 10.0f);
        EXPECT_GE(p->m_pos.z, -2.5f);
        EXPECT_LT(p->m_pos.z, 22.5f);
    }
    c.strength = 0;
    xClimateUpdate(&c, 1.0f / 60);
    // No strength adds no drops, and the update leaves the 25 existing ones in place.
    EXPECT_EQ(rain.sys.group->m_num, 25);
}

TEST_F(Weather, SnowFallsIntoTheSnowTankByStrength) {
    zParPTankInit();
    zParPTankSceneEnter();
    xClimate c = {};
    c.type = XCLIMATE_SNOW;
    const struct {
        float strength;
        uint32_t flakes;
    } cases[] = {{1.0f, 2}, {0.3f, 0}, {2.0f, 5}};
    for (const auto& k : cases) {
        // Flakes of earlier cases are still in the tank, so each case is measured by the
        // difference.
        const uint32_t before = zParPTankGet(4)->num;
        c.strength = k.strength;
        xClimateUpdate(&c, 1.0f / 60);
        EXPECT_EQ(zParPTankGet(4)->num - before, k.flakes) << k.strength;
    }
    // Beyond the tank's room flakes are dropped.
    std::vector<xVec3> pos(kSnowMax + 50, xVec3{0, 0, 0});
    zParPTankSpawnSnow(pos.data(), nullptr, uint32_t(pos.size()));
    EXPECT_EQ(zParPTankGet(4)->num, kSnowMax);
    zParPTankExit();
}

// A command record of a game type with float fields from +8.
struct Record {
    std::vector<uint8_t> bytes;
    xParCmd cmd;
    // The size comes from the registered command, so zParCmdInit must have run. cmd points into
    // bytes, which lets a test patch a field between runs, but a copied Record would still point
    // at the first one's bytes.
    Record(uint32_t type, std::vector<float> f) : bytes(xParCmdGetSize(type), 0) {
        std::memcpy(bytes.data(), &type, 4);
        if (!f.empty()) std::memcpy(bytes.data() + 8, f.data(), f.size() * 4);
        cmd = {1, reinterpret_cast<xParCmdAsset*>(bytes.data())};
    }
    void run(xParGroup* g, float dt) { xParCmdGetUpdateFunc(cmd.tasset->type)(&cmd, g, dt); }
};

TEST_F(Weather, GameCommandsAreRegisteredAndWork) {
    for (uint32_t t : {4u, 14u, 16u, 17u, 22u, 26u, 27u, 28u}) EXPECT_NE(xParCmdGetUpdateFunc(t), nullptr) << t;
    EXPECT_EQ(xParCmdGetSize(4), 44u);
    EXPECT_EQ(xParCmdGetSize(28), 16u);
    xParGroup g;
    xParGroupInit(&g);
    xPar* near = xParGroupAddPar(&g);
    near->m_life = 1;
    near->m_pos = {0, 2, 1};
    xPar* far = xParGroupAddPar(&g);
    far->m_life = 1;
    far->m_pos = {0, 2, 50};
    // KillDistance, mode 1: farther than 10 units (squared 100) from the camera.
    Record kill(17, {100.0f, 0});
    uint32_t one = 1;
    // This field is an integer, while the constructor writes floats, so its bits are copied in
    // afterwards.
    std::memcpy(kill.bytes.data() + 12, &one, 4);
    kill.run(&g, 0.1f);
    // The far particle is 50 away, 2500 squared against a limit of 100, and the near one is 1
    // away. The kill sets the life to -1 and leaves the particle itself readable.
    EXPECT_FLOAT_EQ(far->m_life, -1.0f);
    EXPECT_FLOAT_EQ(near->m_life, 1.0f);
    // ApplyCamMat: forward at 10 a second.
    Record(22, {0, 0, 10}).run(&g, 0.5f);
    EXPECT_FLOAT_EQ(near->m_vel.z, 5.0f);
    // Custom 11 slows by 0.98 a call; 2 stops.
    Record c11(16, {});
    uint32_t kind = 11;
    std::memcpy(c11.bytes.data() + 8, &kind, 4);
    c11.run(&g, 0.5f);
    // 5 x 0.98 = 4.9: the factor applies once per call, whatever the 0.5 s step.
    EXPECT_FLOAT_EQ(near->m_vel.z, 4.9f);
    kind = 2;
    std::memcpy(c11.bytes.data() + 8, &kind, 4);
    c11.run(&g, 0.5f);
    EXPECT_FLOAT_EQ(near->m_vel.z, 0.0f);
    // Jet from its own point pushes away horizontally and up.
    Record jet(4, {0, 2, 0, 1, 1, 1, 2, 0, 100});
    jet.bytes[5] = 1;
    near->m_pos = {1, 2, 1};
    jet.run(&g, 0.5f);
    EXPECT_GT(near->m_vel.x, 0.0f);
    EXPECT_GT(near->m_vel.y, 0.0f);
    // The z speed was just stopped, so a positive value here comes from the jet alone.
    EXPECT_GT(near->m_vel.z, 0.0f);
    // Gives the particles back before the local group goes out of scope.
    xParGroupKillAllParticles(&g);
}

TEST_F(Weather, ClipObjectsAreFoundInTurnUpToTheFirstMissing) {
    zSceneObjHashtableInit(64);
    xBase clips[4] = {};
    const char* names[] = {"PARTICLE_CLIP_1", "PARTICLE_CLIP_2", "PARTICLE_CLIP_4", "PARTICLE_CLIP_5"};
    for (int i = 0; i < 4; ++i) {
        clips[i].id = xStrHash(names[i]);
        zSceneObjHashtableAdd(clips[i].id, &clips[i]);
    }
    zParCmdFindClipVolumes();
    // Number 3 is missing, so 4 and 5 are not reached although they are in the table.
    EXPECT_EQ(zParCmdClipVolumeCount(), 2u);
    zSceneObjHashtableExit();
    zParCmdFindClipVolumes();
    // A search without the table resets the count, so no clip from the old scene stays in use.
    EXPECT_EQ(zParCmdClipVolumeCount(), 0u);
}

TEST_F(Weather, NoSceneFindsNoEmitter) {
    EXPECT_EQ(zParEmitterFind("PAREMIT_RAIN"), nullptr);
    EXPECT_EQ(zParEmitterFind(0x1234u), nullptr);
}

}  // namespace
