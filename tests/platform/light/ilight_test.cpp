/*
 * Checks lights and environments against the render objects behind them. A light is created with
 * defaults, its fields are edited in place, and iLightModify carries the flagged ones over to the
 * hardware light and its frame. An environment sorts loaded data into slots, and the main slot
 * also sets the world that lights use. Both own render objects, so each test pairs creation with
 * release.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/collision/xJSP.h"
#include "platform/env/iEnv.h"
#include "platform/light/iLight.h"
#include "sdk/rw/rw.h"

namespace {

TEST(ILight, CreateTakesTheThreeTypesOnly) {
    for (uint32_t type : {1u, 2u, 3u}) {
        iLight l;
        ASSERT_EQ(iLightCreate(&l, type), &l) << type;
        EXPECT_EQ(l.type, type);
        // Defaults are full colour, a direction along +z and a closed cone.
        EXPECT_EQ(l.color[0], 1.0f);
        EXPECT_EQ(l.dir.z, 1.0f);
        EXPECT_EQ(l.coneangle, 0.0f);
        EXPECT_NE(RpLightGetFrame(l.hw), nullptr);
        iLightDestroy(&l);
        // Type 0 marks a destroyed light, which is also why creation refuses it.
        EXPECT_EQ(l.type, 0u);
    }
    iLight l;
    EXPECT_EQ(iLightCreate(&l, 4), nullptr);
    EXPECT_EQ(iLightCreate(&l, 0), nullptr);
}

TEST(ILight, ModifyAppliesTheFlaggedFields) {
    iLight l;
    ASSERT_NE(iLightCreate(&l, iLight_TYPE_SPOT), nullptr);
    l.sph = {{1, 2, 3}, 6};
    l.dir = {0, -1, 0};
    l.color[0] = 0.5f;
    l.coneangle = 0.3f;
    // Flag 0x2 carries over the radius but leaves the colour at its default.
    iLightModify(&l, 0x2);
    EXPECT_FLOAT_EQ(RpLightGetRadius(l.hw), 6.0f);
    EXPECT_FLOAT_EQ(RpLightGetColor(l.hw)->red, 1.0f);  // colour not asked for yet
    iLightModify(&l, 0x1 | 0x8 | 0x10);
    const RwMatrix* m = RwFrameGetLTM(RpLightGetFrame(l.hw));
    EXPECT_FLOAT_EQ(m->pos.z, 3.0f);
    EXPECT_FLOAT_EQ(m->at.y, -1.0f);
    EXPECT_FLOAT_EQ(m->right.x, 0.0f);
    EXPECT_FLOAT_EQ(RpLightGetColor(l.hw)->red, 0.5f);
    EXPECT_FLOAT_EQ(RpLightGetConeAngle(l.hw), 0.3f);
    xVec3 p = {4, 5, 6};
    // The new position reaches the frame at once, without a call to iLightModify.
    iLightSetPos(&l, &p);
    EXPECT_FLOAT_EQ(RwFrameGetLTM(RpLightGetFrame(l.hw))->pos.x, 4.0f);
    struct Case {
        int32_t env;
        // Bit 0 of the environment value lights the world and bit 1 lights the atomics.
        RwUInt32 flags;
    } cases[] = {{0, 0}, {1, rpLIGHTLIGHTWORLD}, {2, rpLIGHTLIGHTATOMICS}, {3, rpLIGHTLIGHTWORLD | rpLIGHTLIGHTATOMICS}};
    for (const auto& c : cases) {
        iLightEnv(&l, c.env);
        EXPECT_EQ(l.hw->object.flags, c.flags) << c.env;
    }
    iLightDestroy(&l);
    // A point light takes no cone.
    ASSERT_NE(iLightCreate(&l, iLight_TYPE_POINT), nullptr);
    l.coneangle = 1.0f;
    iLightModify(&l, 0x10);
    EXPECT_FLOAT_EQ(RpLightGetConeAngle(l.hw), 0.0f);
    iLightDestroy(&l);
}

TEST(IEnv, WorldsGoToTheirSlots) {
    iEnv env = {};
    RpWorld* worlds[4];
    for (int slot = 0; slot < 4; ++slot) {
        worlds[slot] = RpWorldCreate(nullptr);
        iEnvLoad(&env, worlds[slot], 64, slot);
    }
    EXPECT_EQ(env.world, worlds[0]);
    EXPECT_EQ(env.collision, worlds[1]);
    EXPECT_EQ(env.fx, worlds[2]);
    EXPECT_EQ(env.camera, worlds[3]);
    EXPECT_EQ(env.jsp, nullptr);
    EXPECT_EQ(gLightWorld, worlds[0]);
    // The test destroys this world itself, so the pointer is kept from before iEnvFree.
    RpWorld* cameraWorld = env.camera;
    iEnvFree(&env);
    EXPECT_EQ(env.world, nullptr);
    EXPECT_EQ(env.fx, nullptr);
    EXPECT_EQ(env.collision, nullptr);
    RpWorldDestroy(cameraWorld);
}

TEST(IEnv, TreeLevelOnlyForTheMainSlot) {
    xJSPHeader jsp = {};
    // Four bytes include the terminating zero; the tag identifies the data as a tree level rather
    // than a world.
    std::memcpy(jsp.tag, "JSP", 4);
    iEnv env = {};
    iEnvLoad(&env, &jsp, sizeof(jsp), 1);
    EXPECT_EQ(env.world, nullptr);
    EXPECT_EQ(env.collision, nullptr);
    EXPECT_EQ(env.jsp, nullptr);
    iEnvLoad(&env, &jsp, sizeof(jsp), 0);
    // A tree level brings no world, so the loader creates one, with a box reaching 1000 units each
    // way.
    ASSERT_NE(env.world, nullptr);
    EXPECT_EQ(env.jsp, &jsp);
    const RwBBox* box = RpWorldGetBBox(env.world);
    EXPECT_FLOAT_EQ(box->sup.x, 1000.0f);
    EXPECT_FLOAT_EQ(box->inf.y, -1000.0f);
    EXPECT_TRUE(env.world->cameras.empty());  // the instancing camera is gone
    iEnvFree(&env);
}

}  // namespace
