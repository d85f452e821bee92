// When the rasterizer's worker threads run: only once something is drawn.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_state.h"
#include "tests/sdk/gx/gx_test_util.h"

namespace {

using namespace gxtest;

// The rasterizer's workers among the process's threads, by their name: a
// sanitizer's own threads are not counted.
int workerCount() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name == kGxRasterWorkerName ? 1 : 0;
    }
    return n;
}

// Runs in a program started afresh (the death-test style), so it sees the
// threads as they are at start: exit status 0 when every step held.
int startUpSteps() {
    if (workerCount() != 0) return 1;  // nothing runs before main
    setenv("GX_RASTER_THREADS", "3", 1);
    GXInit(nullptr, 0);
    setup2D();
    GXSetDrawSync(1);
    if (workerCount() != 0) return 2;  // set-up and flushes start nothing
    quad(10, 10, 50, 50, rgba(255, 0, 0));
    GXDrawDone();
    if (workerCount() != 3) return 3;  // the first drawing starts the workers
    if (gxHostEfbPixel(20, 20) != rgba(255, 0, 0)) return 4;
    return 0;
}

TEST(GxWorkers, StartWithTheFirstDrawing) {
    EXPECT_EXIT(std::exit(startUpSteps()), ::testing::ExitedWithCode(0), "");
}

// Runs of small textured, depth-tested quads (some turned away, some past
// the sides, some blended), each run drawn with the workers the table gives
// for it (-1: as they are), with a frame-buffer read, a texture copy (every
// other one clearing) and a display copy between them. Gives a checksum of
// the reads, the copies and the whole frame buffer.
u64 drawnScene(const std::vector<int>& workersOfRun) {
    if (workersOfRun[0] >= 0) gxHostSetRasterThreads(workersOfRun[0]);
    const TexturedQuadScene scene;
    u32 seed = 4242;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::vector<u16> copy(64 * 48);
    u64 sum = 0;
    for (size_t run = 0; run < workersOfRun.size(); ++run) {
        if (workersOfRun[run] >= 0) gxHostSetRasterThreads(workersOfRun[run]);
        const bool blended = run % 2 == 1;
        GXSetBlendMode(blended ? GX_BM_BLEND : GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4 * 1500);
        for (int i = 0; i < 1500; ++i) {
            const f32 x = f32(rnd() % 640), y = f32(rnd() % 480), w = f32(rnd() % 30 + 1), h = f32(rnd() % 30 + 1);
            const f32 out = i % 97 == 0 ? 3000.0f : 0.0f, z = -f32(rnd() % 900 + 1);
            const f32 xs[4] = {x - out, x + w, x + w, x - out}, ys[4] = {y, y, y + h, y + h};
            const u8 r = u8(rnd()), g = u8(rnd());
            for (int k = 0; k < 4; ++k) {
                const int c = i % 11 == 0 ? 3 - k : k;
                GXPosition3f32(xs[c], ys[c], z);
                GXColor4u8(r, g, u8(60 * k), u8(128 + 40 * k));
                GXTexCoord2f32(xs[c] / 16.0f, ys[c] / 16.0f);
            }
        }
        GXEnd();
        sum = sum * 31 + gxHostEfbPixel(rnd() % 640, rnd() % 480);
        GXSetTexCopySrc(u16(rnd() % 500), u16(rnd() % 400), 64, 48);
        GXSetTexCopyDst(64, 48, GX_TF_RGB565, GX_FALSE);
        GXCopyTex(copy.data(), run % 2 == 0 ? GX_TRUE : GX_FALSE);
        for (u16 t : copy) sum = sum * 7 + t;
    }
    std::vector<u16> xfb(640 * 480);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, 480);
    GXCopyDisp(xfb.data(), GX_FALSE);
    for (u16 t : xfb) sum = sum * 5 + t;
    for (int py = 0; py < 480; ++py)
        for (int px = 0; px < 640; ++px) sum = sum * 1000003u + gxHostEfbPixel(px, py) + gxHostEfbDepth(px, py);
    return sum;
}

// The picture is the same whatever the number of workers, and when it
// changes between runs of one frame.
TEST(GxWorkers, AnyNumberOfWorkersDrawsTheSamePicture) {
    const u64 alone = drawnScene({0, 0, 0, 0});
    const std::vector<std::vector<int>> cases = {
        {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5},
        {6, 6, 6, 6}, {7, 7, 7, 7}, {8, 8, 8, 8}, {8, 2, 5, 0}, {3, 0, 7, 4},
    };
    for (const std::vector<int>& workers : cases)
        EXPECT_EQ(drawnScene(workers), alone) << workers[0] << " " << workers[1] << " " << workers[2] << " " << workers[3];
    gxHostSetRasterThreads(4);
}

// Quads queued right before each copy, most of them low in the picture, so
// a worker whose rows are drawn starts its copy while others still draw:
// two filtered display copies that clear, then a texture copy that clears
// rows across band edges. Gives a checksum of the copies and the frame buffer.
u64 copiedRightAfterDrawing(int workers) {
    gxHostSetRasterThreads(workers);
    const TexturedQuadScene scene;
    u32 seed = 77;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    auto drawQuads = [&](int count) {
        GXBegin(GX_QUADS, GX_VTXFMT0, u16(4 * count));
        for (int i = 0; i < count; ++i) {
            const f32 x = f32(rnd() % 600), y = f32(i % 4 ? 380 + rnd() % 90 : rnd() % 470), s = f32(rnd() % 40 + 8);
            const f32 z = -f32(rnd() % 900 + 1);
            const f32 xs[4] = {x, x + s, x + s, x}, ys[4] = {y, y, y + s, y + s};
            for (int k = 0; k < 4; ++k) {
                GXPosition3f32(xs[k], ys[k], z);
                GXColor4u8(u8(rnd()), u8(rnd()), u8(40 * k), 255);
                GXTexCoord2f32(xs[k] / 16.0f, ys[k] / 16.0f);
            }
        }
        GXEnd();
    };
    u64 sum = 0;
    const u8 soft[7] = {8, 8, 10, 12, 10, 8, 8};
    GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, soft);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, 480);
    GXSetCopyClear(GXColor{9, 8, 7, 255}, 0xFFFFFF);
    std::vector<u16> xfb(640 * 480);
    for (int copy = 0; copy < 2; ++copy) {
        drawQuads(3000);
        GXCopyDisp(xfb.data(), GX_TRUE);
        for (u16 t : xfb) sum = sum * 5 + t;
    }
    drawQuads(3000);
    std::vector<u16> tex(64 * 48);
    GXSetTexCopySrc(100, 370, 64, 48);
    GXSetTexCopyDst(64, 48, GX_TF_RGB565, GX_FALSE);
    GXCopyTex(tex.data(), GX_TRUE);
    for (u16 t : tex) sum = sum * 7 + t;
    for (u32 p : frameColourAndDepth()) sum = sum * 1000003u + p;
    return sum;
}

TEST(GxWorkers, CopiesRightAfterDrawingAreTheSameForAnyWorkers) {
    const u64 alone = copiedRightAfterDrawing(0);
    for (int workers : {2, 3, 4, 5, 6, 8}) EXPECT_EQ(copiedRightAfterDrawing(workers), alone) << workers;
    gxHostSetRasterThreads(4);
}

// Quads held as their colours' bytes, every byte of a quad's sent its own;
// quads whose colours are floats (a corner's colour sent by index); and
// triangles, all in one queue, under draw states that change every few quads
// (blended or not, depth written or not), a texture copy at the end. Gives
// the frame's colours and depths.
std::vector<u32> mixedJobs(int workers) {
    gxHostSetRasterThreads(workers);
    const TexturedQuadScene scene;
    indexedColours();
    u32 seed = 2024;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 2400; ++i) {
        if (i % 3 == 0) {
            GXSetBlendMode(i % 2 ? GX_BM_BLEND : GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
            GXSetZMode(GX_TRUE, GX_LEQUAL, i % 5 != 0);
        }
        const f32 x = f32(rnd() % 620), y = f32(rnd() % 460), s = f32(rnd() % 28 + 3), z = -f32(rnd() % 900 + 1);
        const f32 xs[4] = {x, x + s, x + s, x}, ys[4] = {y, y, y + s * 0.75f, y + s * 0.75f};
        const u8 first = u8(rnd());
        const int form = i % 5;  // 0-2: held, 3: a colour by index, 4: triangles
        auto corner = [&](int k) {
            GXPosition3f32(xs[k], ys[k], z);
            if (form == 3 && k == 2) GXColor1x8(u8(i % 4));
            else GXColor4u8(u8(first + 16 * k + 1), u8(first + 16 * k + 5), u8(first + 16 * k + 9), u8(first + 16 * k + 13));
            GXTexCoord2f32(xs[k] / 16.0f, ys[k] / 16.0f);
        };
        quadOrTriangles(form == 4, corner);
    }
    std::vector<u16> tex(64 * 48);
    GXSetTexCopySrc(300, 200, 64, 48);
    GXSetTexCopyDst(64, 48, GX_TF_RGB565, GX_FALSE);
    GXCopyTex(tex.data(), GX_FALSE);
    std::vector<u32> frame = frameColourAndDepth();
    frame.insert(frame.end(), tex.begin(), tex.end());
    return frame;
}

TEST(GxWorkers, QuadsOfBytesOfFloatsAndTrianglesInOneQueueDrawAsAlone) {
    const std::vector<u32> alone = mixedJobs(0);
    for (int workers : {2, 3, 4}) {
        const std::vector<u32> drawn = mixedJobs(workers);
        ASSERT_EQ(drawn.size(), alone.size());
        size_t differ = 0, first = 0;
        for (size_t i = drawn.size(); i-- > 0;)
            if (drawn[i] != alone[i]) ++differ, first = i;
        EXPECT_EQ(differ, 0u) << workers << " workers, first at " << first;
    }
    gxHostSetRasterThreads(4);
}

// Triangles turned either way and one of no area on the grid (its corners
// within a sixteenth of a pixel across), under each cull mode, on the
// specialised path and the table-driven one (two stages): those the mode
// leaves out draw nothing, with workers as alone. Gives the frame's colours
// and depths.
std::vector<u32> culledTriangles(int workers, GXCullMode cull, bool tableDriven) {
    gxHostSetRasterThreads(workers);
    setup2D();
    GXSetCullMode(cull);
    if (tableDriven) {
        GXSetNumTevStages(2);
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE1, GX_PASSCLR);
    }
    struct Corner {
        f32 x, y;
    };
    const Corner corners[] = {
        {100, 100}, {200, 110}, {110, 230},      // clockwise on screen (the front)
        {300, 100}, {310, 230}, {400, 110},      // turned away
        {500, 100}, {500.02f, 300}, {500.04f, 100},  // no area once snapped
    };
    const u8 shade[] = {200, 90, 255};
    // Enough of them that the workers take them in slices.
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 9 * 40);
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 9; ++k) {
            GXPosition3f32(corners[k].x, corners[k].y + f32(i % 4), -1.0f);
            GXColor4u8(shade[k / 3], u8(i * 6), u8(k * 20), 255);
        }
    GXEnd();
    return frameColourAndDepth();
}

TEST(GxWorkers, TrianglesTheCullModeLeavesOutDrawNothingWithWorkersAsAlone) {
    struct Case {
        GXCullMode cull;
        bool front, back;  // drawn
    };
    const Case cases[] = {
        {GX_CULL_NONE, true, true},
        {GX_CULL_BACK, true, false},
        {GX_CULL_FRONT, false, true},
        {GX_CULL_ALL, false, false},
    };
    for (bool tableDriven : {false, true})
        for (const Case& c : cases) {
            const std::vector<u32> alone = culledTriangles(0, c.cull, tableDriven);
            // Inside each triangle of every copy; and between the corners of the one of no area.
            const u32 clear = alone[0];
            EXPECT_EQ(alone[130 * 640 + 130] != clear, c.front) << c.cull << " " << tableDriven;
            EXPECT_EQ(alone[130 * 640 + 330] != clear, c.back) << c.cull << " " << tableDriven;
            for (int y = 95; y < 310; ++y)
                for (int x = 495; x < 505; ++x) ASSERT_EQ(alone[y * 640 + x], clear) << x << " " << y;
            for (int workers : {2, 3, 4}) {
                const std::vector<u32> drawn = culledTriangles(workers, c.cull, tableDriven);
                EXPECT_TRUE(drawn == alone) << c.cull << " " << tableDriven << " " << workers;
            }
        }
    gxHostSetRasterThreads(4);
}

// Runs on rows (the copies, the clears) give each worker the 20-row units of
// the slices it draws first: unit u (of slice u % 8) to worker u % 8 % n.
// Every row has one worker.
TEST(GxWorkers, RunsOnRowsKeepToTheWorkersOwnSlices) {
    struct Case {
        int workers, row, worker;
    };
    const Case cases[] = {
        {1, 479, 0}, {2, 19, 0},  {2, 20, 1},  {2, 479, 1},  {3, 100, 2}, {3, 140, 1}, {3, 160, 0},
        {4, 59, 2},  {4, 80, 0},  {4, 479, 3}, {5, 100, 0},  {5, 120, 1}, {6, 140, 1}, {6, 160, 0},
        {8, 160, 0}, {8, 300, 7},
    };
    for (const Case& c : cases)
        for (int w = 0; w < c.workers; ++w)
            EXPECT_EQ(gxi::ownsRow(c.row, w, c.workers), w == c.worker) << c.workers << " " << c.row << " " << w;
    for (int n = 1; n <= 8; ++n)
        for (int y = 0; y < 480; ++y) {
            int owners = 0;
            for (int w = 0; w < n; ++w) owners += gxi::ownsRow(y, w, n) ? 1 : 0;
            EXPECT_EQ(owners, 1) << n << " " << y;
        }
}

// A child forked while the parent's workers run draws the same picture on
// its own thread, and the parent's workers go on drawing.
TEST(GxWorkers, AForkedChildDrawsAlone) {
    const u64 alone = drawnScene({0, 0});
    ASSERT_EQ(drawnScene({4, 4}), alone);
    const pid_t child = fork();
    if (child == 0) _exit(drawnScene({-1, -1}) == alone ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(drawnScene({-1, -1}), alone);
    gxHostSetRasterThreads(4);
}

// Flushes whose workers finish far apart: the producer, waiting for the
// last, goes to sleep and is woken more than once in a flush. Every flush
// must end (a lost wake-up hangs here until the test's time limit).
TEST(GxWorkers, FlushesWhoseWorkersFinishApartAllEnd) {
    gxHostSetRasterThreads(4);
    GXInit(nullptr, 0);
    setup2D();
    quad(10, 10, 50, 50, rgba(255, 0, 0));  // the workers start with the first drawing
    GXDrawDone();
    struct Ctx {
        std::atomic<u32> runs{0};
        u32 round = 0;
    } ctx;
    auto task = [](void* p, int worker, int) {
        Ctx& c = *static_cast<Ctx*>(p);
        // Each worker by its own delay, changing from round to round: 0 to 45 microseconds.
        const u32 us = ((c.round * 7 + u32(worker) * 13) % 4) * 15;
        if (us) std::this_thread::sleep_for(std::chrono::microseconds(us));
        c.runs.fetch_add(1, std::memory_order_relaxed);
    };
    constexpr u32 kRounds = 3000;
    for (ctx.round = 0; ctx.round < kRounds; ++ctx.round) gxi::runOnRows(task, &ctx);
    EXPECT_EQ(ctx.runs.load(), kRounds * 4);
}

}  // namespace
