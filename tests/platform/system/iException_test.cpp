/*
 * Calls the two error handlers directly with a made-up context and checks what they leave behind:
 * printed text and a moved resume address for floating-point errors, recorded arguments for memory
 * protection.
 */
#include "platform/system/iException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IException, FloatingPointHandlerPrintsEnabledExceptionsAndResumes) {
    struct Case {
        u32 fpscr;
        const char* text;
    };
    // An exception is printed only if its enable bit and its raised bit are both set. The causes
    // of an invalid operation share one "FPE:" prefix, each on a line of its own.
    const Case cases[] = {
        {FPSCR_ZE | FPSCR_ZX, "FPE: Zero division\n"},
        {FPSCR_ZX | FPSCR_OX, ""},  // raised but not enabled
        {FPSCR_ZE | FPSCR_OX, ""},  // enabled but not raised
        {FPSCR_VE | FPSCR_VX | FPSCR_VXZDZ | FPSCR_VXSQRT, "FPE: Invalid operation: 0 / 0\nInvalid square root\n"},
        {FPSCR_VE | FPSCR_OE | FPSCR_UE | FPSCR_ZE | FPSCR_XE | FPSCR_VX | FPSCR_OX | FPSCR_UX | FPSCR_ZX |
             FPSCR_XX | FPSCR_VXSNAN | FPSCR_VXISI | FPSCR_VXIDI | FPSCR_VXIMZ | FPSCR_VXVC | FPSCR_VXSOFT |
             FPSCR_VXCVI,
         "FPE: Invalid operation: SNaN\nInfinity - Infinity\nInfinity / Infinity\nInfinity * 0\n"
         "Invalid compare\nSoftware request\nInvalid integer convert\n"
         "FPE: Overflow\nFPE: Underflow\nFPE: Zero division\nFPE: Inexact result\n"},
    };
    for (const Case& c : cases) {
        OSContext ctx{};
        ctx.fpscr = c.fpscr;
        ctx.srr0 = 0x80003000;
        testing::internal::CaptureStderr();
        FloatingPointErrorHandler(OS_ERROR_FPE, &ctx, 0, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text) << std::hex << c.fpscr;
        // PowerPC instructions are 4 bytes long, so execution resumes after the one that trapped,
        // even when nothing was printed.
        EXPECT_EQ(ctx.srr0, 0x80003004u);
    }
}

TEST(IException, MemoryProtectionHandlerRecords) {
    OSContext ctx{};
    MemoryProtectionErrorHandler(OS_ERROR_PROTECTION, &ctx, 1, 2);
    EXPECT_EQ(last_error, OS_ERROR_PROTECTION);
    EXPECT_EQ(last_context, &ctx);
}

}  // namespace
