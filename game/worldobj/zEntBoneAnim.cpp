/*
 * Matches a stored bone animation to a model by bone count, then poses the model's bones at a
 * looping time that the caller keeps.
 */
#include "game/worldobj/zEntBoneAnim.h"

#include <cmath>

#include "engine/asset/xstransvc.h"
#include "engine/math/xMath3.h"
#include "engine/model/xModel.h"
#include "game/asset/zAssetAnimTable.h"
#include "platform/anim/iAnim.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"

namespace {
// Sizes the stack arrays in zEntBoneAnimStep, which poses no bones past this count.
constexpr uint32_t kMaxBones = 65;
}

void* zEntBoneAnimFind(uint32_t id, const xModelInstance* model)
{
    if (!id || !model || !model->data) return nullptr;
    uint32_t size = 0;
    void* raw = xSTFindAsset(id, &size);
    if (!raw || !zAnimRawPrepare(raw, size)) return nullptr;
    const uint32_t bones = iAnimBoneCount(raw);
    if (!bones || bones != iModelNumBones(model->data)) return nullptr;
    return raw;
}

void zEntBoneAnimStep(xModelInstance* model, void* anim, float* time, float dt)
{
    if (!model || !anim || !model->mat || !model->boneCount) return;
    const float duration = iAnimDuration(anim);
    *time += dt;
    // In a 2-second animation, 1.9 plus 0.3 wraps to 0.2.
    if (duration > 0.0f) *time = std::fmod(*time, duration);
    const uint32_t bones = std::min<uint32_t>(model->boneCount, kMaxBones);
    xVec3 tran[kMaxBones];
    xQuat quat[kMaxBones];
    iAnimEvalBones(anim, *time, 0, tran, quat, bones);
    // Writing starts at the second matrix, so the first one stays untouched.
    iModelAnimMatrices(model->data, quat, tran, reinterpret_cast<RwMatrixTag*>(model->mat + 1));
}
