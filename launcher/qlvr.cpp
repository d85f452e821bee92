/*
 * Brings up the console libraries, carves out the main heap and runs the frame loop that drives
 * the state controller. LauncherMain calls LauncherStartUp once and then repeats LauncherFrame.
 * The start-up order matters: the memory comes before the graphics and the images, and the drive
 * screens are enabled only after heap, input, graphics and font have been set up. The pieces share
 * the one global QLVR, whose last clock reading passes from each frame to the next.
 */
#include "launcher/qlvr.h"

#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/screens/disc.h"
#include "launcher/screens/states.h"
#include "launcher/trace.h"
#include "sdk/audio/ai.h"
#include "sdk/audio/ar.h"
#include "sdk/audio/arq.h"
#include "sdk/audio/ax.h"
#include "sdk/card/card.h"
#include "sdk/dvd/dvd_drive.h"
#include "sdk/os/os.h"
#include "sdk/os/os_font.h"
#include "sdk/os/os_reset.h"
#include "sdk/pad/pad.h"
#include "sdk/vi/vi.h"

CQLVR* CQLVR::m_pInst = nullptr;
CQLVR QLVR;
sMEMX* pGCMemxMain = nullptr;
u32 gbGameStarted = 0;

// The CStateBase statics written here have constant initialisers, so they already exist whatever
// order the global constructors run in.
CQLVR::CQLVR() : m_Memx{} {
    m_pInst = this;
    CStateBase::m_SelectionChangeSpeed = 7.0f;
    CStateBase::m_StickPos = 0.0f;
    CStateBase::m_AButtonFlash = 0.0f;
}

u64 mscGetTickMicro() {
    // This is ticks * 1000000 / clock with the factor 125000 cancelled out, so the product
    // overflows 64 bits far later than it would with the full factor.
    const u64 ticks = u64(OSGetTime());
    return ticks * 8 / (OS_TIMER_CLOCK / 125000);
}

void mscWaitTickMicro(u64) {}

// 10000 microseconds are raised to 16666 and give 0.016666 s; a stall of a whole second is cut to
// 166660 and gives 0.16666 s. A long disc screen therefore cannot make the animations leap.
float mscFrameStep(u64 previous, u64 now) {
    const u64 elapsed64 = now >= previous ? now - previous : now + (~u64(0) - previous);
    u32 elapsed = u32(elapsed64);
    if (elapsed < 16666) {
        mscWaitTickMicro(16666 - elapsed);
        elapsed = 16666;
    } else if (elapsed > 166660) {
        elapsed = 166660;
    }
    return float(elapsed) / 1000000.0f;
}

namespace {

u32 sArTable[12];

void startConsole() {
    OSInit();
    DVDInit();
    VIInit();
    PADInit();
    CARDInit();
    SetErrorLanguage();
    ARInit(sArTable, 12);
    AIInit(nullptr);
    AXInit();
    ARQInit();
    hlpTRACE2("Starting up\n");
}

void setUpMemory(CQLVR& app) {
    // OSInitAlloc keeps its heap table at the bottom of the arena and returns the first address
    // after it, so the arena start has to move up before the heap is laid out.
    void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 1);
    OSSetArenaLo(lo);
    // The start is rounded up and the end down to 32 bytes: 0x80001234 becomes 0x80001240.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(lo) + 31) & ~uintptr_t(31);
    const uintptr_t end = reinterpret_cast<uintptr_t>(OSGetArenaHi()) & ~uintptr_t(31);
    app.m_HeapHandle = OSCreateHeap(reinterpret_cast<void*>(start), reinterpret_cast<void*>(end));
    OSSetCurrentHeap(app.m_HeapHandle);
    // The arena is now empty, so a later arena allocation cannot overlap the heap.
    OSSetArenaLo(reinterpret_cast<void*>(end));
    app.m_pHeapBlock = OSAllocFromHeap(app.m_HeapHandle, kLauncherHeapSize);
    if (!app.m_pHeapBlock) OSPanic(__FILE__, __LINE__, "launcher: no room for the main heap");
    memxInitialize(&app.m_Memx, app.m_pHeapBlock, kLauncherHeapSize, 32, "Global");
    // One block serves two users: 1228800 bytes of scratch followed by 450560 bytes of frame
    // memory, together 1679360. A change to one size must be carried into the other numbers.
    u8* block = static_cast<u8*>(memxAllocate(1679360, __FILE__, "scratch", __LINE__, &app.m_Memx));
    memxScratchCreate(block, 1228800);
    memFrame_Initialize(block ? block + 1228800 : nullptr, 450560);
    pGCMemx = pGCMemxMain = &app.m_Memx;
}

}  // namespace

void LauncherFrame() {
    CQLVR& app = QLVR;
    app.m_Input.BeginFrameUpdate();
    app.m_Input.m_Stack.UpdateControllers(0, &app.m_Input);
    cINPCONTEXT_CONSOLE::CheckPADS();
    const u64 now = mscGetTickMicro();
    const float dt = mscFrameStep(app.m_PrevMicro, now);
    app.m_PrevMicro = now;
    gStateController.DoUpdate(dt);
    app.m_Gfx.BeginGfxTask();
    gStateController.DoDraw();
    app.m_Gfx.EndGfxTask();
    app.m_Gfx.BlitAndFlip();
    app.m_Input.EndFrameUpdate();
}

void LauncherStartUp(int licenceFrames) {
    CQLVR& app = QLVR;
    OSHostSetFontRom(LAUNCHER_ROM_FONT, LAUNCHER_ROM_FONT_size);
    startConsole();
    SetRunFromDisc();
    // After our own disc-change reset the game on the new disc boots at once.
    // Nothing is set up yet, so a drive problem here means "not now" and the
    // normal start-up follows.
    if (OSGetResetCode() & 1) {
        SetDriveScreensReady(false);
        // Passing the running disc makes RunDol take its boot branch, not the disc change.
        RunDol(GetRunFromDisc());
        OSReport("launcher: the game cannot be booted now; starting normally\n");
    }
    setUpMemory(app);
    app.m_Input.Initialize(0, 0);
    if (app.m_Gfx.Create(&app.m_Memx, 0, 640, 480, 0, 1, 0)) app.m_Gfx.SetViewport(0, 0, 640, 480, 0);
    DVDSetAutoFatalMessaging(TRUE);
    const u32 fontBytes = OSGetFontEncode() == OS_FONT_ENCODE_SJIS ? OS_FONT_SIZE_SJIS : OS_FONT_SIZE_ANSI;
    auto* font = static_cast<OSFontHeader*>(memxAllocate(fontBytes, __FILE__, "font", __LINE__, &app.m_Memx));
    // If this fails the font pointer stays null and DrawString draws nothing.
    if (font && OSInitFont(font)) CStateBase::m_FontData = font;
    SetDriveScreensReady(true);
    DisplayLicenceScreen(licenceFrames);
    CStateBase::m_pScratch = memxAllocate(1048576, __FILE__, "states", __LINE__, &app.m_Memx);
    CStateBase::SetNextState(&StateKVRSplash);
    // Runs the splash once ahead of the loop: it loads the logo here and leaves the other images
    // to the first frame.
    gStateController.DoUpdate(0.016f);
    mthInitializeModule();
    DVDChangeDir("..");
    memFrame_ResetStats();
    // Read again here so that the first frame's step does not include the start-up time.
    app.m_PrevMicro = mscGetTickMicro();
    gbGameStarted = 1;
    app.m_Gfx.SetRenderEnviro(1);
}

void LauncherMain() {
    LauncherStartUp(kLicenceFrames);
    for (;;) LauncherFrame();
}
