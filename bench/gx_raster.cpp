// Frame of 20,000 textured, depth-tested triangles at 640x480: a perspective
// grid of two overlapping layers, drawn on the caller's thread alone and with
// the default four workers; prints each frame time as a share of the console's
// 16.7 ms frame. Then full-screen fill rates on one thread (flat, depth-tested
// flat, bilinear textured modulate), each also as a share of the rate memset
// fills the same frame buffer in this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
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

double gFraction[2] = {0, 0};

// Argument: rasterizer workers (0: the caller's thread alone).
void BM_Frame(benchmark::State& st) {
    gxHostSetRasterThreads(static_cast<int>(st.range(0)));
    setupScene();
    double totalNs = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        renderFrame();
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    // Wall time of one frame against the console's frame.
    const double f = totalNs / static_cast<double>(st.iterations()) / kFrameNs;
    gFraction[st.range(0) == 0 ? 0 : 1] = f;
    st.counters["frame_fraction"] = f;
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

constexpr int kFillW = 640, kFillH = 480;
constexpr double kFillPixels = double(kFillW) * kFillH;

// Pixels per second memset writes into a buffer of the frame buffer's size.
double gMemsetRate = 0;
void BM_Memset(benchmark::State& st) {
    std::vector<u32> buf(size_t(kFillW) * kFillH);
    double ns = 0;
    int n = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        std::memset(buf.data(), n++ & 255, buf.size() * 4);
        benchmark::DoNotOptimize(buf.data());
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    gMemsetRate = kFillPixels * double(st.iterations()) / (ns * 1e-9);
    st.counters["Gpixels_per_s"] = gMemsetRate * 1e-9;
}
BENCHMARK(BM_Memset);

enum FillKind { kFlat, kDepthFlat, kTextured };
const char* const kFillNames[] = {"flat", "depth-tested flat", "bilinear textured modulate"};
double gFillRate[3] = {0, 0, 0};

// Full-screen quads of one kind, drawn on the caller's thread.
void BM_Fill(benchmark::State& st) {
    const FillKind kind = static_cast<FillKind>(st.range(0));
    gxHostSetRasterThreads(0);
    gxtest::setup2D();
    if (kind == kDepthFlat) GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    std::vector<u8> texels;
    GXTexObj tex;
    if (kind == kTextured) {
        std::vector<u32> img(64 * 64);
        for (u32 i = 0; i < img.size(); ++i) img[i] = gxtest::rgba(i & 255, (i * 7) & 255, (i * 13) & 255);
        texels.resize(gxtex::levelSize(GX_TF_RGB565, 64, 64));
        gxtex::encode(img.data(), 64, 64, GX_TF_RGB565, texels.data());
        GXInitTexObj(&tex, texels.data(), 64, 64, GX_TF_RGB565, GX_REPEAT, GX_REPEAT, GX_FALSE);
    }
    double ns = 0;
    u32 shade = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        ++shade;
        if (kind == kTextured) {
            gxtest::texturedQuad(&tex, 0, 0, kFillW, kFillH, GX_MODULATE, 0, 0, 7.5f, 5.5f);
        } else {
            // Each quad nearer than the last, so the depth test passes.
            gxtest::quad(0, 0, kFillW, kFillH, gxtest::rgba(shade & 255, 40, 90), -1000.0f + f32(shade % 999));
        }
        gxHostEfbPixel(0, 0);  // waits for the drawing
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (kind == kDepthFlat && shade % 999 == 0) gxHostClearEfb(0, 0, kFillW, kFillH, GXColor{0, 0, 0, 255}, 0xFFFFFF, false, true);
    }
    gFillRate[kind] = kFillPixels * double(st.iterations()) / (ns * 1e-9);
    st.counters["Mpixels_per_s"] = gFillRate[kind] * 1e-6;
    gxHostSetRasterThreads(4);
}
BENCHMARK(BM_Fill)->Arg(kFlat)->Arg(kDepthFlat)->Arg(kTextured);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("20,000-triangle frame / 16.7 ms = %.3f alone, %.3f with 4 workers\n", gFraction[0], gFraction[1]);
    std::printf("memset: %.2f Gpixels/s\n", gMemsetRate * 1e-9);
    for (int k = 0; k < 3; ++k)
        std::printf("fill, one thread, %s: %.0f Mpixels/s = %.3f of memset\n", kFillNames[k], gFillRate[k] * 1e-6,
                    gMemsetRate > 0 ? gFillRate[k] / gMemsetRate : 0.0);
    return 0;
}
