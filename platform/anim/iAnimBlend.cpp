/*
 * Mixes two poses bone by bone, rotations along the arc between two quaternions and translations
 * on a straight line. iAnimBlend derives a weight for the bone from the overall blend or its ramp,
 * then inversion, then the bone's own scale, and passes rotations to iAnimSlerp. No state is kept
 * between calls.
 */
#include "platform/anim/iAnim.h"
#include "sdk/rw/rt_quat.h"

namespace {

// sin x by its Taylor series up to the x^15 term; x lies in [0, pi].
float TaylorSin(float x) {
    const float x2 = x * x;
    float term = x, sum = x;
    for (int n = 3; n <= 15; n += 2) {
        term *= -x2 / float((n - 1) * n);
        sum += term;
    }
    return sum;
}

float Clamp01(float u) { return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u); }

// Bone i's weight before inversion from its {start, rate} pair.
float OffsetWeight(float blend, uint16_t start, uint16_t rate) {
    // Start 512 and rate 2048 at blend 0.75 give (0.75 - 0.5) * 2 = 0.5. A rate of 0 is a step at
    // the start instead of a ramp.
    const float begin = start / 1024.0f;
    if (rate == 0) return blend >= begin ? 1.0f : 0.0f;
    return Clamp01((blend - begin) * (rate / 1024.0f));
}

} // namespace

void iAnimSlerp(const xQuat* a, const xQuat* b, float u, xQuat* out) {
    if (u <= 0.0f) {
        *out = *a;
        return;
    }
    if (u >= 1.0f) {
        *out = *b;
        return;
    }
    RtQuat from{{a->v.x, a->v.y, a->v.z}, a->s}, to{{b->v.x, b->v.y, b->v.z}, b->s};
    RtQuatSlerpCache cache;
    RtQuatSetupSlerpCache(&from, &to, &cache);
    float wa, wb;
    if (cache.nearlyZeroOm) {
        wa = 1.0f - u;
        wb = u;
    } else {
        // Setup has already divided the cached ends by sin(omega), so only the two sines remain to
        // be applied. Nearly equal rotations take the linear weights above, where that division
        // would break down.
        wa = TaylorSin((1.0f - u) * cache.omega);
        wb = TaylorSin(u * cache.omega);
    }
    const RtQuat& f = cache.raFrom;
    const RtQuat& t = cache.raTo;
    *out = xQuat{{wa * f.imag.x + wb * t.imag.x, wa * f.imag.y + wb * t.imag.y, wa * f.imag.z + wb * t.imag.z},
                 wa * f.real + wb * t.real};
}

void iAnimBlend(float blend, float blendRecip, const uint16_t* blendOffset, const float* boneWeight,
                uint32_t count, const xVec3* tran1, const xQuat* quat1, const xVec3* tran2, const xQuat* quat2,
                xVec3* tranOut, xQuat* quatOut) {
    // The two inversions cancel: a null quat2 with a negative blend uses the weight as it is. A
    // null quat2 with blend 0.25 and blendRecip 1 gives u = 0.75 toward the identity.
    bool invert = quat2 == nullptr;
    if (blend < 0.0f) {
        blend = -blend;
        invert = !invert;
    }
    const float plain = Clamp01(blend * blendRecip);
    static const xQuat kIdentity{{0.0f, 0.0f, 0.0f}, 1.0f};
    bool offsets = blendOffset != nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        float u = plain;
        // Bones past the list's end take the plain weight.
        if (offsets && blendOffset[2 * i] == 0xFFFF) offsets = false;
        if (offsets) u = OffsetWeight(blend, blendOffset[2 * i], blendOffset[2 * i + 1]);
        if (invert) u = 1.0f - u;
        if (boneWeight) u *= boneWeight[i];
        if (quat1 && quatOut) {
            const xQuat& q2 = quat2 ? quat2[i] : kIdentity;
            iAnimSlerp(&quat1[i], &q2, u, &quatOut[i]);
        }
        if (tran1 && tranOut) {
            const xVec3 t2 = tran2 ? tran2[i] : xVec3{0.0f, 0.0f, 0.0f};
            // Both inputs are copied before the write because tranOut may be either of them.
            const xVec3 t1 = tran1[i];
            tranOut[i] = xVec3{t1.x + u * (t2.x - t1.x), t1.y + u * (t2.y - t1.y), t1.z + u * (t2.z - t1.z)};
        }
    }
}
