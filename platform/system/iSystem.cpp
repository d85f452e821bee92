/*
 * Brings the console, the engine modules and the renderer up in one fixed order, and takes them
 * down again. iSystemInit names its steps to an optional observer as it goes. Two records tie the
 * stages together: MemoryFunctions, filled by iSystemInitMemory and handed to RwEngineInit, and
 * deviceConfig, filled first and handed to RwEngineOpen. The disc-error screen also reads its
 * render mode from deviceConfig. MiddlewareInit can fail without stopping start-up, whereas a
 * failed memory set-up halts the console.
 */
#include "platform/system/iSystem.h"

#include "engine/debug/xDebug.h"
#include "engine/fx/xFX.h"
#include "engine/math/xMath.h"
#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/pad/xPad.h"
#include "engine/shadow/xShadow.h"
#include "engine/sound/xSnd.h"
#include "platform/fmv/iFMV.h"
#include "platform/file/iFile.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/pad/iPad.h"
#include "platform/sound/iSnd.h"
#include "platform/system/iDlFile.h"
#include "platform/system/iException.h"
#include "platform/system/iTextureRead.h"
#include "platform/system/iTime.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/dvd/dvd.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"

RwDeviceConfig deviceConfig;
RwVideoMode sVideoMode;
GXDrawSyncCallback old_dsc;

namespace {

constexpr RwUInt32 kGraphicsFifoSize = 0x40000;
constexpr RwUInt32 kResourceArenaSize = 0x60000;
constexpr u32 kTransformFlushValue = 8;

void EmptyDrawSync(u16) {}

void (*sStartUpObserver)(const char* step) = nullptr;

void StartUpStep(const char* name) {
    if (sStartUpObserver) sStartUpObserver(name);
}

// Init allocates the ROM font from the heap, so this runs after the memory steps. It also follows
// xPadInit and xSndInit, whose modules the hooks act on. The disc layer calls these hooks around
// an error screen; the reset button calls its own copy of the sound kill just before a reset.
void TRCInit() {
    iTRCDisk::Init();
    iTRCDisk::SetPadStopRumblingFunction(iPadStopRumble);
    iTRCDisk::SetSndSuspendFunction(iSndSuspend);
    iTRCDisk::SetSndResumeFunction(iSndResume);
    iTRCDisk::SetSndKillFunction(iSndDIEDIEDIE);
    iTRCDisk::SetMovieSuspendFunction(iFMV::Suspend);
    iTRCDisk::SetMovieResumeFunction(iFMV::Resume);
    ResetButton::SetSndKillFunction(iSndDIEDIEDIE);
}

}  // namespace

void iSystemInitMemory(RwMemoryFunctions* record) {
    if (!ConsoleInitMemorySystem(record)) OSPanic("iSystem", __LINE__, "Unable to initialize memory system.\n");
}

// Set this before iSystemInit to see every step. The pointer stays in place after start-up until
// it is replaced.
void iSystemObserveStartUp(void (*observer)(const char* step)) { sStartUpObserver = observer; }

void iSystemInit(u32) {
    StartUpStep("deviceConfig");
    deviceConfig = {&GXPal528IntDf, 0, kGraphicsFifoSize};
    StartUpStep("GXSetMisc");
    GXSetMisc(GX_MT_XF_FLUSH, kTransformFlushValue);
    StartUpStep("OSInit");
    OSInit();
    StartUpStep("DVDInit");
    DVDInit();
    StartUpStep("VIInit");
    VIInit();
    // Only division by zero traps.
    StartUpStep("floating-point traps");
    // All five enable bits are cleared before the zero-divide bit is set, so nothing enabled
    // earlier survives. Invalid, overflowing, underflowing and inexact results then carry on
    // without a trap.
    OSSetFPSCR((OSGetFPSCR() & ~(FPSCR_VE | FPSCR_OE | FPSCR_UE | FPSCR_ZE | FPSCR_XE)) | FPSCR_ZE);
    OSSetErrorHandler(OS_ERROR_FPE, FloatingPointErrorHandler);
    OSSetErrorHandler(OS_ERROR_PROTECTION, MemoryProtectionErrorHandler);
    StartUpStep("ConsoleInitMemorySystem");
    iSystemInitMemory(&MemoryFunctions);
    StartUpStep("xDebugInit");
    xDebugInit();
    StartUpStep("xMemInit");
    xMemInit();
    StartUpStep("iFileInit");
    iFileInit();
    StartUpStep("iTimeInit");
    iTimeInit();
    StartUpStep("xPadInit");
    xPadInit();
    StartUpStep("xSndInit");
    xSndInit();
    StartUpStep("TRCInit");
    TRCInit();
    StartUpStep("MiddlewareInit");
    MiddlewareInit();  // the game goes on without the renderer
    StartUpStep("xMathInit");
    xMathInit();
    StartUpStep("xMath3Init");
    xMath3Init();
    StartUpStep("GXSetDrawSyncCallback");
    old_dsc = GXSetDrawSyncCallback(EmptyDrawSync);
}

// xMemExit is the last module to go, so the ones before it can still give memory back. The closing
// panic is what keeps the promise of never returning.
void iSystemExit() {
    xDebugExit();
    xMathExit();
    MiddlewareExit();
    xSndExit();
    xPadKill();
    iFileExit();
    iTimeExit();
    xMemExit();
    OSPanic("iSystem", __LINE__, "System halted. Goodbye.\n");
}

// Attaches in table order and stops at the first refusal. RenderWare accepts plugins only between
// RwEngineInit and RwEngineOpen, and the world plugin has to precede the ones that build on it.
int RWAttachPlugins() {
    RwBool (*const attach[])() = {RpWorldPluginAttach,  RpCollisionPluginAttach, RpSkinPluginAttach,
                                  RpHAnimPluginAttach,  RpMatFXPluginAttach,     RpUserDataPluginAttach,
                                  RpPTankPluginAttach};
    for (auto* a : attach)
        if (!a()) return 1;
    return 0;
}

// The engine climbs through init, open and start. A failed open is undone by a term, and a failed
// start by a close and then a term.
int MiddlewareInit() {
    if (!RwEngineInit(&MemoryFunctions, 0, kResourceArenaSize)) return 1;
    RwResourcesSetArenaSize(kResourceArenaSize);
    if (!ConsoleInstallFileSystem()) return 1;
    if (RWAttachPlugins()) return 1;
    RwEngineOpenParams params{&deviceConfig};
    if (!RwEngineOpen(&params)) {
        RwEngineTerm();
        return 1;
    }
    RwEngineGetVideoModeInfo(&sVideoMode, RwEngineGetCurrentVideoMode());
    if (!RwEngineStart()) {
        RwEngineClose();
        RwEngineTerm();
        return 1;
    }
    // Installed before the shadow and effect set-up, so a texture either of them reads by name
    // already goes through TextureRead.
    RwTextureSetReadCallBack(TextureRead);
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(rwCULLMODECULLBACK));
    xShadowInit();
    xFXInit();
    RwTextureSetMipmapping(1);
    RwTextureSetAutoMipmapping(1);
    return 0;
}

void MiddlewareExit() {
    RwEngineStop();
    RwEngineClose();
    RwEngineTerm();
}

void iVSync() { VIWaitForRetrace(); }
