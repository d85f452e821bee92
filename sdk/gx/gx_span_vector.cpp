// Which of the eight-pixel row routines this machine runs (the routines
// themselves: gx_span_vector_*.cpp, their helpers gx_span_vector_lanes.h).
#include "sdk/gx/gx_span_vector_lanes.h"

namespace gxi {

#if defined(__x86_64__)
// Matches each kind of pixel row to a vector routine this processor can run, and returns null
// where there is none. Each selector asks a processor test whose answer is worked out once and
// kept, then passes its arguments on to a picker that returns a function pointer. The choice
// between masked and plain routines is made for textured rows of one colour alone; the other kinds
// need just AVX2. Off x86-64 every selector returns null.
LaneConstants gLaneConstants = {
    {0x00FF00FF00FF00FFll, 0x00FF00FF00FF00FFll, 0x00FF00FF00FF00FFll, 0x00FF00FF00FF00FFll},
    {static_cast<long long>(0xFF00FF00FF00FF00ull), static_cast<long long>(0xFF00FF00FF00FF00ull),
     static_cast<long long>(0xFF00FF00FF00FF00ull), static_cast<long long>(0xFF00FF00FF00FF00ull)},
    {0x0080008000800080ll, 0x0080008000800080ll, 0x0080008000800080ll, 0x0080008000800080ll},
    {0x0000000100000001ll, 0x0000000100000001ll, 0x0000000100000001ll, 0x0000000100000001ll},
    {0x0000000700000007ll, 0x0000000700000007ll, 0x0000000700000007ll, 0x0000000700000007ll},
    {0x000000FF000000FFll, 0x000000FF000000FFll, 0x000000FF000000FFll, 0x000000FF000000FFll},
    {0x0000010000000100ll, 0x0000010000000100ll, 0x0000010000000100ll, 0x0000010000000100ll},
    {0x0020000000200000ll, 0x0020000000200000ll, 0x0020000000200000ll, 0x0020000000200000ll},
    {-1ll, -1ll, -1ll, -1ll},
    {-1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f, -1048576.0f},
    {1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f, 1048576.0f},
    {2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f, 2097152.0f},
    {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
    {256.0f, 256.0f, 256.0f, 256.0f, 256.0f, 256.0f, 256.0f, 256.0f},
    {0x0480048000800080ll, 0x0C800C8008800880ll, 0x0480048000800080ll, 0x0C800C8008800880ll},
    {0x1000100010001000ll, 0x1000100010001000ll, 0x1000100010001000ll, 0x1000100010001000ll},
};
#endif

// The selectors below don't read this: with it off they still return routines, so a caller has to
// ask vectorRows() itself.
std::atomic<bool> gVectorRows{true};

namespace {

// A preference, not a capability: true has no effect where haveMasked() is false.
std::atomic<bool> gMaskedRows{true};

#if defined(__x86_64__)
// Both may be asked while the programs' statics start (the row routines are chosen then).
bool haveMasked() {
    // A function-local static is set on the first call, whichever static initializer makes it, and
    // concurrent first calls wait for it. __builtin_cpu_init() comes first because the compiler's
    // feature data may not be filled in that early.
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    }();
    return have;
}

bool havePlain() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

#endif

}  // namespace

TexturedRowFn texturedRowFn(bool replace, RowBlend blend, RowSample sample, bool affine, bool interpolated) {
#if defined(__x86_64__)
    if (interpolated) {
        if (replace || !havePlain()) return nullptr;
        return plainInterpolatedRowFn(blend, sample, affine);
    }
    // With masked rows switched off, a machine that has them falls through to the plain routine,
    // as haveMasked() also requires AVX2.
    if (haveMasked() && gMaskedRows.load(std::memory_order_relaxed)) return maskedRowFn(replace, blend, sample, affine);
    if (havePlain()) return plainRowFn(replace, blend, sample, affine);
#endif
    (void)replace, (void)blend, (void)sample, (void)affine, (void)interpolated;
    return nullptr;
}

TexturedRowFn colourRowFn(RowBlend blend, bool flat) {
#if defined(__x86_64__)
    if (havePlain()) return plainColourRowFn(blend, flat);
#endif
    (void)blend, (void)flat;
    return nullptr;
}

LaneRowsFn laneRowsFn(bool replace, RowBlend blend, RowSample sample, bool affine, bool interpolated) {
#if defined(__x86_64__)
    // kInvDst must stop here: the table has no column for it, and the mapping to b below would
    // turn it into 0, unblended rows.
    if (havePlain() && blend != RowBlend::kInvDst) {
        if (interpolated && replace) return nullptr;
        // Row order must match kind and column order must match b: modulate by one colour with
        // kAdd gives kind 1, b 2, so acrossModulateAdd.
        static constexpr AcrossPick kPicks[3][3] = {
            {acrossReplaceNone, acrossReplaceAlpha, acrossReplaceAdd},
            {acrossModulateNone, acrossModulateAlpha, acrossModulateAdd},
            {acrossInterpolatedNone, acrossInterpolatedAlpha, acrossInterpolatedAdd},
        };
        const int kind = replace ? 0 : interpolated ? 2 : 1;
        const int b = blend == RowBlend::kAlpha ? 1 : blend == RowBlend::kAdd ? 2 : 0;
        return kPicks[kind][b](sample, affine);
    }
#endif
    (void)replace, (void)blend, (void)sample, (void)affine, (void)interpolated;
    return nullptr;
}

ExactRowFn exactRowFn(RowSample sample) {
#if defined(__x86_64__)
    if (havePlain()) return plainExactRowFn(sample);
#endif
    (void)sample;
    return nullptr;
}

FoggedRowFn foggedRowFn(FoggedKind kind, RowBlend blend, RowSample sample) {
#if defined(__x86_64__)
    if (havePlain()) return plainFoggedRowFn(kind, blend, sample);
#endif
    (void)kind, (void)blend, (void)sample;
    return nullptr;
}

// Affects later choices; a routine pointer already handed out stays as it was.
void setVectorRows(bool on, bool masked) {
    gVectorRows.store(on, std::memory_order_relaxed);
    gMaskedRows.store(masked, std::memory_order_relaxed);
}

}  // namespace gxi
