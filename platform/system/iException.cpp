/*
 * Handles two kinds of processor error: floating-point exceptions are reported by cause and
 * stepped over, while for memory protection errors the error and its context are kept in two
 * globals.
 */
#include "platform/system/iException.h"

OSError last_error;
OSContext* last_context;

namespace {

// The enable bits (FPSCR bits 24-28) line up with the exception bits 22 places higher.
constexpr int kEnableToException = 22;

struct Detail {
    u32 bit;
    const char* text;
};

constexpr Detail kInvalidDetails[] = {
    {FPSCR_VXSNAN, "SNaN\n"},
    {FPSCR_VXISI, "Infinity - Infinity\n"},
    {FPSCR_VXIDI, "Infinity / Infinity\n"},
    {FPSCR_VXZDZ, "0 / 0\n"},
    {FPSCR_VXIMZ, "Infinity * 0\n"},
    {FPSCR_VXVC, "Invalid compare\n"},
    {FPSCR_VXSOFT, "Software request\n"},
    {FPSCR_VXSQRT, "Invalid square root\n"},
    {FPSCR_VXCVI, "Invalid integer convert\n"},
};

constexpr Detail kClasses[] = {
    {FPSCR_OX, "FPE: Overflow\n"},
    {FPSCR_UX, "FPE: Underflow\n"},
    {FPSCR_ZX, "FPE: Zero division\n"},
    {FPSCR_XX, "FPE: Inexact result\n"},
};

}  // namespace

void FloatingPointErrorHandler(OSError, OSContext* context, u32, u32) {
    if (!context) return;
    const u32 fpscr = context->fpscr;
    // Keeps the exceptions whose enable bit is set: FPSCR_VE, 0x80, shifted by 22 gives
    // 0x20000000, the place of FPSCR_VX.
    const u32 raised = fpscr & ((fpscr & (FPSCR_VE | FPSCR_OE | FPSCR_UE | FPSCR_ZE | FPSCR_XE)) << kEnableToException);
    if (raised & FPSCR_VX) {
        OSReport("FPE: Invalid operation: ");
        // The single causes have no enable bits of their own, so they are tested in the full
        // register.
        for (const Detail& d : kInvalidDetails)
            if (fpscr & d.bit) OSReport("%s", d.text);
    }
    for (const Detail& d : kClasses)
        if (raised & d.bit) OSReport("%s", d.text);
    // Instructions are 4 bytes long; without the step the same one would run again on return.
    context->srr0 += 4;
}

void MemoryProtectionErrorHandler(OSError error, OSContext* context, u32, u32) {
    last_error = error;
    // Keeps the pointer, not a copy of the context.
    last_context = context;
}
