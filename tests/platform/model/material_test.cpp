#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using modeltest::Loaded;

// A box whose geometry has `count` materials of the given colour.
RpClump* boxWith(int count, RwRGBA color)
{
    rwshapes::ShapeOptions o;
    o.color = color;
    RpClump* c = rwshapes::makeBox(o);
    RpGeometry* g = RpAtomicGetGeometry(c->atomics[0]);
    for (int i = 1; i < count; ++i)
    {
        RpMaterial* m = RpMaterialCreate();
        RpMaterialSetColor(m, &color);
        rpGeometryAddMaterial(g, m);
        RpMaterialDestroy(m);
    }
    return c;
}

RwRGBA colorOf(RpAtomic* a, int i)
{
    return RpGeometryGetMaterial(RpAtomicGetGeometry(a), i)->color;
}

bool same(RwRGBA a, RwRGBA b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

TEST(ModelMaterial, MultiplyClampsAndResetRestores)
{
    Loaded m(boxWith(1, {200, 100, 100, 255}));
    RpGeometrySetFlags(RpAtomicGetGeometry(m.atomic),
                       RpGeometryGetFlags(RpAtomicGetGeometry(m.atomic)) & ~RwUInt32(rpGEOMETRYMODULATEMATERIALCOLOR));
    iModelMaterialMul(m.atomic, 2, 1, 0.5f);
    EXPECT_TRUE(same(colorOf(m.atomic, 0), {255, 100, 50, 255}));
    EXPECT_TRUE(RpGeometryGetFlags(RpAtomicGetGeometry(m.atomic)) & rpGEOMETRYMODULATEMATERIALCOLOR);
    iModelResetMaterial(m.atomic);
    EXPECT_TRUE(same(colorOf(m.atomic, 0), {200, 100, 100, 255}));
    EXPECT_TRUE(RpGeometryGetFlags(RpAtomicGetGeometry(m.atomic)) & rpGEOMETRYMODULATEMATERIALCOLOR);
}

// Which saved values come back: colour and alpha, colour keeping the
// current alpha, or alpha alone.
TEST(ModelMaterial, ResetPutsBackWhatWasSaved)
{
    Loaded m(boxWith(2, {10, 20, 30, 200}));
    struct Case
    {
        bool mul, alpha;
        RwRGBA after;
    } cases[] = {
        {true, true, {10, 20, 30, 200}},
        {true, false, {10, 20, 30, 77}},
        {false, true, {99, 99, 99, 200}},
    };
    for (const Case& k : cases)
    {
        for (int i = 0; i < 2; ++i)
            RpGeometryGetMaterial(RpAtomicGetGeometry(m.atomic), i)->color = {10, 20, 30, 200};
        if (k.mul)
            iModelMaterialMul(m.atomic, 2, 2, 2);
        if (k.alpha)
            iModelSetMaterialAlpha(m.atomic, 50);
        // What the game changes by hand meanwhile is kept unless saved.
        for (int i = 0; i < 2; ++i)
        {
            RpMaterial* mat = RpGeometryGetMaterial(RpAtomicGetGeometry(m.atomic), i);
            if (!k.alpha)
                mat->color.alpha = 77;
            if (!k.mul)
                mat->color.red = mat->color.green = mat->color.blue = 99;
        }
        iModelResetMaterial(m.atomic);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(same(colorOf(m.atomic, i), k.after)) << k.mul << k.alpha << i;
    }
}

TEST(ModelMaterial, ResettingAnotherAtomicRestoresNothing)
{
    Loaded a(boxWith(1, {100, 100, 100, 255}));
    Loaded b(boxWith(1, {100, 100, 100, 255}));
    iModelMaterialMul(a.atomic, 0.5f, 0.5f, 0.5f);
    iModelResetMaterial(b.atomic);
    EXPECT_TRUE(same(colorOf(a.atomic, 0), {50, 50, 50, 255}));
    EXPECT_TRUE(same(colorOf(b.atomic, 0), {100, 100, 100, 255}));
    // And the saved values of a are forgotten once b was changed.
    iModelResetMaterial(a.atomic);
    EXPECT_TRUE(same(colorOf(a.atomic, 0), {50, 50, 50, 255}));
}

// Two changes before a reset: the reset gives back the originals.
TEST(ModelMaterial, RepeatedChangesKeepTheOriginals)
{
    Loaded m(boxWith(1, {100, 100, 100, 200}));
    iModelMaterialMul(m.atomic, 2, 2, 2);
    iModelMaterialMul(m.atomic, 2, 2, 2);
    iModelSetMaterialAlpha(m.atomic, 10);
    iModelSetMaterialAlpha(m.atomic, 20);
    EXPECT_TRUE(same(colorOf(m.atomic, 0), {255, 255, 255, 20}));
    iModelResetMaterial(m.atomic);
    EXPECT_TRUE(same(colorOf(m.atomic, 0), {100, 100, 100, 200}));
}

// Materials past the save area are not changed, so a reset leaves no
// material altered.
TEST(ModelMaterial, MaterialsPastTheSaveAreaStayAsTheyAre)
{
    Loaded m(boxWith(20, {100, 100, 100, 255}));
    iModelMaterialMul(m.atomic, 2, 2, 2);
    iModelSetMaterialAlpha(m.atomic, 9);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(same(colorOf(m.atomic, i), i < kModelMaterialSaveSize ? RwRGBA{200, 200, 200, 9}
                                                                            : RwRGBA{100, 100, 100, 255}))
            << i;
    iModelResetMaterial(m.atomic);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(same(colorOf(m.atomic, i), {100, 100, 100, 255})) << i;
}

// A texture swapped in for a while; the original comes back alive even when
// nothing else held it.
TEST(ModelMaterial, TextureSwapKeepsTheOriginalAlive)
{
    Loaded m(boxWith(2, {255, 255, 255, 255}));
    RwTexture* original = rwshapes::makeTexture("a", 4, 8, 8, rwshapes::Pattern::Solid, {1, 2, 3, 255});
    RwTexture* other = rwshapes::makeTexture("b", 4, 8, 8, rwshapes::Pattern::Solid, {4, 5, 6, 255});
    RpGeometry* g = RpAtomicGetGeometry(m.atomic);
    for (int i = 0; i < 2; ++i)
        RpMaterialSetTexture(RpGeometryGetMaterial(g, i), original);
    RwTextureDestroy(original); // the materials hold it now
    iModelSetMaterialTexture(m.atomic, other);
    EXPECT_EQ(RpGeometryGetMaterial(g, 1)->texture, other);
    iModelResetMaterial(m.atomic);
    EXPECT_EQ(RpGeometryGetMaterial(g, 0)->texture, original);
    EXPECT_EQ(original->refCount, 2);
    EXPECT_EQ(other->refCount, 1);
    RwTextureDestroy(other);
}

} // namespace
