#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "sdk/gx/gx.h"
#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_texconv.h"
#include "tools/common/rw_shapes.h"

namespace {

using namespace rwshapes;

int chan(u32 p, int i) { return static_cast<int>((p >> (8 * i)) & 255); }

// A 64x64 camera at z = -5 looking along +z at the origin.
struct Scene {
    RwCamera* cam;
    RwFrame* frame;
    RwRaster* raster;
    Scene() {
        gxHostReset();
        rwRenderStateReset();
        cam = RwCameraCreate();
        frame = RwFrameCreate();
        RwV3d p = {0, 0, -5};
        RwFrameTranslate(frame, &p, rwCOMBINEREPLACE);
        RwCameraSetFrame(cam, frame);
        raster = RwRasterCreate(64, 64, 32, rwRASTERTYPECAMERA);
        RwCameraSetRaster(cam, raster);
        RwV2d vw = {0.5f, 0.5f};
        RwCameraSetViewWindow(cam, &vw);
        RwCameraSetNearClipPlane(cam, 0.1f);
        RwCameraSetFarClipPlane(cam, 100.0f);
    }
    ~Scene() {
        RwCameraDestroy(cam);
        RwFrameDestroy(frame);
        RwRasterDestroy(raster);
    }
};

TEST(RwRender, CameraClearAndIm2DQuad) {
    Scene s;
    const u32 outside = gxHostEfbPixel(70, 5);
    RwCameraBeginUpdate(s.cam);
    RwRGBA bg = {0, 0, 80, 255};
    RwCameraClear(s.cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RwIm2DVertex v[4] = {};
    const RwReal xs[4] = {10, 10, 30, 30}, ys[4] = {10, 20, 10, 20};
    for (int i = 0; i < 4; ++i) {
        RwIm2DVertexSetScreenX(&v[i], xs[i]);
        RwIm2DVertexSetScreenY(&v[i], ys[i]);
        RwIm2DVertexSetScreenZ(&v[i], RwIm2DGetNearScreenZ());
        RwIm2DVertexSetIntRGBA(&v[i], 255, 0, 0, 255);
    }
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    ASSERT_TRUE(RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4));
    RwCameraEndUpdate(s.cam);
    EXPECT_EQ(gxHostEfbPixel(15, 15) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(gxHostEfbPixel(5, 5) & 0xFFFFFF, 0x500000u);
    EXPECT_EQ(gxHostEfbPixel(70, 5), outside);  // outside the camera: untouched
}

// A lit, textured box in front of the camera covers the centre, not the corners.
TEST(RwRender, AtomicDrawsLitAndTextured) {
    Scene s;
    RwTexDictionary* dict = RwTexDictionaryCreate();
    RwTexDictionaryAddTexture(dict, makeTexture("white", GX_TF_RGB565, 8, 8, Pattern::Solid, {255, 255, 255, 255}));
    RwTexDictionarySetCurrent(dict);
    ShapeOptions o;
    o.texture = "white";
    o.color = {255, 0, 0, 255};
    auto bytes = clumpStream(makeBox(o));
    RwMemory mem{bytes.data(), static_cast<RwUInt32>(bytes.size())};
    RwStream* st = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    ASSERT_TRUE(RwStreamFindChunk(st, rwID_CLUMP, nullptr, nullptr));
    RpClump* box = RpClumpStreamRead(st);
    RwStreamClose(st, nullptr);
    ASSERT_NE(box, nullptr);
    RpWorld* world = RpWorldCreate(nullptr);
    RpWorldAddClump(world, box);
    RpWorldAddCamera(world, s.cam);
    RpLight* amb = RpLightCreate(rpLIGHTAMBIENT);
    RwRGBAReal dim = {0.25f, 0.25f, 0.25f, 1};
    RpLightSetColor(amb, &dim);
    RpWorldAddLight(world, amb);
    RpLight* sun = RpLightCreate(rpLIGHTDIRECTIONAL);
    RwFrame* sunFrame = RwFrameCreate();  // at = +z: shines on the face toward the camera
    RpLightSetFrame(sun, sunFrame);
    RpWorldAddLight(world, sun);

    RwCameraBeginUpdate(s.cam);
    RwRGBA bg = {0, 0, 0, 255};
    RwCameraClear(s.cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(rwCULLMODECULLBACK));
    RpWorldRender(world);
    RwCameraEndUpdate(s.cam);
    // The box (edge 1 at distance 4.5 with a 0.5 view window) spans about 28 pixels.
    u32 centre = gxHostEfbPixel(32, 32);
    EXPECT_GT(chan(centre, 0), 200);
    EXPECT_LT(chan(centre, 1), 10);
    EXPECT_EQ(gxHostEfbPixel(2, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(gxHostEfbPixel(61, 61) & 0xFFFFFF, 0u);

    // Lights off the front face leave the ambient share.
    RwV3d axis = {0, 1, 0};
    RwFrameRotate(sunFrame, &axis, 180.0f, rwCOMBINEREPLACE);
    RwCameraBeginUpdate(s.cam);
    RwCameraClear(s.cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RpWorldRender(world);
    RwCameraEndUpdate(s.cam);
    EXPECT_NEAR(chan(gxHostEfbPixel(32, 32), 0), 64, 3);

    RpWorldRemoveCamera(world, s.cam);
    RpLightDestroy(sun);
    RpLightDestroy(amb);
    RwFrameDestroy(sunFrame);
    RpWorldDestroy(world);
    RpClumpDestroy(box);
    RwTexDictionarySetCurrent(nullptr);
    RwTexDictionaryDestroy(dict);
}

TEST(RwRender, FrustumTestSphere) {
    Scene s;
    RwCameraBeginUpdate(s.cam);
    struct Case {
        RwV3d c;
        RwReal r;
        RwFrustumTestResult expect;
    } cases[] = {
        {{0, 0, 0}, 0.5f, rwSPHEREINSIDE},
        {{0, 0, -10}, 1.0f, rwSPHEREOUTSIDE},    // behind the camera
        {{0, 0, 200}, 1.0f, rwSPHEREOUTSIDE},    // past the far plane
        {{20, 0, 0}, 1.0f, rwSPHEREOUTSIDE},     // off to the side
        {{2.5f, 0, 0}, 0.5f, rwSPHEREBOUNDARY},  // on the side plane (x = 0.5 z)
    };
    for (const auto& c : cases) {
        RwSphere sp = {c.c, c.r};
        EXPECT_EQ(RwCameraFrustumTestSphere(s.cam, &sp), c.expect) << c.c.x << "," << c.c.z;
    }
    RwCameraEndUpdate(s.cam);
}

// Im3D through a camera-texture raster, flushed into its texels.
TEST(RwRender, Im3DRenderToTexture) {
    Scene s;
    RwRaster* target = RwRasterCreate(32, 32, 32, rwRASTERTYPECAMERATEXTURE);
    ASSERT_NE(target, nullptr);
    RwCameraSetRaster(s.cam, target);
    RwCameraBeginUpdate(s.cam);
    RwRGBA bg = {0, 0, 0, 255};
    RwCameraClear(s.cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RwIm3DVertex v[3] = {};
    RwIm3DVertexSetPos(&v[0], -1, -1, 0);
    RwIm3DVertexSetPos(&v[1], 0, 1, 0);
    RwIm3DVertexSetPos(&v[2], 1, -1, 0);
    for (auto& x : v) RwIm3DVertexSetRGBA(&x, 0, 255, 0, 255);
    ASSERT_NE(RwIm3DTransform(v, 3, nullptr, rwIM3D_VERTEXRGBA | rwIM3D_VERTEXXYZ), nullptr);
    ASSERT_TRUE(RwIm3DRenderPrimitive(rwPRIMTYPETRILIST));
    RwIm3DEnd();
    RwCameraEndUpdate(s.cam);
    ASSERT_TRUE(RwConsoleCameraTextureFlush(target, 0));
    std::vector<u32> texels(32 * 32);
    ASSERT_TRUE(gxtex::decode(target->texels.data(), 32, 32, target->ext.gxFormat, nullptr, 0, 0, texels.data()));
    EXPECT_EQ(texels[16 * 32 + 16] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(texels[1 * 32 + 1] & 0xFFFFFF, 0u);
    RwCameraSetRaster(s.cam, s.raster);
    RwRasterDestroy(target);
}

TEST(RwRender, RenderStatesRoundTripAndRefuseBadValues) {
    rwRenderStateReset();
    struct Case {
        RwRenderState state;
        RwInt32 value;
        bool ok;
    } cases[] = {
        {rwRENDERSTATESRCBLEND, rwBLENDSRCALPHA, true},
        {rwRENDERSTATEDESTBLEND, rwBLENDONE, true},
        {rwRENDERSTATESRCBLEND, 12, false},
        {rwRENDERSTATECULLMODE, rwCULLMODECULLFRONT, true},
        {rwRENDERSTATECULLMODE, 0, false},
        {rwRENDERSTATEZWRITEENABLE, 0, true},
        {rwRENDERSTATEFOGTYPE, rwFOGTYPEEXPONENTIAL2, true},
        {rwRENDERSTATETEXTUREFILTER, 9, false},
    };
    for (const auto& c : cases) {
        RwInt32 before = -7;
        RwRenderStateGet(c.state, &before);
        EXPECT_EQ(RwRenderStateSet(c.state, reinterpret_cast<void*>(static_cast<intptr_t>(c.value))), c.ok ? 1 : 0);
        RwInt32 after = -7;
        ASSERT_TRUE(RwRenderStateGet(c.state, &after));
        EXPECT_EQ(after, c.ok ? c.value : before) << c.state;
    }
    rwRenderStateReset();
}

}  // namespace

namespace {

RpCollisionTriangle* countHit(RpIntersection*, RpWorldSector*, RpCollisionTriangle* t, RwReal, void* data) {
    static_cast<std::vector<RwInt32>*>(data)->push_back(t->index);
    return t;
}

// The walk sees the atomic where its frame puts it.
TEST(RwIntersect, AtomicTrianglesInWorldSpace) {
    RpClump* quad = makeQuad(ShapeOptions{});  // unit square in x-y at z = 0, facing +z
    RpAtomic* a = quad->atomics[0];
    RwV3d move = {10, 0, 0};
    RwFrameTranslate(RpAtomicGetFrame(a), &move, rwCOMBINEREPLACE);
    struct Case {
        RwLine line;
        size_t hits;
    } cases[] = {
        {{{10.2f, 0.1f, 5}, {10.2f, 0.1f, -5}}, 1},  // from the front through one triangle
        {{{0.1f, 0.1f, 5}, {0.1f, 0.1f, -5}}, 0},    // where the square was before moving
        {{{10.1f, 0.1f, -5}, {10.1f, 0.1f, 5}}, 0},  // from behind
    };
    for (const auto& c : cases) {
        RpIntersection is;
        is.type = rpINTERSECTLINE;
        is.t.line = c.line;
        std::vector<RwInt32> hits;
        ASSERT_EQ(RpAtomicForAllIntersections(a, &is, countHit, &hits), a);
        EXPECT_EQ(hits.size(), c.hits) << c.line.start.x << "," << c.line.start.z;
    }
    RpIntersection sphere;
    sphere.type = rpINTERSECTSPHERE;
    sphere.t.sphere = {{10, 0, 0.2f}, 0.3f};
    std::vector<RwInt32> hits;
    RpAtomicForAllIntersections(a, &sphere, countHit, &hits);
    EXPECT_EQ(hits.size(), 2u);
    RpIntersection point;
    point.type = rpINTERSECTPOINT;
    EXPECT_EQ(RpAtomicForAllIntersections(a, &point, countHit, &hits), nullptr);
    RpClumpDestroy(quad);
}

// A material's ambient share that is not a number lights as none: the quad
// under a full ambient light comes out as it does with a share of 0.
TEST(RwRender, AmbientShareNotANumberLightsAsNone) {
    auto centreWithAmbientShare = [](RwReal share) {
        Scene s;
        ShapeOptions o;
        o.color = {255, 0, 0, 255};
        RpClump* quad = makeQuad(o);
        RpGeometryGetMaterial(RpAtomicGetGeometry(quad->atomics[0]), 0)->surfaceProps.ambient = share;
        RwV3d axis = {0, 1, 0};  // the quad faces +z, away from the camera: turn it round
        RwFrameRotate(RpClumpGetFrame(quad), &axis, 180.0f, rwCOMBINEREPLACE);
        RpWorld* world = RpWorldCreate(nullptr);
        RpWorldAddClump(world, quad);
        RpWorldAddCamera(world, s.cam);
        RpLight* amb = RpLightCreate(rpLIGHTAMBIENT);
        RwRGBAReal full = {1, 1, 1, 1};
        RpLightSetColor(amb, &full);
        RpWorldAddLight(world, amb);
        RwCameraBeginUpdate(s.cam);
        RwRGBA bg = {0, 0, 255, 255};
        RwCameraClear(s.cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RpWorldRender(world);
        RwCameraEndUpdate(s.cam);
        const u32 centre = gxHostEfbPixel(32, 32) & 0xFFFFFF;
        RpWorldRemoveCamera(world, s.cam);
        RpLightDestroy(amb);
        RpWorldDestroy(world);
        RpClumpDestroy(quad);
        return centre;
    };
    EXPECT_EQ(centreWithAmbientShare(1.0f), 0x0000FFu);
    EXPECT_EQ(centreWithAmbientShare(0.0f), 0x000000u);
    EXPECT_EQ(centreWithAmbientShare(std::nanf("")), 0x000000u);
}

}  // namespace

namespace {

// Every pixel and depth of the 64 x 64 camera raster.
std::vector<u32> efb() {
    std::vector<u32> out;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) out.push_back(gxHostEfbPixel(x, y)), out.push_back(gxHostEfbDepth(x, y));
    return out;
}

// Saved rectangles of the frame buffer come back as they were, the next save
// of the same raster keeping its own pixels, and of a rectangle over the
// buffer's edge only the part inside is put back.
TEST(RwRender, FrameBufferSavedAndRestored) {
    gxHostReset();
    auto fill = [](int x, int y, int w, int h, u32 seed) {
        std::vector<u32> c(size_t(w) * h), z(size_t(w) * h);
        for (size_t i = 0; i < c.size(); ++i) c[i] = u32(i * 2654435761u) ^ seed, z[i] = u32(i * 40503u + seed) & 0xFFFFFF;
        gxHostWriteEfb(x, y, w, h, c.data(), z.data());
        return std::make_pair(c, z);
    };
    RwRaster keep{};
    keep.width = 8, keep.height = 6;
    for (u32 seed : {1u, 77u}) {
        const auto [c, z] = fill(30, 40, 8, 6, seed);
        ASSERT_TRUE(RwConsoleFrameBufferSave(&keep, 30, 40));
        fill(30, 40, 8, 6, seed + 5);
        ASSERT_TRUE(RwConsoleFrameBufferRestore(&keep, 30, 40));
        std::vector<u32> gc(c.size()), gz(z.size());
        gxHostReadEfb(30, 40, 8, 6, gc.data(), gz.data());
        EXPECT_EQ(gc, c) << seed;
        EXPECT_EQ(gz, z) << seed;
    }
    // Four columns and two rows past the bottom right corner.
    const int x0 = kGxEfbWidth - 4, y0 = kGxEfbHeight - 4;
    const auto [c, z] = fill(x0, y0, 8, 6, 9);
    ASSERT_TRUE(RwConsoleFrameBufferSave(&keep, x0, y0));
    fill(x0, y0, 8, 6, 12);
    ASSERT_TRUE(RwConsoleFrameBufferRestore(&keep, x0, y0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(gxHostEfbPixel(x0 + x, y0 + y), c[size_t(y) * 8 + x]) << x << "," << y;
            EXPECT_EQ(gxHostEfbDepth(x0 + x, y0 + y), z[size_t(y) * 8 + x]) << x << "," << y;
        }
    RwConsoleFrameBufferForget(&keep);
}

}  // namespace

// Culling by the view volume changes no pixel: boxes wholly beyond each side,
// just over the edges, across the near plane, behind the eye and past the far
// plane draw exactly what the processor draws from all their triangles.
TEST(RwRender, ViewCullingChangesNoPixel) {
    Scene s;
    ShapeOptions o;
    o.size = 2.0f;
    o.color = {200, 120, 40, 255};
    RpClump* box = makeBox(o);
    ASSERT_NE(box, nullptr);
    RwFrame* at = RpClumpGetFrame(box);
    struct Case {
        const char* what;
        RwV3d pos;
    };
    const Case cases[] = {
        {"centre", {0, 0, 0}},
        {"wholly left", {-6, 0, 0}},
        {"wholly above", {0, 6, 0}},
        {"over the right edge", {3.4f, 0, 0}},
        {"just past the right edge", {3.8f, 0.3f, 0}},
        {"over the bottom edge", {0.2f, -3.5f, 1}},
        {"across the near plane", {0, 0, -5}},
        {"behind the eye", {0, 0, -9}},
        {"across the far plane", {0, 0, 94.5f}},
        {"past the far plane", {0, 0, 120}},
    };
    for (const Case& c : cases) {
        RwFrameTranslate(at, &c.pos, rwCOMBINEREPLACE);
        std::vector<u32> drawn[2];
        for (int culling = 0; culling < 2; ++culling) {
            rwRenderSetViewCulling(culling);
            RwCameraBeginUpdate(s.cam);
            RwRGBA bg = {0, 0, 0, 255};
            RwCameraClear(s.cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
            RpClumpRender(box);
            RwCameraEndUpdate(s.cam);
            drawn[culling] = efb();
        }
        EXPECT_EQ(drawn[0], drawn[1]) << c.what;
    }
    rwRenderSetViewCulling(1);
    // The centred box does draw, so the comparison means something.
    RwV3d centre = {0, 0, 0};
    RwFrameTranslate(at, &centre, rwCOMBINEREPLACE);
    RwCameraBeginUpdate(s.cam);
    RpClumpRender(box);
    RwCameraEndUpdate(s.cam);
    EXPECT_EQ(gxHostEfbPixel(32, 32) & 0xFFFFFF, 0x2878C8u);
    RpClumpDestroy(box);
}

// A geometry of several materials draws, material by material, the triangles
// of each in their order, as one geometry a material drawn in turn does: with
// its triangles by material or interleaved, an index past the materials left
// out (kept where there is one material), some triangles beyond the view.
TEST(RwRender, MaterialsDrawTheirTrianglesInOrder) {
    Scene s;
    // Overlapping triangles on one plane facing the camera (the later one on
    // top), then two wholly left of the view.
    std::vector<RwV3d> pos;
    std::vector<RpTriangle> tris;
    auto add = [&](RwReal x, RwReal y) {
        const RwUInt16 b = RwUInt16(pos.size());
        pos.push_back({x - 1.2f, y - 1.0f, 0}), pos.push_back({x + 1.2f, y - 0.8f, 0}), pos.push_back({x, y + 1.3f, 0});
        tris.push_back({{b, RwUInt16(b + 2), RwUInt16(b + 1)}, 0});
    };
    for (int i = 0; i < 6; ++i) add(-0.9f + 0.35f * RwReal(i), 0.5f - 0.25f * RwReal(i));
    add(-20, 0), add(-24, 1);
    const RwRGBA colours[6] = {{230, 40, 40, 255},  {40, 200, 60, 255}, {50, 70, 220, 255},
                               {220, 210, 30, 255}, {30, 200, 210, 255}, {240, 240, 240, 255}};
    struct Case {
        const char* what;
        int materials;
        size_t triangles;
        RwUInt16 index[8];
        bool pastVertices = false;  // the fourth triangle's first corner names no vertex (drawn as vertex 0)
    };
    const Case cases[] = {
        {"by material, all in view", 3, 6, {0, 0, 1, 1, 2, 2}},
        {"interleaved, all in view", 3, 6, {2, 0, 1, 0, 2, 1}},
        {"interleaved, two beyond the view", 3, 8, {1, 2, 0, 2, 1, 0, 2, 0}},
        {"by material, two beyond the view", 3, 8, {0, 0, 1, 1, 1, 2, 2, 2}},
        {"an index past the materials", 3, 8, {0, 7, 1, 2, 3, 1, 0, 2}},
        {"one material, an index past it", 1, 8, {0, 3, 0, 1, 0, 0, 2, 0}},
        {"six materials, interleaved, one index past them", 6, 8, {4, 0, 5, 1, 2, 9, 0, 3}},
        {"six materials, by material", 6, 6, {0, 1, 2, 3, 4, 5}},
        {"a corner past the vertices, one material", 1, 6, {0, 0, 0, 0, 0, 0}, true},
        {"a corner past the vertices, interleaved", 3, 8, {1, 0, 2, 0, 1, 2, 0, 1}, true},
    };
    auto material = [&](int m) {
        RpMaterial* mat = RpMaterialCreate();
        RpMaterialSetColor(mat, &colours[m]);
        return mat;
    };
    // A clump of the triangles given, each with its material index.
    auto build = [&](const std::vector<RpTriangle>& with, int materials) {
        std::vector<RpTriangle> plain = with;
        for (RpTriangle& t : plain) t.matIndex = 0;
        RpClump* c = makeMeshClump(pos, plain, ShapeOptions{});
        RpGeometry* g = c->atomics[0]->geometry;
        g->triangles = with;
        for (RpMaterial* m : g->materials) RpMaterialDestroy(m);
        g->materials.clear();
        for (int m = 0; m < materials; ++m) {
            RpMaterial* mat = material(m);
            rpGeometryAddMaterial(g, mat);
            RpMaterialDestroy(mat);
        }
        return c;
    };
    auto draw = [&](const std::vector<RpClump*>& clumps) {
        RwCameraBeginUpdate(s.cam);
        RwRGBA bg = {0, 0, 0, 255};
        RwCameraClear(s.cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        for (RpClump* c : clumps) RpClumpRender(c);
        RwCameraEndUpdate(s.cam);
        return efb();
    };
    for (const Case& c : cases) {
        std::vector<RpTriangle> with(tris.begin(), tris.begin() + std::ptrdiff_t(c.triangles));
        for (size_t i = 0; i < with.size(); ++i) with[i].matIndex = c.index[i];
        if (c.pastVertices) with[3].vertIndex[0] = 60000;
        RpClump* whole = build(with, c.materials);
        std::vector<RpClump*> each;
        for (int m = 0; m < c.materials; ++m) {
            std::vector<RpTriangle> own;
            for (const RpTriangle& t : with)
                if (c.materials == 1 || t.matIndex == m) {
                    auto named = [&](RwUInt16 v) { return v < pos.size() ? v : RwUInt16(0); };
                    own.push_back({{named(t.vertIndex[0]), named(t.vertIndex[1]), named(t.vertIndex[2])}, 0});
                }
            RpClump* one = build(own, 1);
            RpGeometry* g = one->atomics[0]->geometry;
            RpMaterialSetColor(g->materials[0], &colours[m]);
            each.push_back(one);
        }
        const std::vector<u32> got = draw({whole}), want = draw(each);
        EXPECT_EQ(got, want) << c.what;
        // The frame shows the triangles, and in the materials' order: the other order draws another.
        EXPECT_NE(want, draw({})) << c.what;
        if (c.materials > 1) {
            EXPECT_NE(want, draw(std::vector<RpClump*>(each.rbegin(), each.rend()))) << c.what;
        }
        RpClumpDestroy(whole);
        for (RpClump* one : each) RpClumpDestroy(one);
    }
}

// A depth-only clear waits, but everything that depends on depth sees it done:
// a box drawn with the depth test after it is not hidden by what was drawn
// nearer before it, and a kept copy of the frame buffer holds the cleared depth.
TEST(RwRender, ADepthClearIsDoneBeforeDepthIsUsed) {
    Scene s;
    ShapeOptions o;
    o.color = {255, 0, 0, 255};
    RpClump* nearBox = makeBox(o);
    o.color = {0, 255, 0, 255};
    RpClump* farBox = makeBox(o);
    RwV3d nearPos = {0, 0, -2}, farPos = {0, 0, 2};
    RwFrameTranslate(RpClumpGetFrame(nearBox), &nearPos, rwCOMBINEREPLACE);
    RwFrameTranslate(RpClumpGetFrame(farBox), &farPos, rwCOMBINEREPLACE);
    RwCameraBeginUpdate(s.cam);
    RwRGBA bg = {0, 0, 0, 255};
    RwCameraClear(s.cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RpClumpRender(nearBox);
    ASSERT_LT(gxHostEfbDepth(32, 32), 0xFFFFFFu);
    RwCameraClear(s.cam, nullptr, rwCAMERACLEARZ);
    RpClumpRender(farBox);
    RwCameraEndUpdate(s.cam);
    EXPECT_EQ(gxHostEfbPixel(32, 32) & 0xFFFFFF, 0x00FF00u);

    // Drawing without depth leaves the clear waiting; reading the frame buffer
    // finds it done all the same.
    RwCameraBeginUpdate(s.cam);
    RpClumpRender(nearBox);
    RwCameraClear(s.cam, nullptr, rwCAMERACLEARZ);
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(0));
    RpClumpRender(farBox);
    EXPECT_EQ(gxHostEfbPixel(32, 32) & 0xFFFFFF, 0x00FF00u);
    RwRaster keep{};
    keep.width = 4, keep.height = 4;
    ASSERT_TRUE(RwConsoleFrameBufferSave(&keep, 30, 30));
    EXPECT_EQ(gxHostEfbDepth(32, 32), 0xFFFFFFu);
    RwConsoleFrameBufferForget(&keep);
    RwCameraEndUpdate(s.cam);
    rwRenderStateReset();
    RpClumpDestroy(nearBox);
    RpClumpDestroy(farBox);
}
