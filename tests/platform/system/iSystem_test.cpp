/*
 * Runs the system start-up and shut-down in child processes and judges them by exit status and
 * error output. StartUpChecks records the steps through an observer, compares their order with the
 * expected list and then checks the state each part left behind. The remaining tests cover a
 * memory set-up that fails, the halt on exit, and attaching plug-ins without an engine.
 */
#include "platform/system/iSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/system/iException.h"
#include "platform/system/iTextureRead.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/host/host_clock.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"

namespace {

// A function gives access to the list because the observer lambda captures nothing.
std::vector<std::string>& startUpOrder() {
    static std::vector<std::string> order;
    return order;
}

const std::vector<std::string> kStartUpOrder = {
    "deviceConfig", "GXSetMisc", "OSInit", "DVDInit", "VIInit", "floating-point traps", "ConsoleInitMemorySystem",
    "xDebugInit", "xMemInit", "iFileInit", "iTimeInit", "xPadInit", "xSndInit", "TRCInit", "MiddlewareInit",
    "xMathInit", "xMath3Init", "GXSetDrawSyncCallback",
};

// Start-up changes process-wide state, so it runs in a child process that
// reports by its exit status which check failed (0: all held).
int StartUpChecks() {
    iSystemObserveStartUp([](const char* step) { startUpOrder().push_back(step); });
    iSystemInit(0);
    // Removed so that the MiddlewareInit calls further down add nothing to the list.
    iSystemObserveStartUp(nullptr);
    if (startUpOrder() != kStartUpOrder) {
        for (const std::string& s : startUpOrder()) std::fprintf(stderr, "%s\n", s.c_str());
        // 100 stays clear of the numbers that step reaches, so a wrong order can be told from a
        // failed check.
        return 100;
    }
    // Counts the checks, and a failing one returns its own number: a status of 3 means the
    // floating-point trap check failed.
    int step = 1;
    if (deviceConfig.renderMode != &GXPal528IntDf || deviceConfig.reserved != 0 || deviceConfig.fifoSize != 0x40000)
        return step;
    ++step;
    if (GXGetMisc(GX_MT_XF_FLUSH) != 8) return step;
    ++step;
    // The mask picks the five exception enable bits; only division by zero may trap.
    if ((OSGetFPSCR() & 0xF8) != FPSCR_ZE) return step;
    ++step;
    // Setting a handler returns the one before it, which is how it is read here. Both handlers are
    // therefore gone for the rest of the child process.
    if (OSSetErrorHandler(OS_ERROR_FPE, nullptr) != FloatingPointErrorHandler ||
        OSSetErrorHandler(OS_ERROR_PROTECTION, nullptr) != MemoryProtectionErrorHandler)
        return step;
    ++step;
    if (psGetMemoryFunctions()->rwmalloc != _rwConsoleHeapAlloc) return step;
    ++step;
    if (xMemAlloc(gActiveHeap, 16, 0) == nullptr || xMemGetBase() != 0) return step;
    ++step;
    if (!iTRCDisk::mPadStopRumbling || !iTRCDisk::mSndSuspend || !iTRCDisk::mSndResume || !iTRCDisk::mSndKill ||
        !iTRCDisk::mMovieSuspendFunction || !iTRCDisk::mMovieResumeFunction ||
        ResetButton::mSndKill != iTRCDisk::mSndKill)
        return step;
    ++step;
    if (RwEngineGetStatus() != rwENGINESTATUSSTARTED || sVideoMode.width != 640 || sVideoMode.height != 528)
        return step;
    ++step;
    RwCullMode cull{};
    if (RwTextureGetReadCallBack() != TextureRead || !RwRenderStateGet(rwRENDERSTATECULLMODE, &cull) ||
        cull != rwCULLMODECULLBACK || !RwTextureGetMipmapping() || !RwTextureGetAutoMipmapping())
        return step;
    ++step;
    if (old_dsc != nullptr || GXGetDrawSyncCallback() == nullptr) return step;
    ++step;
    // A second start of the renderer fails and says so; shutting it down lets it start again.
    if (MiddlewareInit() != 1) return step;
    ++step;
    // The renderer has to be back in its idle state before MiddlewareInit can succeed again.
    MiddlewareExit();
    if (RwEngineGetStatus() != rwENGINESTATUSIDLE || MiddlewareInit() != 0) return step;
    ++step;
    HostClockSetFast(true);
    const u32 r = VIGetRetraceCount();
    iVSync();
    if (VIGetRetraceCount() != r + 1) return step;
    return 0;
}

TEST(ISystem, StartUpRunsInItsFixedOrder) {
    // The result becomes the child's exit status, so a failure report names the check by its
    // number.
    EXPECT_EXIT(std::exit(StartUpChecks()), ::testing::ExitedWithCode(0), "");
}

TEST(ISystem, FailedMemorySetUpPanics) {
    EXPECT_EXIT(iSystemInitMemory(nullptr), ::testing::ExitedWithCode(kOSPanicExitStatus),
                "iSystem.*Unable to initialize memory system");
}

TEST(ISystem, ExitShutsDownAndHalts) {
    EXPECT_EXIT(
        {
            iSystemInit(0);
            iSystemExit();
        },
        ::testing::ExitedWithCode(kOSPanicExitStatus), "iSystem");
}

TEST(ISystem, AttachFailsOutsideTheEngineSetUp) {
    // With no engine initialised no plug-in can attach.
    EXPECT_EQ(RWAttachPlugins(), 1);
}

}  // namespace
