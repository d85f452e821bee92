// When the rasterizer's worker threads run: only once something is drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/sdk/gx/gx_test_util.h"

namespace {

using namespace gxtest;

int threadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Runs in a program started afresh (the death-test style), so it sees the
// threads as they are at start: exit status 0 when every step held.
int startUpSteps() {
    if (threadCount() != 1) return 1;  // nothing runs before main
    setenv("GX_RASTER_THREADS", "3", 1);
    GXInit(nullptr, 0);
    setup2D();
    GXSetDrawSync(1);
    if (threadCount() != 1) return 2;  // set-up and flushes start nothing
    quad(10, 10, 50, 50, rgba(255, 0, 0));
    GXDrawDone();
    if (threadCount() != 4) return 3;  // the first drawing starts the workers
    if (gxHostEfbPixel(20, 20) != rgba(255, 0, 0)) return 4;
    return 0;
}

TEST(GxWorkers, StartWithTheFirstDrawing) {
    EXPECT_EXIT(std::exit(startUpSteps()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
