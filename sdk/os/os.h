#pragma once
// Operating-system stand-in: the memory arena and its heaps, the time base,
// the debug console, panics and the error handlers.
#include "sdk/os/os_types.h"

// --- start-up --------------------------------------------------------------
void OSInit();

// --- arena and heaps -------------------------------------------------------
// One arena of a console-like size, 32-byte aligned, handed out by the
// heaps below. OSInitAlloc may be called again: it forgets every heap.
inline constexpr u32 kOSArenaSize = 24u * 1024u * 1024u;

typedef int OSHeapHandle;

void* OSGetArenaLo();
void* OSGetArenaHi();
void OSSetArenaLo(void* lo);
void OSSetArenaHi(void* hi);

// Reserves the heap table at arenaStart; returns the new low end of the arena.
void* OSInitAlloc(void* arenaStart, void* arenaEnd, int maxHeaps);
// A heap over [start, end) (inside the arena); -1 when none can be made.
OSHeapHandle OSCreateHeap(void* start, void* end);
void OSDestroyHeap(OSHeapHandle heap);
OSHeapHandle OSSetCurrentHeap(OSHeapHandle heap);
OSHeapHandle OSGetCurrentHeap();
// 32-byte aligned block or null when the heap has no room.
void* OSAllocFromHeap(OSHeapHandle heap, u32 size);
// A pointer the heap did not hand out (or already freed) is reported and left alone.
void OSFreeToHeap(OSHeapHandle heap, void* ptr);
// Bytes still free in the heap (-1 for a bad handle).
long OSCheckHeap(OSHeapHandle heap);

// --- time ------------------------------------------------------------------
typedef s64 OSTime;
typedef u32 OSTick;

struct OSBootInfo {
    u32 memorySize;
    u32 busClockSpeed;
    u32 cpuClockSpeed;
};
const OSBootInfo* OSGetBootInfo();

#define OS_BUS_CLOCK (OSGetBootInfo()->busClockSpeed)
#define OS_TIMER_CLOCK (OS_BUS_CLOCK / 4)

// Ticks since 2000-01-01 00:00:00 of the console's (the host's local) clock.
OSTime OSGetTime();
// The low 32 bits of the same clock.
OSTick OSGetTick();

struct OSCalendarTime {
    int sec;   // 0-59
    int min;   // 0-59
    int hour;  // 0-23
    int mday;  // 1-31
    int mon;   // 0-11
    int year;  // four digits
    int wday;  // 0-6, Sunday 0
    int yday;  // 0-365
    int msec;  // 0-999
    int usec;  // 0-999
};
void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td);

// --- debug console, panic --------------------------------------------------
void OSReport(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Host tools: each report's text goes to the hook instead of standard error
// (null: standard error again).
using OSHostReportHook = void (*)(const char* text);
void OSHostSetReportHook(OSHostReportHook hook);
// Prints where and why to standard error and ends the program.
[[noreturn]] void OSPanic(const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
inline constexpr int kOSPanicExitStatus = 3;

// --- processor errors ------------------------------------------------------
typedef u16 OSError;
inline constexpr OSError OS_ERROR_PROTECTION = 15;
inline constexpr OSError OS_ERROR_FPE = 16;
inline constexpr OSError OS_ERROR_MAX = 17;

// FPSCR exception and enable bits of the console's floating-point unit.
inline constexpr u32 FPSCR_FX = 0x80000000u;
inline constexpr u32 FPSCR_VX = 0x20000000u;
inline constexpr u32 FPSCR_OX = 0x10000000u;
inline constexpr u32 FPSCR_UX = 0x08000000u;
inline constexpr u32 FPSCR_ZX = 0x04000000u;
inline constexpr u32 FPSCR_XX = 0x02000000u;
inline constexpr u32 FPSCR_VXSNAN = 0x01000000u;
inline constexpr u32 FPSCR_VXISI = 0x00800000u;
inline constexpr u32 FPSCR_VXIDI = 0x00400000u;
inline constexpr u32 FPSCR_VXZDZ = 0x00200000u;
inline constexpr u32 FPSCR_VXIMZ = 0x00100000u;
inline constexpr u32 FPSCR_VXVC = 0x00080000u;
inline constexpr u32 FPSCR_VXSOFT = 0x00000400u;
inline constexpr u32 FPSCR_VXSQRT = 0x00000200u;
inline constexpr u32 FPSCR_VXCVI = 0x00000100u;
inline constexpr u32 FPSCR_VE = 0x80;
inline constexpr u32 FPSCR_OE = 0x40;
inline constexpr u32 FPSCR_UE = 0x20;
inline constexpr u32 FPSCR_ZE = 0x10;
inline constexpr u32 FPSCR_XE = 0x08;

struct OSContext {
    u32 gpr[32];
    u32 cr, lr, ctr, xer;
    f64 fpr[32];
    u32 fpscr;
    u32 srr0;  // address of the faulting instruction
    u32 srr1;
};

typedef void (*OSErrorHandler)(OSError error, OSContext* context, u32 dsisr, u32 dar);
// Returns the handler it replaces. Errors at or past OS_ERROR_MAX are refused.
OSErrorHandler OSSetErrorHandler(OSError error, OSErrorHandler handler);
// Host floating point never traps; the enable bits are kept so the error
// path can be driven by OSRaiseError.
void OSSetFPSCR(u32 fpscr);
u32 OSGetFPSCR();
// Delivers an error to its handler as the processor would (0 when none is set).
BOOL OSRaiseError(OSError error, OSContext* context, u32 dsisr, u32 dar);
