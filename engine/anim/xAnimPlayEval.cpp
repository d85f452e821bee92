// Evaluating every single into one pose and the pose into bone matrices.
#include "engine/anim/xAnim.h"
#include "engine/anim/xAnimPlayInternal.h"
#include "engine/model/xModel.h"
#include "platform/anim/iAnim.h"
#include "platform/model/iModel.h"

namespace {

// Scratch poses: what the singles add up to, the single being evaluated,
// and the state a cross-fade leaves.
constexpr uint32_t kPoseSum = 0;
// Each later single is evaluated into this slot in turn, so its contents last only until the next
// single overwrites them.
constexpr uint32_t kPoseSingle = 1;
// The outgoing pose needs a slot of its own, because EvalSingle may be writing its result into
// either of the other two when it evaluates the blend single.
constexpr uint32_t kPoseFadingOut = 2;

void Identity(xVec3* tran, xQuat* quat, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        tran[i] = xVec3{0.0f, 0.0f, 0.0f};
        quat[i] = xQuat{{0.0f, 0.0f, 0.0f}, 1.0f};
    }
}

// The single's state (cross-faded from its blend single's) for bones 1 up,
// written from the arrays' first element.
void EvalSingle(xAnimSingle* s, uint32_t bones, xVec3* tran, xQuat* quat) {
    xAnimFile* file = s->state->data;
    // Without a file, or with a morph file, there are no bone tracks to read. The whole output
    // still has to be written, because the scratch arrays keep the previous evaluation's values.
    if (!file || (file->flags & kAnimFileMorph)) {
        Identity(tran, quat, bones);
        return;
    }
    // The file's count includes the root, which is not evaluated here. With a file of 20 bones and
    // a skeleton of 30, own is 19 and bones is 29, so the last 10 entries become identity.
    const uint32_t own = file->boneCount > 1 ? file->boneCount - 1u : 0u;
    if (own < bones) Identity(tran + own, quat + own, bones - own);
    xAnimFileEval(file, s->time, s->bilinearLerp, kAnimEvalSkipRoot, tran, quat, nullptr);
    xAnimSingle* bl = xAnimBlendPlaying(s);
    const xAnimTransition* by = s->blendTran;
    // Unless a blend single is playing a skeletal file and a transition tells how to mix it, the
    // pose already in tran and quat is the result.
    if (!bl || !by || !bl->state->data || (bl->state->data->flags & kAnimFileMorph)) return;
    xVec3* oldT = iAnimScratchTran(kPoseFadingOut);
    xQuat* oldQ = iAnimScratchQuat(kPoseFadingOut);
    xAnimFile* was = bl->state->data;
    const uint32_t wasOwn = was->boneCount > 1 ? was->boneCount - 1u : 0u;
    Identity(oldT, oldQ, bones);
    xAnimFileEval(was, bl->time, bl->bilinearLerp, kAnimEvalSkipRoot, oldT, oldQ, nullptr);
    if (wasOwn < bones) Identity(oldT + wasOwn, oldQ + wasOwn, bones - wasOwn);
    // The mix is done in place: the outgoing pose is the first input, and the arriving pose is
    // both the second input and the output.
    iAnimBlend(s->blendFactor, by->blendRecip, by->blendOffset, nullptr, bones, oldT, oldQ, tran, quat, tran, quat);
}

} // namespace

// Builds the pose in the sum slot, lets the callbacks adjust it, then turns it into matrices. Bone
// 0 is the root, so the singles work on element 1 and up.
void xAnimPlayEval(xAnimPlay* play) {
    if (!play) return;
    xVec3* sumT = iAnimScratchTran(kPoseSum);
    xQuat* sumQ = iAnimScratchQuat(kPoseSum);
    // A skeleton beyond the pose arrays cannot be posed.
    if (play->boneCount > kAnimMaxBones) return;
    const uint32_t bones = play->boneCount > 1 ? play->boneCount - 1u : 0u;
    if (play->boneCount > 1 && play->numSingle > 0) {
        xAnimSingle* base = &play->single[0];
        // The base single writes straight into the sum. If it has no skeletal state the sum
        // becomes identity, so the later singles still have a defined pose to build on.
        if (base->state && !(base->singleFlags & kAnimSingleMorph)) EvalSingle(base, bones, sumT + 1, sumQ + 1);
        else Identity(sumT + 1, sumQ + 1, bones);
        xVec3* oneT = iAnimScratchTran(kPoseSingle);
        xQuat* oneQ = iAnimScratchQuat(kPoseSingle);
        for (uint32_t i = 1; i < play->numSingle; ++i) {
            xAnimSingle* s = &play->single[i];
            if (!s->state || (s->singleFlags & kAnimSingleMorph)) continue;
            EvalSingle(s, bones, oneT + 1, oneQ + 1);
            float weight = 1.0f, rate = 1.0f;
            const uint16_t* offsets = nullptr;
            // This is a single fading by itself, with no second state under it. With a transition
            // its factor is the weight; without one it is a fade-out, timed by the state's own
            // fade and passed negated. When a blend single plays, EvalSingle has already used the
            // factor, so the weight stays 1.
            if (!xAnimBlendPlaying(s) && s->blendFactor != 0.0f) {
                if (s->blendTran) {
                    weight = s->blendFactor;
                    rate = s->blendTran->blendRecip;
                    offsets = s->blendTran->blendOffset;
                } else {
                    weight = -s->blendFactor;
                    rate = s->state->fadeRecip;
                    offsets = s->state->fadeOffset;
                }
            }
            // An additive single is weighted on its own first, with no second pose, and only then
            // added: translations are summed and rotations multiplied onto the sum, whose order
            // matters.
            if ((s->singleFlags & 3) == kAnimSingleAdd) {
                iAnimBlend(weight, rate, offsets, nullptr, bones, oneT + 1, oneQ + 1, nullptr, nullptr, oneT + 1,
                           oneQ + 1);
                for (uint32_t b = 1; b <= bones; ++b) {
                    sumT[b] = sumT[b] + oneT[b];
                    xQuatMul(&sumQ[b], &sumQ[b], &oneQ[b]);
                }
            } else {
                iAnimBlend(weight, rate, offsets, s->state->boneBlend, bones, sumT + 1, sumQ + 1, oneT + 1,
                           oneQ + 1, sumT + 1, sumQ + 1);
            }
        }
    }
    // The root never moves the model; its frame does.
    sumT[0] = xVec3{0.0f, 0.0f, 0.0f};
    sumQ[0] = xQuat{{0.0f, 0.0f, 0.0f}, 0.0f};
    const int count = play->boneCount;
    if (play->numSingle > 0) {
        xAnimState* base = play->single[0].state;
        // The base state's callback runs before the player's, so the player's sees and can
        // override what the state changed. Both run before the matrices are built, so their edits
        // show in this evaluation.
        if (base && base->beforeAnimMatrices) base->beforeAnimMatrices(play, sumQ, sumT, count);
    }
    if (play->beforeAnimMatrices) play->beforeAnimMatrices(play, sumQ, sumT, count);
    xModelInstance* model = play->modelInst;
    if (model && model->data && model->mat)
        iModelAnimMatrices(model->data, sumQ, sumT, reinterpret_cast<RwMatrixTag*>(model->mat + 1));
}
