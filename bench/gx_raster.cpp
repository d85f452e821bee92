// Frame of 20,000 textured, depth-tested triangles at 640x480: a perspective
// grid of two overlapping layers. Prints the frame time as a share of the
// console's 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "sdk/gx/gx.h"
#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_texconv.h"
#include "tests/sdk/gx/gx_test_util.h"

namespace {

constexpr double kFrameNs = 16.7e6;

std::vector<u8> gTexels;
GXTexObj gTex;

void setupScene() {
    gxHostReset();
    std::vector<u32> img(64 * 64);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x)
            img[y * 64 + x] = ((x / 8 + y / 8) & 1) ? 0xFF30A0F0u : 0xFFF0F0F0u;
    gTexels.resize(gxtex::levelSize(GX_TF_RGB565, 64, 64));
    gxtex::encode(img.data(), 64, 64, GX_TF_RGB565, gTexels.data());
    GXInitTexObj(&gTex, gTexels.data(), 64, 64, GX_TF_RGB565, GX_REPEAT, GX_REPEAT, GX_FALSE);

    Mtx44 proj;
    C_MTXPerspective(proj, 60.0f, 640.0f / 480.0f, 1.0f, 1000.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    gxtest::fullFrameView();
    GXSetCullMode(GX_CULL_BACK);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    gxtest::directPositionColour();
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetCopyClear(GXColor{20, 20, 40, 255}, 0xFFFFFF);
}

// One layer: a 100 x 50 grid of quads (10,000 triangles) filling the view at
// depth z, drawn as rows of quads.
void drawLayer(f32 z, u8 shade) {
    const int cols = 100, rows = 50;
    const f32 halfW = -z * 0.5774f * (640.0f / 480.0f), halfH = -z * 0.5774f;
    for (int r = 0; r < rows; ++r) {
        GXBegin(GX_QUADS, GX_VTXFMT0, cols * 4);
        f32 y0 = halfH - 2 * halfH * r / rows, y1 = halfH - 2 * halfH * (r + 1) / rows;
        for (int c = 0; c < cols; ++c) {
            f32 x0 = -halfW + 2 * halfW * c / cols, x1 = -halfW + 2 * halfW * (c + 1) / cols;
            const f32 xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
            for (int i = 0; i < 4; ++i) {
                GXPosition3f32(xs[i], ys[i], z + 0.01f * ((c + r) & 7));
                GXColor4u8(shade, 255, shade, 255);
                GXTexCoord2f32(xs[i] * 0.1f, ys[i] * 0.1f);
            }
        }
        GXEnd();
    }
}

void renderFrame() {
    GXLoadTexObj(&gTex, GX_TEXMAP0);
    drawLayer(-20.0f, 255);   // near layer first: the far one fails the depth test
    drawLayer(-40.0f, 128);
    GXSetTexCopySrc(0, 0, 1, 1);
    static std::vector<u16> xfb(640 * 480);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, 480);
    GXCopyDisp(xfb.data(), GX_TRUE);
}

double gFraction = 0;

void BM_Frame(benchmark::State& st) {
    setupScene();
    double totalNs = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        renderFrame();
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    // Wall time of one frame against the console's frame.
    gFraction = totalNs / static_cast<double>(st.iterations()) / kFrameNs;
    st.counters["frame_fraction"] = gFraction;
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("frame time / 16.7 ms = %.3f (must stay under 0.5)\n", gFraction);
    return 0;
}
