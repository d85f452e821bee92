#include <gtest/gtest.h>

#include "platform/model/iModel.h"
#include "sdk/gx/gx_host.h"
#include "sdk/rw/rw.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

// A camera at the origin looking along +z, with a view window of 0.5.
struct ViewCamera {
    RwCamera* cam = RwCameraCreate();
    RwFrame* frame = RwFrameCreate();
    RwRaster* raster = RwRasterCreate(32, 32, 32, rwRASTERTYPECAMERA);
    ViewCamera()
    {
        gxHostReset();
        rwRenderStateReset();
        RwCameraSetFrame(cam, frame);
        RwCameraSetRaster(cam, raster);
        RwV2d vw = {0.5f, 0.5f};
        RwCameraSetViewWindow(cam, &vw);
        RwCameraSetNearClipPlane(cam, 0.1f);
        RwCameraSetFarClipPlane(cam, 100.0f);
        RwCameraBeginUpdate(cam);
    }
    ~ViewCamera()
    {
        RwCameraEndUpdate(cam);
        RwCameraDestroy(cam);
        RwFrameDestroy(frame);
        RwRasterDestroy(raster);
    }
};

// The player and NPCs are culled with their shadow point 10 units below:
// a model out of view whose shadow point is in view still casts its shadow.
TEST(EntityRender, CullingAndShadows)
{
    struct Case {
        const char* name;
        uint8_t baseType;
        uint8_t flags;
        xVec3 pos;
        uint8_t culled;
        bool shadow;
    };
    const Case cases[] = {
        {"player in view", 3, 0, {0, 0, 10}, 0, true},
        {"player above the view, shadow in it", 3, 0, {0, 12, 10}, 0, true},
        {"player and shadow out of view", 3, 0, {0, 30, 10}, 1, false},
        {"NPC drawn plainly", 43, XENT_NPC_PLAIN_RENDER, {0, 12, 10}, 1, false},
        {"NPC above the view, shadow in it", 43, 0, {0, 12, 10}, 0, true},
        {"simple object above the view", 11, 0, {0, 12, 10}, 1, false},
        {"simple object in view", 11, 0, {0, 0, 10}, 0, false},
    };
    ViewCamera cam;
    for (const Case& c : cases) {
        EntityWorld w;
        TestEnt& t = w.make(1, c.baseType, XENT_COLLTYPE_NONE, c.pos, 0.5f);
        t.ent.flags = uint8_t(XENT_VISIBLE | c.flags);
        t.ent.isCulled = 7;
        xEntRender(&t.ent);
        EXPECT_EQ(t.ent.isCulled, c.culled) << c.name;
        EXPECT_EQ(t.ent.entShadow != nullptr, c.shadow) << c.name;
        if (t.ent.entShadow) {
            // The record is made once, at the model's position raised by 1.
            EXPECT_FLOAT_EQ(t.ent.entShadow->pos.y, c.pos.y + 1.0f) << c.name;
            EXPECT_FLOAT_EQ(t.ent.entShadow->vec.y, 1.0f) << c.name;
        }
    }
    // Hidden entities and hidden models are not looked at.
    EntityWorld w;
    TestEnt& t = w.make(1, 3, XENT_COLLTYPE_NONE, {0, 0, 10}, 0.5f);
    t.ent.isCulled = 7;
    xEntHide(&t.ent);
    xEntRender(&t.ent);
    EXPECT_EQ(t.ent.isCulled, 7);
    xEntShow(&t.ent);
    t.model.flags |= 0x400;
    xEntRender(&t.ent);
    EXPECT_EQ(t.ent.isCulled, 7);
    EXPECT_EQ(t.ent.entShadow, nullptr);
}

}  // namespace

namespace {

// Every atomic of a model gets an instance; those after the first copy the
// first one's matrices.
TEST(EntityModel, LoadModelBuildsTheChain)
{
    rwshapes::ShapeOptions o;
    RpClump* c = rwshapes::makeBox(o);
    RpClump* other = rwshapes::makeBox(o);
    RpAtomic* second = other->atomics[0];
    RpClumpRemoveAtomic(other, second);
    RpClumpAddAtomic(c, second);
    xModelInstStaticAlloc = 1;
    xEnt e = {};
    xModelInstance* m = xEntLoadModel(&e, c->atomics[0]);
    xModelInstStaticAlloc = 0;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(e.model, m);
    EXPECT_EQ(m->data, c->atomics[0]);
    EXPECT_EQ(m->object, &e.base);
    ASSERT_NE(m->next, nullptr);
    EXPECT_EQ(m->next->data, second);
    EXPECT_EQ(m->next->parent, m);
    EXPECT_TRUE(m->next->flags & 0x08);
    EXPECT_EQ(m->next->next, nullptr);
    // Without an entity only the chain comes back.
    xModelInstStaticAlloc = 1;
    xModelInstance* bare = xEntLoadModel(nullptr, second);
    xModelInstStaticAlloc = 0;
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->next, nullptr);
    RpClumpDestroy(c);
    RpClumpDestroy(other);
}

}  // namespace
