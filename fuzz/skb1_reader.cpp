// Skinned animation data ("SKB1") over arbitrary bytes: prepared, then, when
// accepted, evaluated, blended and rewritten by the key tools. Seeds are
// animations the tool's writer makes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/anim/iAnim.h"
#include "tools/common/anim_writer.h"

namespace {

animwrite::BoneKey Key(float t, float z, float x) {
    animwrite::BoneKey k;
    k.time = t;
    k.quat[2] = z;
    k.quat[3] = 1 - z;
    k.tran[0] = x;
    return k;
}

void WriteSeeds(const std::string& dir) {
    std::vector<animwrite::SkbAnim> seeds(4);
    seeds[0].bones = {{Key(0, 0, 0), Key(1, 0, 0)}, {Key(0, 0, 0), Key(0.5f, 0.3f, 1), Key(1, 0.6f, 2)}};
    seeds[1].bones = {{Key(0, 0, 0)}, {Key(0, 0.5f, 3)}};  // a still pose
    seeds[2].bones.assign(65, {Key(0, 0, 0), Key(0.25f, 0.1f, -1), Key(2, 0.2f, 5)});
    seeds[3].bones = {{Key(0.1f, 0, 0), Key(0.2f, 0.4f, 1), Key(0.3f, 0.1f, 0), Key(0.4f, 0.2f, 0), Key(3, 0, 9)}};
    int n = 0;
    for (const auto& s : seeds) {
        std::string error;
        const std::vector<uint8_t> b = animwrite::skbAnimation(s, &error);
        std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) WriteSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's bytes, so that any read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    void* raw = bytes.data();
    const bool ok = iAnimSKBPrepare(raw, uint32_t(size));
    // Refused data reads as no bones (it can only be asked when a header fits).
    if (!ok) {
        if (size >= sizeof(iAnimSKBHeader)) Check(iAnimBoneCount(raw) == 0 && iAnimDuration(raw) == 0.0f);
        return 0;
    }
    const uint32_t bones = iAnimBoneCount(raw);
    Check(bones >= 1 && bones <= kAnimMaxBones);
    Check(iAnimSKBPrepare(raw, uint32_t(size)));  // host order is checked again
    const float length = iAnimDuration(raw);
    static xVec3 tran[2][kAnimMaxBones];
    static xQuat quat[2][kAnimMaxBones];
    const float times[] = {-1.0f, 0.0f, length / 3, length / 2, length, length + 1.0f};
    for (float t : times) {
        iAnimEval(raw, t, 0, tran[0], quat[0]);
        iAnimEval(raw, t, kAnimEvalRootOnly, tran[1], quat[1]);
        iAnimEvalBones(raw, t, kAnimEvalSkipRoot, tran[1], quat[1], kAnimMaxBones);
        iAnimBlend(0.5f, 1.0f, nullptr, nullptr, bones, tran[0], quat[0], tran[1], quat[1], tran[0], quat[0]);
    }
    xVec3 samples[64];
    _iAnimSKBExtractTranslate(reinterpret_cast<iAnimSKBHeader*>(raw), 0, samples, 64);
    float from[3] = {1, -2, 0}, to[3] = {3, 0, 0.5f};
    _iAnimSKBAdjustTranslate(reinterpret_cast<iAnimSKBHeader*>(raw), bones - 1, from, to);
    iAnimEval(raw, length / 2, 0, tran[0], quat[0]);
    return 0;
}
