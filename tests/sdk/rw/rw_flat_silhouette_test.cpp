// A flat silhouette (sent with neither normals nor coordinates) draws the
// very pixels and depths the general path draws for the same geometry
// unlit, untextured, in its materials' colour set to the flat one (material
// by material there, its materials in one draw here), translucent too.
#include <gtest/gtest.h>

#include <vector>

#include "sdk/gx/gx_host.h"
#include "tests/sdk/rw/test_camera.h"
#include "tools/common/rw_character.h"

namespace {

RpAtomic* firstAtomic(RpAtomic* a, void* data) {
    *static_cast<RpAtomic**>(data) = a;
    return nullptr;
}

TEST(RwFlatSilhouette, DrawsWhatTheGeneralPathDrawsInItsColour) {
    gxHostSetRasterThreads(0);
    gxHostReset();
    rwRenderStateReset();
    const TestCamera camera(80, RwV3d{0.2f, 0.8f, -2.6f});
    RwCamera* cam = camera.cam;
    RpWorld* world = RpWorldCreate(nullptr);
    RpWorldAddCamera(world, cam);
    RpLight* amb = RpLightCreate(rpLIGHTAMBIENT);
    const RwRGBAReal dim = {0.3f, 0.2f, 0.1f, 1};
    RpLightSetColor(amb, &dim);
    RpWorldAddLight(world, amb);

    RpClump* figure = rwshapes::makeCharacter(rwshapes::CharacterOptions{});
    RpAtomic* atomic = nullptr;
    RpClumpForAllAtomics(figure, firstAtomic, &atomic);
    ASSERT_NE(atomic, nullptr);
    RpGeometry* g = RpAtomicGetGeometry(atomic);
    ASSERT_TRUE(g && g->numTexCoordSets > 0 && g->morphTargets[0].normals);
    RpWorldAddClump(world, figure);

    auto frame = [&] {
        int covered = 0;
        std::vector<u32> px = camera.draw(figure, RwRGBA{255, 255, 255, 0}, covered);
        EXPECT_GT(covered, 200);  // the figure is in view, so the comparison means something
        return px;
    };
    for (const RwRGBA flat : {RwRGBA{0, 0, 0, 255}, RwRGBA{90, 40, 200, 255}, RwRGBA{90, 40, 200, 128}}) {
        rwRenderSetFlatColour(&flat);
        const std::vector<u32> silhouette = frame();
        rwRenderSetFlatColour(nullptr);
        // The general path: unlit, every material untextured in the flat colour.
        const RwUInt32 flags = g->flags;
        std::vector<RwRGBA> colours;
        for (RpMaterial* m : g->materials) colours.push_back(m->color), RpMaterialSetColor(m, &flat);
        g->flags = (flags | rpGEOMETRYMODULATEMATERIALCOLOR) & ~RwUInt32(rpGEOMETRYLIGHT | rpGEOMETRYPRELIT);
        const std::vector<u32> general = frame();
        g->flags = flags;
        for (size_t i = 0; i < colours.size(); ++i) RpMaterialSetColor(g->materials[i], &colours[i]);
        EXPECT_EQ(silhouette, general) << int(flat.red) << " " << int(flat.alpha);
    }

    RpWorldRemoveClump(world, figure);
    RpClumpDestroy(figure);
    RpWorldRemoveLight(world, amb);
    RpLightDestroy(amb);
    RpWorldRemoveCamera(world, cam);
    RpWorldDestroy(world);
    gxHostSetRasterThreads(4);
}

}  // namespace
