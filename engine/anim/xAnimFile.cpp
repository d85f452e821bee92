// Animation files: one raw animation or a grid of them, with time offset,
// reversed and ping-pong play.
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/anim/xAnimAlloc.h"
#include "engine/morph/xMorph.h"
#include "engine/util/xString.h"
#include "platform/anim/iAnim.h"

namespace {

float RawLength(void* raw) {
    if (!raw) return 0.0f;
    return xAnimRawIsMorph(raw) ? xMorphSeqDuration(static_cast<xMorphSeqFile*>(raw)) : iAnimDuration(raw);
}

} // namespace

// The sequence's marker is tested without its set-up bit: a sequence that an
// earlier table set up is still a morph file.
bool xAnimRawIsMorph(const void* raw) { return xMorphSeqIsSequence(raw); }

xAnimFile* xAnimFileNewBilinear(void** rawData, const char* name, uint32_t flags, xAnimFile** list,
                                uint32_t columns, uint32_t rows) {
    // A dimension of zero counts as one.
    columns = columns ? columns : 1;
    rows = rows ? rows : 1;
    // The dimensions are stored in eight bits each below.
    if (columns > 255 || rows > 255) return nullptr;
    const uint32_t cells = columns * rows;
    // Record and cell table share one block, the table directly behind the record: a 2 by 3 grid
    // adds six pointers.
    auto* file = static_cast<xAnimFile*>(xAnimAlloc(uint32_t(sizeof(xAnimFile) + cells * sizeof(void*))));
    if (!file) return nullptr;
    file->rawData = reinterpret_cast<void**>(file + 1);
    // The pointers are copied, so the caller's array need not outlive the call. With a null
    // rawData the cells keep the zero they were allocated with.
    for (uint32_t i = 0; i < cells && rawData; ++i) file->rawData[i] = rawData[i];
    file->name = name;
    file->id = xStrHash(name ? name : "");
    // The first cell alone decides the kind, length and bone count for the whole grid.
    void* first = file->rawData[0];
    file->flags = flags;
    if (columns >= 2 || rows >= 2) file->flags |= kAnimFileBilinear;
    if (xAnimRawIsMorph(first)) file->flags |= kAnimFileMorph;
    file->duration = RawLength(first);
    // Forth and back: a raw length of 1.5 plays for 3.0.
    if (file->flags & kAnimFilePingPong) file->duration *= 2.0f;
    file->timeOffset = 0.0f;
    file->boneCount = (file->flags & kAnimFileMorph) ? 0 : uint16_t(iAnimBoneCount(first));
    file->numAnims[0] = uint8_t(columns);
    file->numAnims[1] = uint8_t(rows);
    if (list) {
        file->next = *list;
        *list = file;
    }
    return file;
}

xAnimFile* xAnimFileNew(void* rawData, const char* name, uint32_t flags, xAnimFile** list) {
    return xAnimFileNewBilinear(&rawData, name, flags, list, 1, 1);
}

// Limits playback to a window of the raw animation and returns the full raw length, not the new
// duration. With a length of 2.0, an offset of 0.5 and a duration of 3.0, the duration becomes
// 1.5, or 3.0 for ping-pong. The offset is clamped first because the duration limit depends on it.
float xAnimFileSetTime(xAnimFile* file, float duration, float timeOffset) {
    const float length = RawLength(file->rawData[0]);
    if (timeOffset > length - 0.1f) timeOffset = length - 0.1f;
    if (duration > length - timeOffset) duration = length - timeOffset;
    if (file->flags & kAnimFilePingPong) duration *= 2.0f;
    file->duration = duration;
    file->timeOffset = timeOffset;
    return length;
}

float xAnimFileRawTime(xAnimFile* file, float time) {
    const bool back = (file->flags & kAnimFileReversed) ||
                      ((file->flags & kAnimFilePingPong) && time > 0.5f * file->duration);
    return back ? file->timeOffset + file->duration - time : file->timeOffset + time;
}

void xAnimFileEval(xAnimFile* file, float time, float* bilinear, uint32_t flags, xVec3* tran, xQuat* quat,
                   float*) {
    if (!file) return;
    // Written so that a NaN time also becomes zero.
    float t = time > 0.0f ? time : 0.0f;
    if (t > file->duration) t = file->duration;
    const float raw = xAnimFileRawTime(file, t);
    if (file->flags & kAnimFileMorph) return;
    int bones = (flags & kAnimEvalRootOnly) ? 1 : int(file->boneCount);
    // Root only together with skip root leaves no bones, and the function returns without writing.
    if (flags & kAnimEvalSkipRoot) --bones;
    if (bones <= 0) return;
    // Every cell writes exactly this many bones, whatever its own count.
    const uint32_t n = uint32_t(bones) < kAnimMaxBones ? uint32_t(bones) : kAnimMaxBones;
    if (!(file->flags & kAnimFileBilinear) || !bilinear) {
        iAnimEvalBones(file->rawData[0], raw, flags, tran, quat, n);
        return;
    }
    const uint32_t size[2] = {file->numAnims[0], file->numAnims[1]};
    float frac[2];
    uint32_t i0[2], i1[2];
    for (int a = 0; a < 2; ++a) {
        float v = bilinear[a];
        const float top = float(size[a] - 1);
        // Coordinates are in cells and clamp at the grid's edge. With three columns, 1.25 gives
        // cells 1 and 2 with fraction 0.25; 5.0 clamps to cell 2 with fraction 0, and the
        // neighbour index stays at 2.
        v = v > 0.0f ? (v < top ? v : top) : 0.0f;
        const float whole = std::floor(v);
        frac[a] = v - whole;
        i0[a] = uint32_t(whole);
        i1[a] = i0[a] + 1 < size[a] ? i0[a] + 1 : i0[a];
    }
    void** cell = file->rawData;
    const uint32_t cols = size[0];
    const auto at = [&](uint32_t c, uint32_t r) { return cell[r * cols + c]; };
    // Intermediate poses go here while the result builds up in tran and quat, so the caller's
    // output must not be these same buffers.
    xVec3* ta = iAnimScratchTran(3);
    xQuat* qa = iAnimScratchQuat(3);
    xVec3* tb = iAnimScratchTran(4);
    xQuat* qb = iAnimScratchQuat(4);
    const auto eval = [&](uint32_t c, uint32_t r, xVec3* to, xQuat* qo) { iAnimEvalBones(at(c, r), raw, flags, to, qo, n); };
    const auto blend = [&](float f, xVec3* t1, xQuat* q1, const xVec3* t2, const xQuat* q2) {
        // The result overwrites the first pose, which lets the blends below be chained.
        iAnimBlend(f, 1.0f, nullptr, nullptr, n, t1, q1, t2, q2, t1, q1);
    };
    // Four evaluations and three blends: along the columns in both rows, then between the rows. A
    // fraction of exactly zero drops its axis, so a point on a grid line needs two cells and one
    // on a grid point a single cell.
    if (frac[0] != 0.0f && frac[1] != 0.0f) {
        eval(i0[0], i0[1], tran, quat);
        eval(i1[0], i0[1], ta, qa);
        blend(frac[0], tran, quat, ta, qa);
        eval(i0[0], i1[1], ta, qa);
        eval(i1[0], i1[1], tb, qb);
        blend(frac[0], ta, qa, tb, qb);
        blend(frac[1], tran, quat, ta, qa);
    } else if (frac[0] != 0.0f) {
        eval(i0[0], i0[1], tran, quat);
        eval(i1[0], i0[1], ta, qa);
        blend(frac[0], tran, quat, ta, qa);
    } else if (frac[1] != 0.0f) {
        eval(i0[0], i0[1], tran, quat);
        eval(i0[0], i1[1], ta, qa);
        blend(frac[1], tran, quat, ta, qa);
    } else {
        eval(i0[0], i0[1], tran, quat);
    }
}
