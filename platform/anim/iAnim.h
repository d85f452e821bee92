#pragma once
// Skinned key-frame animations ("SKB1"): checking and preparing the data,
// evaluating a pose (one rotation and one translation per bone, bone 0 the
// root), blending two poses, and two tools that rewrite a bone's
// translation keys. Also the scratch buffer in which poses are built.
#include <cstdint>

#include "engine/math/xMath3.h"

// The tag of the first word, once the data is in host order.
inline constexpr uint32_t kSKBTag = 0x31424B53;
// Pose arrays are sized for this many bones, the root included.
inline constexpr uint32_t kAnimMaxBones = 65;

// Scratch for pose work: five poses of kAnimMaxBones bones, each a rotation
// array followed by a translation array (accumulated, second, faded out,
// bilinear corners A and B). Between animation steps other code may use it,
// but nothing survives a call into the animation code.
inline constexpr uint32_t kAnimScratchSize = 9120;
alignas(16) extern uint8_t giAnimScratch[kAnimScratchSize];
inline constexpr uint32_t kAnimPoseBytes = kAnimMaxBones * (sizeof(xQuat) + sizeof(xVec3));
static_assert(5 * kAnimPoseBytes <= kAnimScratchSize, "five poses fit the scratch buffer");
// Pose n (0-4) of the scratch buffer.
xQuat* iAnimScratchQuat(uint32_t pose);
xVec3* iAnimScratchTran(uint32_t pose);

// The header as it lies at the start of the data (host order once prepared).
struct iAnimSKBHeader {
    uint32_t Magic;
    uint32_t Flags;
    uint16_t BoneCount;
    uint16_t TimeCount;
    uint32_t KeyCount;
    float Scale[3];
};
static_assert(sizeof(iAnimSKBHeader) == 28, "the stored header");

// One key as stored: time index, rotation x, y, z, w (value / 32767),
// translation x, y, z (value times the axis's scale).
struct iAnimSKBKey {
    uint16_t TimeIndex;
    int16_t Quat[4];
    int16_t Tran[3];
};
static_assert(sizeof(iAnimSKBKey) == 16, "the stored key");

// Evaluation flags.
inline constexpr uint32_t kAnimEvalRootOnly = 0x1;
inline constexpr uint32_t kAnimEvalSkipRoot = 0x2;

void iAnimInit();

// Checks `size` bytes of animation data and brings big-endian data into
// host order (data already in host order is checked again). Data that is not
// sound is left reading as no bones: true only when the data can be played.
// Sound data has 1 to 65 bones, at least one time, ascending finite times,
// every key and time index inside the data, and a later time on the next key
// of every key that evaluation interpolates from.
bool iAnimSKBPrepare(void* raw, uint32_t size);

// Evaluates prepared data at `time` into one translation and rotation per
// bone written (flags: root only, or skip the root so bones 1 to B-1 land from
// the arrays' first element). Data without the tag writes nothing.
void iAnimEval(void* raw, float time, uint32_t flags, xVec3* tran, xQuat* quat);
// The same for exactly `count` output bones: bones the data lacks get the
// identity (zero translation, rotation 0, 0, 0, 1).
void iAnimEvalBones(void* raw, float time, uint32_t flags, xVec3* tran, xQuat* quat, uint32_t count);
// The last key time; 0 without the tag.
float iAnimDuration(void* raw);
// The bone count when the data carries the tag, else 0.
uint32_t iAnimBoneCount(void* raw);

// Blends `count` bones from pose 1 toward pose 2 into the output (which may
// be either input). A null quat2 means the identity pose with the weight
// inverted; a negative blend counts down from 1. blendOffset holds
// {start, rate} pairs in 1/1024 units ended by a start of 0xFFFF; boneWeight
// scales each bone's weight.
void iAnimBlend(float blend, float blendRecip, const uint16_t* blendOffset, const float* boneWeight,
                uint32_t count, const xVec3* tran1, const xQuat* quat1, const xVec3* tran2, const xQuat* quat2,
                xVec3* tranOut, xQuat* quatOut);
// The rotation between a and b at u (u <= 0: a, u >= 1: b), through the
// middleware's slerp cache.
void iAnimSlerp(const xQuat* a, const xQuat* b, float u, xQuat* out);

// Adds to bone b's translation keys an offset ramping with key time from
// startOffset (first time) to endOffset (last time), each three floats;
// scales grow as needed and keys are requantised.
void _iAnimSKBAdjustTranslate(iAnimSKBHeader* anim, uint32_t bone, float* startOffset, float* endOffset);
// Samples bone b's translation at 30 frames a second into out (at most max
// samples), filling frames between keys linearly, and zeroes the keys'
// stored translations. Returns the number of samples written.
int _iAnimSKBExtractTranslate(iAnimSKBHeader* anim, uint32_t bone, xVec3* out, int max);
