#pragma once
// The launcher application: start-up of the console libraries, the memory,
// input and graphics, and the frame loop.
#include "launcher/gfx/gfx_context.h"
#include "launcher/input_pad.h"
#include "launcher/memx.h"

class CQLVR {
public:
    sMEMX m_Memx;
    cINPCONTEXT_CONSOLE m_Input;
    cGFXCONTEXT_CONSOLE m_Gfx;
    void* m_pHeapBlock = nullptr;
    int m_HeapHandle = 0;
    u64 m_PrevMicro = 0;

    static CQLVR* m_pInst;
    CQLVR();
};

extern CQLVR QLVR;
extern sMEMX* pGCMemxMain;
extern u32 gbGameStarted;

inline constexpr u32 kLauncherHeapSize = 12582912;

u64 mscGetTickMicro();
void mscWaitTickMicro(u64 micro);
// The frame's time step from the previous and current clock readings in
// microseconds: the elapsed time (wrapping as an unsigned 64-bit
// difference), its low 32 bits clamped to one to ten 60 Hz frames.
float mscFrameStep(u64 previous, u64 now);

// Start-up and the frame loop; never returns.
[[noreturn]] void LauncherMain();
// Start-up alone, with the licence notice shown for that many frames.
void LauncherStartUp(int licenceFrames);
// One frame of the loop (tests run a few of them).
void LauncherFrame();
