/*
 * Checks how voices are handed out and taken away, how auxiliary memory is allocated as a stack,
 * and when queued transfers and frame callbacks run. Callbacks are plain functions that report
 * through globals, which each test clears before use. Except in the threaded test, audio time
 * moves only when a test steps it.
 */
#include "tests/sdk/audio/audio_fixture.h"

namespace {
std::vector<uint32_t> gDropped;
void onDrop(AXVPB* v) { gDropped.push_back(v->userContext); }
}  // namespace

TEST_F(AudioTest, AllVoicesBusyStealsOnlyForHigherPriority) {
    gDropped.clear();
    // Voice 7 gets priority 3 and the others 5; the index serves as context, so the drop list
    // tells which voice was lost.
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i)
        ASSERT_NE(AXAcquireVoice(i == 7 ? 3 : 5, onDrop, i), nullptr) << i;
    // Equal priority is not enough to take a voice: the lowest in use is also 3.
    EXPECT_EQ(AXAcquireVoice(3, onDrop, 100), nullptr);
    EXPECT_TRUE(gDropped.empty());
    // The lowest priority goes first, then the oldest of the next level.
    AXVPB* a = AXAcquireVoice(6, onDrop, 101);
    ASSERT_NE(a, nullptr);
    AXVPB* b = AXAcquireVoice(6, onDrop, 102);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(gDropped, (std::vector<uint32_t>{7, 0}));
    EXPECT_EQ(a->userContext, 101u);
    EXPECT_EQ(MIXGetFader(a), MIX_SILENCE);  // the channel went with the old owner
}

TEST_F(AudioTest, FreedVoiceIsReused) {
    AXVPB* v[AX_MAX_VOICES];
    for (auto& p : v) p = AXAcquireVoice(5, nullptr, 0);
    AXFreeVoice(v[12]);
    // The freed voice is the only idle one, so even priority 1 gets it without stealing.
    EXPECT_EQ(AXAcquireVoice(1, nullptr, 0), v[12]);
}

TEST(AuxMemory, BlocksAreAStack) {
    uint32_t slots[3];
    uint32_t base = ARInit(slots, 3);
    uint32_t a = ARAlloc(100);
    uint32_t b = ARAlloc(64);
    EXPECT_EQ(a, base);
    // The 100 bytes of the first block are rounded up to 128.
    EXPECT_EQ(b, base + 128);
    EXPECT_NE(ARAlloc(1), 0u);
    EXPECT_EQ(ARAlloc(1), 0u);  // no slot left
    uint32_t len = 0;
    ARFree(&len);
    // The first free removed the one-byte block on top, so this one returns b and its length.
    EXPECT_EQ(ARFree(&len), b);
    EXPECT_EQ(len, 64u);
    EXPECT_EQ(ARAlloc(AR_SIZE), 0u);
    // Starts 4 bytes before the end but asks for 8; the range below ends exactly at the limit and
    // is accepted.
    EXPECT_EQ(ARHostMemory(AR_SIZE - 4, 8), nullptr);
    EXPECT_NE(ARHostMemory(AR_SIZE - 8, 8), nullptr);
}

namespace {
int gDone = 0;
void onTransfer(ARQRequest*) { ++gDone; }
}  // namespace

TEST_F(AudioTest, QueuedTransfersCompleteOnTheNextAudioFrame) {
    gDone = 0;
    uint8_t src[64];
    for (int i = 0; i < 64; ++i) src[i] = static_cast<uint8_t>(i);
    uint32_t dst = ARAlloc(64);
    ARQRequest kept{}, dropped{};
    ARQPostRequest(&kept, 1, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_HIGH, src, dst, 64, onTransfer);
    ARQPostRequest(&dropped, 2, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_LOW, src, dst, 64, onTransfer);
    // Removed while still queued, so its callback does not run and the count below stays at 1.
    ARQRemoveRequest(&dropped);
    EXPECT_TRUE(ARQHostPending(&kept));
    EXPECT_EQ(gDone, 0);
    AXHostStepFrames(1);
    EXPECT_EQ(gDone, 1);
    EXPECT_FALSE(ARQHostPending(&kept));
    EXPECT_EQ(std::memcmp(ARHostMemory(dst, 64), src, 64), 0);
}

TEST_F(AudioTest, FrameCallbackRunsOncePerFrame) {
    // Static, so that the lambda can reach it without a capture and still convert to a function
    // pointer.
    static int calls;
    calls = 0;
    AXRegisterCallback([] { ++calls; });
    AXHostStepFrames(3);
    EXPECT_EQ(calls, 3);
    AXRegisterCallback(nullptr);
    AXHostStepFrames(1);
    EXPECT_EQ(calls, 3);
}

TEST_F(AudioTest, ThreadedModeDrivesFramesByItself) {
    AXHostSetThreaded(true);
    // The fixture started the audio without a thread, so it is started again in the new mode.
    AXInit();
    uint64_t before = AXHostFramesRun();
    AXHostWaitFrames(4);
    // At least 4, since the thread may run further frames before the count is read.
    EXPECT_GE(AXHostFramesRun(), before + 4);
    AXQuit();
    AXHostSetThreaded(false);
}
