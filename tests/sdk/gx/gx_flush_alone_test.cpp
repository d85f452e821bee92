// Flushes of few jobs while the workers sleep: the producer draws them alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_state.h"
#include "tests/sdk/gx/gx_test_util.h"

namespace {

using namespace gxtest;

// Quads of two pixels square along the picture, each its own colour.
void smallQuads(u32 count, u32 seed) {
    if (count == 0) return;
    GXBegin(GX_QUADS, GX_VTXFMT0, u16(4 * count));
    for (u32 i = 0; i < count; ++i) {
        const f32 x = f32((i * 37 + seed) % 630), y = f32((i * 53 + seed * 3) % 470);
        const f32 xs[4] = {x, x + 2, x + 2, x}, ys[4] = {y, y, y + 2, y + 2};
        for (int k = 0; k < 4; ++k) {
            GXPosition3f32(xs[k], ys[k], -1.0f);
            GXColor1u32(__builtin_bswap32(rgba(u8(i), u8(seed), 77)));
        }
    }
    GXEnd();
}

// Who ran a task: its thread and the worker and workers it was given.
struct TaskRun {
    std::thread::id thread;
    int worker, workers;
};
struct Runs {
    std::mutex lock;
    std::vector<TaskRun> runs;
};
void noteRun(void* p, int worker, int workers) {
    Runs& r = *static_cast<Runs*>(p);
    const std::lock_guard<std::mutex> hold(r.lock);
    r.runs.push_back({std::this_thread::get_id(), worker, workers});
}

// Flushes of few small jobs (drawn by this thread alone while the workers
// sleep) and of many, then a task: the task runs once on each of the four
// workers, whatever the flushes before, and every quad is in the frame.
TEST(GxFlushAlone, TasksAfterFlushesOfFewJobsRunOnEveryWorker) {
    gxHostSetRasterThreads(4);
    GXInit(nullptr, 0);
    setup2D();
    smallQuads(300, 1);  // the workers start, and the flush leaves them asleep
    GXDrawDone();
    const std::vector<std::vector<u32>> cases = {
        {1}, {3, 1, 2}, {gxi::kRasterAloneJobs}, {gxi::kRasterAloneJobs + 1, 2}, {2000, 1}, {}, {5, 5, 5, 5},
    };
    u32 seed = 2;
    for (const std::vector<u32>& flushes : cases) {
        for (u32 quads : flushes) {
            ++seed;
            smallQuads(quads, seed);
            GXDrawDone();
            // The last quad drawn, whole and on top.
            const u32 last = quads - 1;
            const int x = int((last * 37 + seed) % 630) + 1, y = int((last * 53 + seed * 3) % 470) + 1;
            EXPECT_EQ(gxHostEfbPixel(x, y), rgba(u8(last), u8(seed), 77)) << quads << " " << seed;
        }
        Runs runs;
        gxi::runOnRows(noteRun, &runs);
        ASSERT_EQ(runs.runs.size(), 4u) << flushes.size();
        std::vector<int> workers;
        for (const TaskRun& r : runs.runs) {
            EXPECT_NE(r.thread, std::this_thread::get_id());
            EXPECT_EQ(r.workers, 4);
            workers.push_back(r.worker);
        }
        std::sort(workers.begin(), workers.end());
        EXPECT_EQ(workers, (std::vector<int>{0, 1, 2, 3})) << flushes.size();
    }
}

// Runs of jobs of many sizes about the limit (quads of bytes, quads of
// floats, triangles, table-driven triangles), each ended by a texture copy
// (clearing every other time), a frame-buffer read or a wait: the frame and
// the copies are the same for any number of workers as alone.
std::vector<u32> runsOfManySizes(int workers) {
    gxHostSetRasterThreads(workers);
    const TexturedQuadScene scene;
    indexedColours();
    const u32 a = gxi::kRasterAloneJobs;
    const u32 sizes[] = {1, 3, a - 1, a, a + 1, 2, 700, 5, 0, a - 2, 2500, 1, a, 9};
    u32 seed = 99;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::vector<u32> out;
    std::vector<u16> tex(64 * 48);
    u32 pixel = 0;
    for (size_t run = 0; run < std::size(sizes); ++run) {
        for (u32 i = 0; i < sizes[run]; ++i) {
            const int form = int(rnd() % 6);  // 0-2: held, 3: a colour by index, 4: triangles, 5: table-driven
            GXSetNumTevStages(form == 5 ? 2 : 1);
            if (form == 5) {
                GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
                GXSetTevOp(GX_TEVSTAGE1, GX_PASSCLR);
            }
            GXSetBlendMode(i % 2 ? GX_BM_BLEND : GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
            const f32 x = f32(rnd() % 620), y = f32(rnd() % 460), s = f32(rnd() % 40 + 3), z = -f32(rnd() % 900 + 1);
            const f32 xs[4] = {x, x + s, x + s, x}, ys[4] = {y, y, y + s * 0.75f, y + s * 0.75f};
            const u8 first = u8(rnd());
            auto corner = [&](int k) {
                GXPosition3f32(xs[k], ys[k], z);
                if (form == 3 && k == 2) GXColor1x8(u8(i % 4));
                else GXColor4u8(u8(first + 16 * k + 1), u8(first + 16 * k + 5), u8(first + 16 * k + 9), 200);
                GXTexCoord2f32(xs[k] / 16.0f, ys[k] / 16.0f);
            };
            quadOrTriangles(form >= 4, corner);
        }
        switch (run % 3) {
            case 0:
                GXSetTexCopySrc(u16(rnd() % 500), u16(rnd() % 400), 64, 48);
                GXSetTexCopyDst(64, 48, GX_TF_RGB565, GX_FALSE);
                GXCopyTex(tex.data(), run % 2 == 0 ? GX_TRUE : GX_FALSE);
                out.insert(out.end(), tex.begin(), tex.end());
                break;
            case 1:
                gxHostReadEfb(int(rnd() % 600), int(rnd() % 440), 1, 1, &pixel, nullptr);
                out.push_back(pixel);
                break;
            default:
                GXDrawDone();
        }
    }
    const std::vector<u32> frame = frameColourAndDepth();
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

TEST(GxFlushAlone, RunsOfManySizesDrawAsAloneWithAnyWorkers) {
    const std::vector<u32> alone = runsOfManySizes(0);
    for (int workers : {2, 3, 4, 8}) {
        const std::vector<u32> drawn = runsOfManySizes(workers);
        ASSERT_EQ(drawn.size(), alone.size()) << workers;
        size_t differ = 0, first = 0;
        for (size_t i = drawn.size(); i-- > 0;)
            if (drawn[i] != alone[i]) ++differ, first = i;
        EXPECT_EQ(differ, 0u) << workers << " workers, first at " << first;
    }
    gxHostSetRasterThreads(4);
}

}  // namespace
