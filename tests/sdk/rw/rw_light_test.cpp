#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdk/gx/gx.h"
#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_texconv.h"
#include "tools/common/rw_shapes.h"

namespace {

using namespace rwshapes;

int chan(u32 p, int i) { return static_cast<int>((p >> (8 * i)) & 255); }

// A white unit box at the origin seen from z = -5 through a 64x64 camera, in a
// world with the lights the test adds.
struct LitBox {
    RwCamera* cam;
    RwFrame* camFrame;
    RwRaster* raster;
    RpWorld* world;
    RpClump* box;
    std::vector<RpLight*> lights;
    std::vector<RwFrame*> frames;
    explicit LitBox(RwRGBA colour = {255, 255, 255, 255}) {
        gxHostReset();
        rwRenderStateReset();
        cam = RwCameraCreate();
        camFrame = RwFrameCreate();
        RwV3d p = {0, 0, -5};
        RwFrameTranslate(camFrame, &p, rwCOMBINEREPLACE);
        RwCameraSetFrame(cam, camFrame);
        raster = RwRasterCreate(64, 64, 32, rwRASTERTYPECAMERA);
        RwCameraSetRaster(cam, raster);
        RwV2d vw = {0.5f, 0.5f};
        RwCameraSetViewWindow(cam, &vw);
        RwCameraSetNearClipPlane(cam, 0.1f);
        RwCameraSetFarClipPlane(cam, 100.0f);
        ShapeOptions o;
        o.color = colour;
        box = makeBox(o);
        world = RpWorldCreate(nullptr);
        RpWorldAddClump(world, box);
        RpWorldAddCamera(world, cam);
    }
    ~LitBox() {
        RpWorldRemoveCamera(world, cam);
        for (RpLight* l : lights) RpLightDestroy(l);
        for (RwFrame* f : frames) RwFrameDestroy(f);
        RpWorldDestroy(world);
        RpClumpDestroy(box);
        RwCameraDestroy(cam);
        RwFrameDestroy(camFrame);
        RwRasterDestroy(raster);
    }
    // A light at `pos` shining along `at`.
    RpLight* add(RwInt32 type, RwRGBAReal colour, RwV3d pos = {0, 0, 0}, RwV3d at = {0, 0, 1}) {
        RpLight* l = RpLightCreate(type);
        RpLightSetColor(l, &colour);
        RwFrame* f = RwFrameCreate();
        RwMatrix* m = RwFrameGetMatrix(f);
        RwV3d up = std::fabs(at.y) > 0.9f ? RwV3d{1, 0, 0} : RwV3d{0, 1, 0};
        RwV3d right;
        RwV3dCrossProduct(&right, &up, &at);
        RwV3dNormalize(&right, &right);
        RwV3dCrossProduct(&up, &at, &right);
        m->right = right, m->up = up, m->at = at, m->pos = pos;
        RwMatrixUpdate(m);
        RwFrameUpdateObjects(f);
        RpLightSetFrame(l, f);
        RpWorldAddLight(world, l);
        lights.push_back(l);
        frames.push_back(f);
        return l;
    }
    u32 centre() {
        RwCameraBeginUpdate(cam);
        RwRGBA bg = {0, 0, 0, 255};
        RwCameraClear(cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(rwCULLMODECULLBACK));
        RpWorldRender(world);
        RwCameraEndUpdate(cam);
        return gxHostEfbPixel(32, 32);
    }
};

constexpr RwRGBAReal kRed = {1, 0, 0, 1};

// The face toward the camera lies at z = -0.5; the lights stand at z = -2.
// Lighting is worked out at the face's corners, 1.658 from the light, where
// the face turns 0.905 of itself toward it.
TEST(RwLight, PointLightReachesItsRadius) {
    struct Case {
        RwReal radius;
        int red;
    } cases[] = {
        {10.0f, 163},  // 0.905 / (1 + 15 (1.658 / 10)^2) of full strength
        {3.0f, 41},    // 0.905 / (1 + 15 (1.658 / 3)^2)
        {1.0f, 0},     // the light's sphere does not reach the box
        {0.0f, 0},
    };
    for (const auto& c : cases) {
        LitBox s;
        RpLightSetRadius(s.add(rpLIGHTPOINT, kRed, {0, 0, -2}), c.radius);
        EXPECT_NEAR(chan(s.centre(), 0), c.red, 2) << c.radius;
    }
}

TEST(RwLight, SpotLightsLightInsideTheirCone) {
    struct Case {
        RwInt32 type;
        RwV3d at;
        RwReal cone;
        int red;
    } cases[] = {
        {rpLIGHTSPOT, {0, 0, 1}, 1.0f, 163},      // the corners are well inside: the distance falloff only
        {rpLIGHTSPOTSOFT, {0, 0, 1}, 1.0f, 129},  // soft: (0.905 - cos 1) / (1 - cos 1) of that
        {rpLIGHTSPOT, {0, 0, -1}, 1.0f, 0},       // turned away
        {rpLIGHTSPOT, {1, 0, 0}, 1.0f, 0},        // the box is outside the cone
        {rpLIGHTSPOT, {0, 0, 1}, 0.3f, 0},        // a cone too narrow to reach the corners
    };
    for (const auto& c : cases) {
        LitBox s;
        RpLight* l = s.add(c.type, kRed, {0, 0, -2}, c.at);
        RpLightSetRadius(l, 10.0f);
        RpLightSetConeAngle(l, c.cone);
        EXPECT_NEAR(chan(s.centre(), 0), c.red, 3) << c.type << " " << c.at.x << "," << c.at.z;
    }
}

TEST(RwLight, WorldOnlyLightsLeaveModelsDark) {
    LitBox s;
    RpLight* l = s.add(rpLIGHTAMBIENT, kRed);
    RpLightSetFlags(l, rpLIGHTLIGHTWORLD);
    EXPECT_EQ(chan(s.centre(), 0), 0);
    RpLightSetFlags(l, rpLIGHTLIGHTATOMICS);
    EXPECT_EQ(chan(s.centre(), 0), 255);
}

// Prelight colours stay on lit geometry, in place of the ambient term; with
// the prelit flag cleared they are gone.
TEST(RwLight, PrelightKeptOnLitGeometry) {
    LitBox s;
    RpGeometry* g = RpAtomicGetGeometry(s.box->atomics[0]);
    g->preLitLum.assign(static_cast<size_t>(g->numVertices), RwRGBA{0, 0, 200, 255});
    RpGeometrySetFlags(g, RpGeometryGetFlags(g) | rpGEOMETRYPRELIT);
    s.add(rpLIGHTDIRECTIONAL, {0.5f, 0, 0, 1});
    const u32 both = s.centre();
    EXPECT_NEAR(chan(both, 0), 128, 1);
    EXPECT_EQ(chan(both, 2), 200);
    RpGeometrySetFlags(g, RpGeometryGetFlags(g) & ~RwUInt32(rpGEOMETRYPRELIT));
    const u32 lightOnly = s.centre();
    EXPECT_NEAR(chan(lightOnly, 0), 128, 1);
    EXPECT_EQ(chan(lightOnly, 2), 0);
}

// Mipmapped rasters: the levels are 2x2 averages in the raster's format.
TEST(RwMipmap, LevelsAverageTheBase) {
    struct Case {
        RwUInt32 format;
        RwInt32 size;
        RwInt32 levels;
    } cases[] = {{GX_TF_RGBA8, 16, 5}, {GX_TF_RGB565, 8, 4}, {GX_TF_I8, 32, 6}, {GX_TF_RGBA8, 12, 1}};
    for (const auto& c : cases) {
        RwRaster* r = RwRasterCreate(c.size, c.size, 32, rwRASTERTYPETEXTURE | static_cast<RwInt32>(rwRASTERFORMATMIPMAP));
        // Columns alternate black and white: every level below averages to grey.
        std::vector<u32> img(size_t(c.size) * c.size);
        for (RwInt32 i = 0; i < c.size * c.size; ++i) img[size_t(i)] = (i & 1) ? 0xFFFFFFFFu : 0xFF000000u;
        std::vector<u8> texels(gxtex::levelSize(c.format, c.size, c.size));
        gxtex::encode(img.data(), c.size, c.size, c.format, texels.data());
        ASSERT_TRUE(rwRasterSetTexels(r, c.format, texels.data(), texels.size(), nullptr, 0, 0));
        EXPECT_EQ(r->numLevels, c.levels) << c.format;
        if (c.levels > 1) {
            const size_t base = gxtex::levelSize(c.format, c.size, c.size);
            std::vector<u32> level1(size_t(c.size / 2) * (c.size / 2));
            gxtex::decode(r->texels.data() + base, c.size / 2, c.size / 2, c.format, nullptr, 0, 0, level1.data());
            EXPECT_NEAR(chan(level1[0], 1), 128, 4) << c.format;
        }
        RwRasterDestroy(r);
    }
}

// A texture read with mipmapping on gets its levels, and far away its fine
// checker no longer aliases: a row of the distant floor is one even grey.
TEST(RwMipmap, DistantCheckerDrawsEven) {
    auto drawRow = [](bool mipmapping) {
        RwTextureSetMipmapping(mipmapping);
        RwTextureSetAutoMipmapping(mipmapping);
        RwTexDictionary* src = RwTexDictionaryCreate();
        std::vector<u32> img(64 * 64);
        for (int i = 0; i < 64 * 64; ++i) img[size_t(i)] = ((i % 64 + i / 64) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
        RwTexDictionaryAddTexture(src, makeTexture("checker", GX_TF_RGBA8, 64, 64, img));
        auto bytes = texDictionaryStream(src);
        RwTexDictionaryDestroy(src);
        RwMemory mem{bytes.data(), static_cast<RwUInt32>(bytes.size())};
        RwStream* st = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
        RwStreamFindChunk(st, rwID_TEXDICTIONARY, nullptr, nullptr);
        RwTexDictionary* dict = RwTexDictionaryStreamRead(st);
        RwStreamClose(st, nullptr);
        RwTexture* tex = RwTexDictionaryFindNamedTexture(dict, "checker");
        EXPECT_EQ(tex->raster->numLevels, mipmapping ? 7 : 1);
        RwTextureSetFilterMode(tex, rwFILTERLINEARMIPLINEAR);
        RwTexDictionarySetCurrent(dict);
        ShapeOptions o;
        o.size = 80.0f;
        o.texture = "checker";
        // Through a stream, so the material finds its texture by name.
        RpWorld* built = makeFloorWorld(o);
        auto worldBytes = worldStream(built);
        RpWorldDestroy(built);
        RwMemory wmem{worldBytes.data(), static_cast<RwUInt32>(worldBytes.size())};
        st = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &wmem);
        RwStreamFindChunk(st, rwID_WORLD, nullptr, nullptr);
        RpWorld* floor = RpWorldStreamRead(st);
        RwStreamClose(st, nullptr);
        RwTextureSetFilterMode(tex, rwFILTERLINEARMIPLINEAR);
        RpLight* amb = RpLightCreate(rpLIGHTAMBIENT);
        RpWorldAddLight(floor, amb);
        LitBox s;  // only for its camera
        RpWorldAddCamera(floor, s.cam);
        RwV3d eye = {0, 1, -20};
        RwFrameTranslate(s.camFrame, &eye, rwCOMBINEREPLACE);
        RwCameraBeginUpdate(s.cam);
        RwRGBA bg = {0, 0, 0, 255};
        RwCameraClear(s.cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RpWorldRender(floor);
        RwCameraEndUpdate(s.cam);
        int lo = 255, hi = 0;
        for (int x = 16; x < 48; ++x) {
            const int v = chan(gxHostEfbPixel(x, 34), 1);
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
        RpWorldRemoveCamera(floor, s.cam);
        RpLightDestroy(amb);
        RpWorldDestroy(floor);
        RwTexDictionarySetCurrent(nullptr);
        RwTexDictionaryDestroy(dict);
        RwTextureSetMipmapping(0);
        RwTextureSetAutoMipmapping(0);
        return hi - lo;
    };
    EXPECT_GT(drawRow(false), 100);  // texels skipped: black and white flicker along the row
    EXPECT_LT(drawRow(true), 12);
}

}  // namespace
