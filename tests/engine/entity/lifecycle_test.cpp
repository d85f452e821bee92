/*
 * Checks what happens to an entity outside its per-frame motion: init from an asset, set-up by
 * collision type, links and ids, flags, reset, and saving and loading. The tests build an asset or
 * adjust one from the fixture, call one step and look at the fields it leaves. Where ids have to
 * be resolved, the scene calls a lookup that searches the objects registered by the running test.
 * Later steps read what init took from the asset, so init comes first throughout.
 */
#include <gtest/gtest.h>

#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/worldobj/zSurface.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

// The scene's id lookup for these tests.
std::vector<xBase*>* sObjects = nullptr;
// The scene takes a plain function, so the list is reached through a global pointer. An unknown id
// gives null, and for ids used twice the first object registered wins.
xBase* findById(uint32_t id)
{
    for (xBase* b : *sObjects)
        if (b->id == id) return b;
    return nullptr;
}

// The scene and its lookup are installed in globals for the length of one test. The current scene
// is cleared afterwards because it lives inside the fixture and would be left dangling.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        sObjects = &objects;
        w.scene.resolveId = findById;
        g_xSceneCur = &w.scene;
    }
    void TearDown() override { g_xSceneCur = nullptr; }
    TestEnt& ent(uint32_t id, uint8_t baseType, uint8_t collType = XENT_COLLTYPE_NONE)
    {
        TestEnt& t = w.make(id, baseType, collType, {0, 0, 0}, 0.5f);
        // The address stays good while more entities are made, since the world holds each one
        // through its own pointer.
        objects.push_back(&t.ent.base);
        return t;
    }
    std::vector<xBase*> objects;
    EntityWorld w;
};

TEST_F(Lifecycle, InitTakesTheAssetAndGrowsTheAllEntitiesBox)
{
    // Starts the box over, so that the next entity replaces it instead of growing it.
    xEntSceneInit();
    xEntAsset a = {};
    a.base = {5, 11, 0, 0x1};
    a.flags = 0x03;
    a.subtype = 4;
    a.pflags = 0x1C;
    a.moreFlags = 0x10;
    a.pos = {1, 2, 3};
    xEnt e = {};
    xEntInit(&e, &a);
    EXPECT_EQ(e.asset, &a);
    EXPECT_EQ(e.flags, 0x03);
    EXPECT_EQ(e.subtype, 4);
    EXPECT_EQ(e.pflags, 0x1C);
    EXPECT_TRUE(e.base.flags & XBASE_ENTITY);
    EXPECT_EQ(e.update, xEntUpdate);
    EXPECT_EQ(e.bupdate, xEntDefaultBoundUpdate);
    EXPECT_EQ(e.transl, xEntDefaultTranslate);
    EXPECT_EQ(e.move, nullptr);
    EXPECT_EQ(e.gridb.data, &e);
    EXPECT_EQ(e.gridb.gx, 0xFFFF);
    // The first entity after the scene start replaces the box.
    xBox* box = xEntGetAllEntsBox();
    EXPECT_EQ(box->lower.x, 1.0f);
    EXPECT_EQ(box->upper.z, 3.0f);
    // Each side grows on its own: lower x goes to -4, lower y to 0 and upper z to 9, while upper y
    // stays at 2 from the first entity.
    a.pos = {-4, 0, 9};
    xEnt f = {};
    xEntInit(&f, &a);
    EXPECT_EQ(box->lower.x, -4.0f);
    EXPECT_EQ(box->lower.y, 0.0f);
    EXPECT_EQ(box->upper.z, 9.0f);
    EXPECT_EQ(box->upper.y, 2.0f);
}

TEST_F(Lifecycle, CollisionTypeMasks)
{
    struct Case {
        uint8_t collType;
        uint8_t chkby, penby;
        uint8_t pflagsAfter;  // from 0x1C | the move and physics bits as given
        bool frame, collis;
    };
    const Case cases[] = {
        {XENT_COLLTYPE_TRIG, 0x18, 0x00, 0x1C, false, false},
        {XENT_COLLTYPE_STAT, 0x18, 0x18, 0x1C, false, false},
        {XENT_COLLTYPE_DYN, 0x18, 0x18, 0x1D, true, false},
        {XENT_COLLTYPE_NPC, 0x10, 0x10, 0x1F, false, false},
        {XENT_COLLTYPE_PLYR, 0x00, 0x00, 0x1F, true, true},
    };
    for (const Case& c : cases) {
        xEntAsset a = {};
        a.pflags = 0x1C | XENT_PHYS_PHYSICS;
        xEnt e = {};
        xEntInit(&e, &a);
        e.collType = c.collType;
        // Init leaves the move hook null, so an empty one is given here to make the entity a
        // movable one.
        e.move = [](xEnt*, xScene*, float, xEntFrame*) {};
        xEntInitForType(&e);
        EXPECT_EQ(e.chkby, c.chkby) << int(c.collType);
        EXPECT_EQ(e.penby, c.penby) << int(c.collType);
        // Triggers and statics end with neither of the two low bits, dynamics with 0x01 only, and
        // characters and the player with both. The upper bits 0x1C come through unchanged for all
        // of them.
        EXPECT_EQ(e.pflags, c.collType == XENT_COLLTYPE_DYN ? 0x1D : (c.collType <= 2 ? 0x1C : 0x1F))
            << int(c.collType);
        EXPECT_EQ(e.frame != nullptr, c.frame) << int(c.collType);
        EXPECT_EQ(e.collis != nullptr, c.collis) << int(c.collType);
        // Of the types listed only the player gets a collision record from this step. Its two
        // masks differ in the lowest bit, which is checked for but does not push.
        if (e.collis) {
            EXPECT_EQ(e.collis->checkMask, 0x2F);
            EXPECT_EQ(e.collis->penMask, 0x2E);
        }
    }
    // Stackable entities always get a frame.
    xEntAsset a = {};
    a.flags = XENT_STACKABLE;
    xEnt e = {};
    xEntInit(&e, &a);
    // A static has no frame in the table above, so a frame here can only be due to the stackable
    // flag.
    e.collType = XENT_COLLTYPE_STAT;
    xEntInitForType(&e);
    EXPECT_NE(e.frame, nullptr);
}

// Builds a link with everything else zero. The first parameter matters only to links that read it,
// such as the driver links, where it is the drive mode.
xLinkAsset link(uint16_t src, uint16_t dst, uint32_t target, float p0 = 0)
{
    xLinkAsset l = {};
    l.sourceEvent = src;
    l.targetEvent = dst;
    l.targetId = target;
    l.params[0] = p0;
    return l;
}

TEST_F(Lifecycle, DrivenbyLinksNameTheDriver)
{
    TestEnt& a = ent(10, 6, XENT_COLLTYPE_DYN);
    TestEnt& b = ent(11, 6, XENT_COLLTYPE_DYN);
    TestEnt& rider = ent(12, 11);
    // Both links name a driver, and they are taken in order, so the last one decides: driver 11,
    // with mode 0 from its parameter.
    xLinkAsset links[] = {link(0, 216, 10, 1.0f), link(0, 216, 11, 0.0f)};
    rider.ent.base.links = links;
    rider.ent.base.linkCount = 2;
    xEntSetup(&rider.ent);
    EXPECT_EQ(rider.ent.driver, &b.ent);
    EXPECT_EQ(rider.ent.driveMode, 0);
    EXPECT_EQ(a.ent.drivingCount, 1);
    EXPECT_EQ(b.ent.drivingCount, 1);
}

// Ids are resolved only into objects of the kind they must name: a surface
// for the surface id, an entity for a driver.
TEST_F(Lifecycle, IdsOfTheWrongKindAreNotTaken)
{
    // The counter is a bare base object with no entity or surface fields behind it. Treating it as
    // either would read and write past its end.
    xBase counter = {};
    counter.id = 20;
    counter.baseType = 22;  // a counter
    objects.push_back(&counter);
    xSurface surf = {};
    surf.base.id = 21;
    surf.base.baseType = 26;
    objects.push_back(&surf.base);
    TestEnt& notSurface = ent(30, 11);
    // The same wrong id is offered twice, as the surface and as the driver, and both must come out
    // null.
    notSurface.asset.surfaceID = 20;
    xLinkAsset byCounter[] = {link(0, 216, 20, 1.0f)};
    notSurface.ent.base.links = byCounter;
    notSurface.ent.base.linkCount = 1;
    xEntSetup(&notSurface.ent);
    EXPECT_EQ(notSurface.model.surf, nullptr);
    EXPECT_EQ(notSurface.ent.driver, nullptr);
    EXPECT_EQ(counter.baseType, 22);  // left as it was

    TestEnt& withSurface = ent(31, 11);
    withSurface.asset.surfaceID = 21;
    xEntSetup(&withSurface.ent);
    EXPECT_EQ(withSurface.model.surf, &surf);
    // Taking the surface also writes back into it: it gets its type and a pointer to the entity
    // that uses it.
    EXPECT_EQ(surf.type, 1u);
    EXPECT_EQ(surf.ent, &withSurface.ent);
}

TEST_F(Lifecycle, HittableByTypeOrByLinks)
{
    struct Case {
        uint8_t baseType;
        uint8_t subtype;
        uint16_t linkEvent;  // 0: no link
        bool hittable;
    };
    // Type 6 counts only with the right subtype, 12 but not 3. Type 11 never counts by itself and
    // depends on the event its link listens for: 362, 58 and 455 make it hittable, while 363 and
    // 354 do not.
    const Case cases[] = {
        {43, 0, 0, true}, {27, 0, 0, true}, {24, 0, 0, true}, {47, 0, 0, true}, {6, 12, 0, true},
        {6, 3, 0, false}, {11, 0, 362, true}, {11, 0, 58, true}, {11, 0, 455, true}, {11, 0, 363, false},
        {11, 0, 354, false},
    };
    for (const Case& c : cases) {
        TestEnt& t = ent(40, c.baseType);
        t.ent.subtype = c.subtype;
        // Cleared so that a flag found afterwards was put there by the call under test.
        t.ent.moreFlags = 0;
        xLinkAsset l = link(c.linkEvent, 1, 0);
        if (c.linkEvent) {
            t.ent.base.links = &l;
            t.ent.base.linkCount = 1;
        }
        xEntAddHittableFlag(&t.ent);
        EXPECT_EQ((t.ent.moreFlags & XENT_MORE_HITTABLE) != 0, c.hittable) << int(c.baseType) << " " << c.linkEvent;
        // The link is a local of this round while the entity lives on in the world, so the pointer
        // has to go before the link does.
        t.ent.base.links = nullptr;
        t.ent.base.linkCount = 0;
    }
}

TEST_F(Lifecycle, ReceiveShadowFlag)
{
    TestEnt& plat = ent(50, 6);
    // The flag is set by hand first, because for this type the call only decides whether it may
    // stay. A pipe flag of 0x100 on the model takes it away.
    plat.ent.base.flags |= XBASE_RECSHADOW;
    xEntAddShadowRecFlag(&plat.ent);
    EXPECT_TRUE(plat.ent.base.flags & XBASE_RECSHADOW);
    plat.model.pipeFlags = 0x100;
    xEntAddShadowRecFlag(&plat.ent);
    EXPECT_FALSE(plat.ent.base.flags & XBASE_RECSHADOW);

    TestEnt& pickup = ent(51, 4);
    pickup.ent.base.flags |= XBASE_RECSHADOW;
    xEntAddShadowRecFlag(&pickup.ent);
    EXPECT_FALSE(pickup.ent.base.flags & XBASE_RECSHADOW);
    // The path models always receive shadows, in the asset too.
    pickup.asset.modelInfoID = xStrHash("dy03_path_k");
    xEntAddShadowRecFlag(&pickup.ent);
    EXPECT_TRUE(pickup.ent.base.flags & XBASE_RECSHADOW);
    EXPECT_TRUE(pickup.asset.base.flags & XBASE_RECSHADOW);
    // The entity still has the flag from the call before, so the check shows that the call removes
    // it. The asset's flags are cleared first because that call set them too.
    pickup.asset.modelInfoID = xStrHash("dy03_path_n");  // there is no n
    pickup.asset.base.flags = 0;
    xEntAddShadowRecFlag(&pickup.ent);
    EXPECT_FALSE(pickup.ent.base.flags & XBASE_RECSHADOW);
}

TEST_F(Lifecycle, ResetKeepsPhysicsFlagsButForStackables)
{
    TestEnt& t = ent(60, 11);
    t.asset.ang = {0, 0, 0};
    // With no rotation the right row is the unit x axis times the x scale, which gives the 2
    // checked below.
    t.asset.scale = {2, 1, 1};
    t.asset.pos = {4, 5, 6};
    // These values differ from what a reset would give by itself, so they show which fields are
    // kept and which are cleared.
    t.ent.pflags = 0x13;
    t.ent.miscFlags = 9;
    t.frame.vel = {1, 2, 3};
    xEntReset(&t.ent);
    EXPECT_EQ(t.ent.pflags, 0x13);
    EXPECT_EQ(t.ent.miscFlags, 0);
    EXPECT_LT(t.ent.updateCounter, 128);
    EXPECT_EQ(t.mat[0].pos.x, 4.0f);
    EXPECT_FLOAT_EQ(t.mat[0].right.x, 2.0f);  // scaled rows
    EXPECT_EQ(t.frame.vel.y, 0.0f);
    EXPECT_EQ(t.frame.oldmat.pos.z, 6.0f);
    EXPECT_EQ(t.model.alpha, 1.0f);  // the material's alpha 255
    // For a stackable entity the physics flags are replaced, not added to: 0x13 gives way to
    // gravity alone.
    t.asset.flags |= XENT_STACKABLE;
    xEntReset(&t.ent);
    EXPECT_EQ(t.ent.pflags, XENT_PHYS_GRAVITY);
}

TEST_F(Lifecycle, SaveAndLoadVisibility)
{
    // Shuts down until nothing is left to close, so a start made by an earlier test cannot affect
    // the buffers of this one.
    while (xSerialShutdown() > 0) {
    }
    xSerialStartup(8, nullptr);
    for (bool visible : {true, false}) {
        TestEnt& t = ent(70, 11);
        if (!visible) xEntHide(&t.ent);
        xSerial out;
        out.setClient(0x454E5431);  // ENT1
        xEntSave(&t.ent, &out);
        EXPECT_EQ(out.bitsUsed, 2);
        // Loading over the other state brings the saved one back.
        if (visible)
            xEntHide(&t.ent);
        else
            xEntShow(&t.ent);
        // Disabled as well as switched in visibility, so that both states found after loading must
        // come from the saved bits.
        xBaseDisable(&t.ent.base);
        xSerial in;
        // Loading has to use the client id that saving used, since that is how the new reader
        // finds the record.
        in.setClient(0x454E5431);
        xEntLoad(&t.ent, &in);
        EXPECT_EQ(xEntIsVisible(&t.ent) != 0, visible);
        EXPECT_TRUE(xBaseIsEnabled(&t.ent.base));
    }
    while (xSerialShutdown() > 0) {
    }
}

}  // namespace
