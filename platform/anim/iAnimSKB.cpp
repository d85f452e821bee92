/*
 * Validates animation data, converts it in place to host order and samples poses from it.
 * iAnimSKBPrepare has to accept the data first, since the later readers check only the tag and
 * then rely on the stored counts and indices. A sample finds the time segment, looks up each
 * requested bone's key in that segment's index row, and interpolates to the key that follows. The
 * scratch buffer defined here is shared storage, reached through the two pose accessors.
 */
#include <cmath>

#include "platform/anim/iAnim.h"
#include "platform/anim/iAnimSKBData.h"

alignas(16) uint8_t giAnimScratch[kAnimScratchSize];

xQuat* iAnimScratchQuat(uint32_t pose) {
    return reinterpret_cast<xQuat*>(giAnimScratch + pose * kAnimPoseBytes);
}

xVec3* iAnimScratchTran(uint32_t pose) {
    // Translations start after room for kAnimMaxBones rotations, however few bones the pose uses,
    // so the offset does not depend on the animation.
    return reinterpret_cast<xVec3*>(giAnimScratch + pose * kAnimPoseBytes + kAnimMaxBones * sizeof(xQuat));
}

void iAnimInit() {}

namespace ianim {

void SKBView::KeyQuat(uint32_t k, xQuat* q) const {
    // The 2 skips the key's time index.
    const uint8_t* p = Key(k) + 2;
    constexpr float kUnit = 1.0f / 32767.0f;
    q->v.x = Load<int16_t>(p) * kUnit;
    q->v.y = Load<int16_t>(p + 2) * kUnit;
    q->v.z = Load<int16_t>(p + 4) * kUnit;
    q->s = Load<int16_t>(p + 6) * kUnit;
}

void SKBView::KeyTran(uint32_t k, xVec3* v) const {
    // Ten bytes in: the time index takes 2 and the four rotation values take 8.
    const uint8_t* p = Key(k) + 10;
    v->x = Load<int16_t>(p) * scale[0];
    v->y = Load<int16_t>(p + 2) * scale[1];
    v->z = Load<int16_t>(p + 4) * scale[2];
}

// The view points into the data, so it must not outlive it. The counts and scales are copies, and
// a tool that changes a scale has to write it back to the header itself.
bool View(const void* raw, SKBView* view) {
    if (!raw) return false;
    const auto* p = static_cast<const uint8_t*>(raw);
    if (Load<uint32_t>(p) != kSKBTag) return false;
    view->base = p;
    view->bones = Load<uint16_t>(p + 8);
    view->times = Load<uint16_t>(p + 10);
    view->keys = Load<uint32_t>(p + 12);
    for (int a = 0; a < 3; ++a) view->scale[a] = Load<float>(p + 16 + 4 * a);
    return true;
}

void BoneKeys(const SKBView& v, uint32_t bone, uint32_t* first, uint32_t* last) {
    // With a single time there is no index lookup: bone b owns keys 2b and 2b + 1, and the final
    // bone may lack the second. Otherwise the first and last index rows give the range.
    if (v.times == 1) {
        *first = 2 * bone;
        *last = 2 * bone + 1 < v.keys ? 2 * bone + 1 : 2 * bone;
        return;
    }
    *first = v.Index(0, bone);
    const uint32_t end = v.Index(v.times - 1, bone);
    *last = end > *first ? end : *first;
}

} // namespace ianim

namespace {

using ianim::Load;
using ianim::SKBView;

// Reads the stored fields in either byte order.
struct Fields {
    const uint8_t* p;
    bool bigEndian;

    uint16_t U16(uint64_t off) const {
        const uint16_t v = Load<uint16_t>(p + off);
        return bigEndian ? uint16_t((v >> 8) | (v << 8)) : v;
    }
    uint32_t U32(uint64_t off) const {
        const uint32_t v = Load<uint32_t>(p + off);
        return bigEndian ? __builtin_bswap32(v) : v;
    }
    float F32(uint64_t off) const {
        const uint32_t bits = U32(off);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

// Checks the layout without changing a byte, so both byte orders can be tried on the same data.
// Each test guards a later read: the header size comes before the fields, and the table bounds
// come before the loops over them.
bool Sound(const uint8_t* p, uint32_t size, bool bigEndian) {
    if (size < sizeof(iAnimSKBHeader)) return false;
    const Fields f{p, bigEndian};
    if (f.U32(0) != kSKBTag) return false;
    // The counts are widened to 64 bits so that 16 * K cannot wrap for a huge key count and slip
    // past the size test.
    const uint64_t B = f.U16(8), T = f.U16(10), K = f.U32(12);
    if (B == 0 || B > kAnimMaxBones || T == 0) return false;
    const uint64_t keys = sizeof(iAnimSKBHeader), times = keys + 16 * K, index = times + 4 * T;
    if (index + 2 * T * B > size) return false;
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(f.F32(16 + 4 * a))) return false;
    float prev = 0.0f;
    for (uint64_t t = 0; t < T; ++t) {
        const float v = f.F32(times + 4 * t);
        if (!std::isfinite(v) || (t > 0 && v < prev)) return false;
        prev = v;
    }
    for (uint64_t k = 0; k < K; ++k)
        if (f.U16(keys + 16 * k) >= T) return false;
    // A single-time animation is read at key 2b, so the highest key needed is 2(B - 1). Three
    // bones need at least five keys.
    if (T == 1) return 2 * (B - 1) < K;
    for (uint64_t t = 0; t < T; ++t) {
        for (uint64_t b = 0; b < B; ++b) {
            const uint64_t k = f.U16(index + 2 * (t * B + b));
            if (k >= K) return false;
            // The last time's row only names each bone's last key.
            if (t + 1 == T) continue;
            // Evaluation reads key k + 1 and divides by the difference of the two key times, so
            // the next key must exist and be strictly later.
            if (k + 1 >= K) return false;
            const float from = f.F32(times + 4 * f.U16(keys + 16 * k));
            const float to = f.F32(times + 4 * f.U16(keys + 16 * (k + 1)));
            if (!(to > from)) return false;
        }
    }
    return true;
}

void Swap16(uint8_t* p, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i, p += 2) {
        const uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

void Swap32(uint8_t* p, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i, p += 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
    }
}

// The header is swapped first because its counts, read back in host order, give the sizes of the
// key, time and index tables. Running this on host-order data would scramble it, so the caller
// must know the order.
void ToHostOrder(uint8_t* p) {
    Swap32(p, 2);
    Swap16(p + 8, 2);
    Swap32(p + 12, 4);
    const Fields f{p, false};
    const uint64_t B = f.U16(8), T = f.U16(10), K = f.U32(12);
    uint8_t* keys = p + sizeof(iAnimSKBHeader);
    Swap16(keys, 8 * K);
    Swap32(keys + 16 * K, T);
    Swap16(keys + 16 * K + 4 * T, T * B);
}

void Identity(xVec3* tran, xQuat* quat) {
    if (tran) *tran = xVec3{0.0f, 0.0f, 0.0f};
    if (quat) *quat = xQuat{{0.0f, 0.0f, 0.0f}, 1.0f};
}

// The largest time index below t, 0 when none is: forward four at a time,
// then back one by one.
uint32_t Segment(const SKBView& v, float t) {
    // With times 0 to 9 and t = 6.5, i stops at 4, j starts at 8 and steps back to 6. Because t is
    // clamped to the last time and the comparison is strict, data with several rising times never
    // yields the last index, whose row has no following keys.
    uint32_t i = 0;
    while (i + 4 < v.times && v.Time(i + 4) < t) i += 4;
    uint32_t j = i + 4 < v.times ? i + 4 : v.times - 1;
    while (j > 0 && !(v.Time(j) < t)) --j;
    return j;
}

} // namespace

bool iAnimSKBPrepare(void* raw, uint32_t size) {
    if (!raw) return false;
    auto* p = static_cast<uint8_t*>(raw);
    // Big-endian is tried first. Data that was already converted fails on the tag there and passes
    // the host-order check, so preparing it twice does no harm.
    if (Sound(p, size, true)) {
        ToHostOrder(p);
        return true;
    }
    if (Sound(p, size, false)) return true;
    // Host-order data that is not sound must not read as an animation.
    if (size >= 4 && Load<uint32_t>(p) == kSKBTag) std::memset(p, 0, 4);
    return false;
}

namespace {

// Up to `count` bones of the data at time t; returns how many were written.
uint32_t iAnimEvalSKB(const SKBView& v, float time, uint32_t flags, xVec3* tran, xQuat* quat, uint32_t count) {
    uint32_t written = 0;
    // Output is packed: with the root skipped, bone 1 lands in element 0. Setting both flags
    // leaves an empty range and writes nothing.
    const uint32_t begin = (flags & kAnimEvalSkipRoot) ? 1 : 0;
    const uint32_t end = (flags & kAnimEvalRootOnly) ? 1 : v.bones;
    const float last = v.Time(v.times - 1);
    float t = time > 0.0f ? time : 0.0f;  // also takes NaN to 0
    if (t > last) t = last;
    const uint32_t seg = v.times > 1 ? Segment(v, t) : 0;
    for (uint32_t b = begin; b < end && written < count; ++b, ++written) {
        xVec3* to = tran ? tran + written : nullptr;
        xQuat* qo = quat ? quat + written : nullptr;
        if (v.times == 1) {
            if (qo) v.KeyQuat(2 * b, qo);
            if (to) v.KeyTran(2 * b, to);
            continue;
        }
        const uint32_t k = v.Index(seg, b);
        // These are the bone's own key times, not the segment's, as a bone may have no key at some
        // of the times. Keys at 0.5 and 1.5 with t = 0.75 give u = 0.25.
        const float a = v.Time(v.KeyTime(k)), c = v.Time(v.KeyTime(k + 1));
        float u = (t - a) / (c - a);
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
        if (qo) {
            xQuat q0, q1;
            v.KeyQuat(k, &q0);
            v.KeyQuat(k + 1, &q1);
            iAnimSlerp(&q0, &q1, u, qo);
        }
        if (to) {
            xVec3 t0, t1;
            v.KeyTran(k, &t0);
            v.KeyTran(k + 1, &t1);
            *to = xVec3{t0.x + u * (t1.x - t0.x), t0.y + u * (t1.y - t0.y), t0.z + u * (t1.z - t0.z)};
        }
    }
    return written;
}

} // namespace

void iAnimEvalBones(void* raw, float time, uint32_t flags, xVec3* tran, xQuat* quat, uint32_t count) {
    SKBView v;
    uint32_t written = ianim::View(raw, &v) ? iAnimEvalSKB(v, time, flags, tran, quat, count) : 0;
    for (; written < count; ++written)
        Identity(tran ? tran + written : nullptr, quat ? quat + written : nullptr);
}

void iAnimEval(void* raw, float time, uint32_t flags, xVec3* tran, xQuat* quat) {
    SKBView v;
    if (!ianim::View(raw, &v)) return;
    // The count repeats the range iAnimEvalSKB will use, so the identity fill in iAnimEvalBones
    // has nothing left to do here.
    const uint32_t begin = (flags & kAnimEvalSkipRoot) ? 1 : 0;
    const uint32_t end = (flags & kAnimEvalRootOnly) ? 1 : v.bones;
    iAnimEvalBones(raw, time, flags, tran, quat, end > begin ? end - begin : 0);
}

float iAnimDuration(void* raw) {
    SKBView v;
    if (!ianim::View(raw, &v) || v.times == 0) return 0.0f;
    return v.Time(v.times - 1);
}

uint32_t iAnimBoneCount(void* raw) {
    SKBView v;
    return ianim::View(raw, &v) ? v.bones : 0;
}
