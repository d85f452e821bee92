/*
 * Exercises the heap allocator, the clock and calendar conversion, the panic exit and the error
 * handler table. The heap tests share a fixture that makes a new 64 KiB heap for each test, and
 * they compare OSCheckHeap before and after an operation to see whether the free space changed.
 * Error handlers live outside any fixture, so the test that installs one also removes it.
 */
#include "sdk/os/os.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class OsHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The heap has to start at the address OSInitAlloc returns, not at the arena's old low
        // end, as the allocator may keep its own data below it.
        lo_ = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
        heap_ = OSCreateHeap(lo_, static_cast<u8*>(lo_) + 64 * 1024);
        ASSERT_GE(heap_, 0);
    }
    void* lo_ = nullptr;
    OSHeapHandle heap_ = -1;
};

TEST_F(OsHeapTest, BlocksAreAlignedAndFreeingMergesThemBack) {
    const long empty = OSCheckHeap(heap_);
    std::vector<void*> blocks;
    // The sizes sit on both sides of the 32-byte alignment step, where a rounding mistake would
    // misplace the next block.
    for (u32 size : {1u, 31u, 32u, 33u, 1000u, 4096u}) {
        void* p = OSAllocFromHeap(heap_, size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        blocks.push_back(p);
    }
    // Free in an order that needs merging on both sides.
    for (size_t i : {1u, 3u, 2u, 0u, 5u, 4u}) OSFreeToHeap(heap_, blocks[i]);
    EXPECT_EQ(OSCheckHeap(heap_), empty);
    // An equal total could still be split into pieces. Getting all of it in one allocation proves
    // that the free space is a single block again.
    EXPECT_NE(OSAllocFromHeap(heap_, static_cast<u32>(empty)), nullptr);
}

TEST_F(OsHeapTest, FullHeapAndBadHandles) {
    EXPECT_EQ(OSAllocFromHeap(heap_, 64 * 1024), nullptr);
    EXPECT_EQ(OSAllocFromHeap(-1, 16), nullptr);
    EXPECT_EQ(OSAllocFromHeap(7, 16), nullptr);
    EXPECT_EQ(OSCreateHeap(nullptr, nullptr), -1);
    EXPECT_EQ(OSCheckHeap(5), -1);
}

TEST_F(OsHeapTest, ForeignAndDoubleFreesAreReportedAndIgnored) {
    void* p = OSAllocFromHeap(heap_, 100);
    const long withP = OSCheckHeap(heap_);
    int local = 0;
    testing::internal::CaptureStderr();
    OSFreeToHeap(heap_, &local);
    // This address is aligned and lies inside the 100-byte block, but it is not the block's start,
    // so an alignment check alone would not catch it.
    OSFreeToHeap(heap_, static_cast<u8*>(p) + 32);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(OSCheckHeap(heap_), withP);
    OSFreeToHeap(heap_, p);
    const long freed = OSCheckHeap(heap_);
    testing::internal::CaptureStderr();
    OSFreeToHeap(heap_, p);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(OSCheckHeap(heap_), freed);
}

TEST(OsTime, TimerRunsAtAQuarterOfTheBusClock) {
    EXPECT_EQ(OS_BUS_CLOCK, 162000000u);
    EXPECT_EQ(OS_TIMER_CLOCK, 40500000u);
    const OSTime a = OSGetTime();
    const OSTime b = OSGetTime();
    EXPECT_GE(b, a);
    // Later than the start of 2020.
    OSCalendarTime ct;
    OSTicksToCalendarTime(a, &ct);
    EXPECT_GE(ct.year, 2020);
}

TEST(OsTime, TicksToCalendarTime) {
    const s64 day = 86400LL * OS_TIMER_CLOCK;
    // Ticks count from the start of 2000. Months and days of the year count from 0, days of the
    // month from 1, and weekday 0 is Sunday.
    struct Case {
        s64 ticks;
        int year, mon, mday, wday, yday, hour, min, sec, msec;
    };
    // Day 1100 is 366 + 365 + 365 = 1096 days to the start of 2003 plus 4, so 5 January with yday
    // 4; the weekday is (6 + 1100) % 7 = 0. The last case needs division that rounds down: one
    // second before the epoch is 23:59:59 of the day before, not a negative second of day 0.
    const Case cases[] = {
        {0, 2000, 0, 1, 6, 0, 0, 0, 0, 0},                                  // a Saturday
        {day * 1100 + (5 * 3600 + 9) * s64{OS_TIMER_CLOCK}, 2003, 0, 5, 0, 4, 5, 0, 9, 0},
        {day * (366 + 365 + 365 + 365 + 59), 2004, 1, 29, 0, 59, 0, 0, 0, 0},  // leap day
        {day * 366 + day * 365 + day * 364 + (23 * 3600 + 59 * 60 + 59) * s64{OS_TIMER_CLOCK} +
             OS_TIMER_CLOCK / 2,
         2002, 11, 31, 2, 364, 23, 59, 59, 500},
        {-1 * s64{OS_TIMER_CLOCK}, 1999, 11, 31, 5, 364, 23, 59, 59, 0},
    };
    for (const Case& c : cases) {
        OSCalendarTime t{};
        OSTicksToCalendarTime(c.ticks, &t);
        EXPECT_EQ(t.year, c.year) << c.ticks;
        EXPECT_EQ(t.mon, c.mon) << c.ticks;
        EXPECT_EQ(t.mday, c.mday) << c.ticks;
        EXPECT_EQ(t.wday, c.wday) << c.ticks;
        EXPECT_EQ(t.yday, c.yday) << c.ticks;
        EXPECT_EQ(t.hour, c.hour) << c.ticks;
        EXPECT_EQ(t.min, c.min) << c.ticks;
        EXPECT_EQ(t.sec, c.sec) << c.ticks;
        EXPECT_EQ(t.msec, c.msec) << c.ticks;
    }
}

TEST(OsPanic, PrintsAndExitsNonZero) {
    // The call runs in a child process, so the exit does not end the test run, and the pattern is
    // matched against what the child wrote to stderr.
    EXPECT_EXIT(OSPanic("iSystem", 12, "Unable to %s.\n", "go on"),
                ::testing::ExitedWithCode(kOSPanicExitStatus), "iSystem.*Unable to go on");
}

int sSeen;
// Adds both arguments into one number, so 116 shows that the error code (16) and the context's
// srr0 (100) arrived together.
void Handler(OSError error, OSContext* ctx, u32, u32) { sSeen = error + static_cast<int>(ctx->srr0); }

TEST(OsErrors, HandlersAreInstalledAndRaised) {
    OSContext ctx{};
    ctx.srr0 = 100;
    EXPECT_EQ(OSRaiseError(OS_ERROR_FPE, &ctx, 0, 0), FALSE);
    EXPECT_EQ(OSSetErrorHandler(OS_ERROR_FPE, Handler), nullptr);
    EXPECT_EQ(OSSetErrorHandler(OS_ERROR_FPE, Handler), Handler);
    EXPECT_EQ(OSRaiseError(OS_ERROR_FPE, &ctx, 0, 0), TRUE);
    EXPECT_EQ(sSeen, 116);
    EXPECT_EQ(OSSetErrorHandler(OS_ERROR_MAX, Handler), nullptr);
    // The table outlasts the test, so the handler is taken out again.
    OSSetErrorHandler(OS_ERROR_FPE, nullptr);
}

}  // namespace
