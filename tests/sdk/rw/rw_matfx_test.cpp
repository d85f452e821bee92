// Material effects: the environment pass adds its map over a material in
// proportion to its coefficient, only on atomics whose effects are on.
#include <gtest/gtest.h>

#include "sdk/gx/gx.h"
#include "sdk/gx/gx_host.h"
#include "tools/common/rw_shapes.h"

namespace {

// A clump as the game reads it: written out and streamed back in, so its
// materials find their textures in the current dictionary.
RpClump* readClump(RpClump* made) {
    // The stream reads from this buffer through a bare pointer and length, so it has to live until
    // the stream is closed.
    auto bytes = rwshapes::clumpStream(made);
    RwMemory mem{bytes.data(), static_cast<RwUInt32>(bytes.size())};
    RwStream* st = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    RpClump* c = nullptr;
    if (RwStreamFindChunk(st, rwID_CLUMP, nullptr, nullptr)) c = RpClumpStreamRead(st);
    RwStreamClose(st, nullptr);
    // The clump passed in is used up here, even when no clump chunk was found and the result is
    // null.
    RpClumpDestroy(made);
    return c;
}

using namespace rwshapes;

// Byte i of a packed pixel, with red lowest: for 0xFF288CF0, channels 0, 1 and 2 give 240, 140 and
// 40.
int chan(u32 p, int i) { return static_cast<int>((p >> (8 * i)) & 255); }

struct Scene {
    RwCamera* cam;
    RwFrame* frame;
    RwRaster* raster;
    RwTexDictionary* dict;
    RpClump* quad;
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
        dict = RwTexDictionaryCreate();
        RwTexDictionaryAddTexture(dict, makeTexture("dark", GX_TF_RGBA8, 8, 8, Pattern::Solid, {40, 40, 40, 255}));
        // A solid map gives the same colour at any coordinate, so the drawing test depends on the
        // coefficient alone and not on where the map is sampled.
        RwTexDictionaryAddTexture(dict, makeTexture("env", GX_TF_RGBA8, 8, 8, Pattern::Solid, {200, 100, 0, 255}));
        // This has to come before the clump is read, because its material looks up "dark" by name
        // in the current dictionary.
        RwTexDictionarySetCurrent(dict);
        ShapeOptions o;
        o.texture = "dark";
        // At distance 5 a view window of 0.5 reaches 2.5 to each side. The quad reaches 1, about
        // 13 pixels either way from the middle, so pixel (32, 32) is well inside it.
        o.size = 2.0f;
        quad = readClump(makeQuad(o));
    }
    RpAtomic* atomic() const { return quad->atomics[0]; }
    RpMaterial* material() const { return RpGeometryGetMaterial(RpAtomicGetGeometry(atomic()), 0); }
    // Clears colour and depth each time, so one draw leaves nothing for the next and their results
    // can be compared exactly. The atomic is rendered directly, with no world or lights.
    u32 draw() {
        RwCameraBeginUpdate(cam);
        RwRGBA bg = {0, 0, 0, 255};
        RwCameraClear(cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RpAtomicRender(atomic());
        RwCameraEndUpdate(cam);
        return gxHostEfbPixel(32, 32);
    }
    ~Scene() {
        RpClumpDestroy(quad);
        RwCameraDestroy(cam);
        RwFrameDestroy(frame);
        RwRasterDestroy(raster);
    }
};

TEST(RwMatFX, EnvironmentMapAddsByItsCoefficientOnlyWithEffectsOn) {
    Scene s;
    const u32 plain = s.draw();
    EXPECT_NEAR(chan(plain, 0), 40, 2);
    RwTexture* env = RwTexDictionaryFindNamedTexture(s.dict, "env");
    ASSERT_NE(env, nullptr);
    RpMatFXMaterialSetEffects(s.material(), rpMATFXEFFECTENVMAP);
    // The arguments after the map are no frame, 0, and a coefficient of 1, which adds the map at
    // full strength.
    RpMatFXMaterialSetupEnvMap(s.material(), env, nullptr, 0, 1.0f);
    // Effects off on the atomic: drawn as before.
    EXPECT_EQ(s.draw(), plain);
    RpMatFXAtomicEnableEffects(s.atomic());
    const u32 full = s.draw();
    // Base plus map: 40 + 200, 40 + 100 and 40 + 0. Blue staying at 40 shows that the map is added
    // and does not replace the base.
    EXPECT_NEAR(chan(full, 0), 240, 3);
    EXPECT_NEAR(chan(full, 1), 140, 3);
    EXPECT_NEAR(chan(full, 2), 40, 3);
    RpMatFXMaterialSetEnvMapCoefficient(s.material(), 0.5f);
    const u32 half = s.draw();
    // Half the map is added: 40 + 100 in red and 40 + 50 in green. The new coefficient takes
    // effect without setting up the map again.
    EXPECT_NEAR(chan(half, 0), 140, 3);
    EXPECT_NEAR(chan(half, 1), 90, 3);
    // No effect: plain again.
    RpMatFXMaterialSetEffects(s.material(), rpMATFXEFFECTNULL);
    // The atomic still has its effects on, so clearing the material's effect is enough by itself
    // to bring back the plain result.
    EXPECT_EQ(s.draw(), plain);
}

// The expected values follow u = 0.5 + 0.5x and v = 0.5 - 0.5y, with x and y measured along the
// frame's right and up axes. A normal pointing up therefore gives v = 0, and one along z gives the
// map's middle.
TEST(RwMatFX, EnvironmentCoordinatesFollowTheFramesAxes) {
    struct Case {
        RwV3d n;
        RwReal u, v;
    } cases[] = {{{0, 0, 1}, 0.5f, 0.5f}, {{1, 0, 0}, 1.0f, 0.5f}, {{-1, 0, 0}, 0.0f, 0.5f}, {{0, 1, 0}, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        RwReal u, v;
        // With no frame, the normal's own x and y are used.
        rpMatFXEnvMapCoords(c.n, nullptr, &u, &v);
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
    }
    // A frame turned half a turn about y mirrors the map across.
    RwMatrix m{};
    m.right = {-1, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, -1};
    RwReal u, v;
    // Against a right axis of (-1, 0, 0) this normal measures -1, so u = 0.5 - 0.5 = 0, where it
    // was 1 without a frame.
    rpMatFXEnvMapCoords({1, 0, 0}, &m, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.0f);
}

}  // namespace
