// Evaluating and skinning the 60-bone, 5,000-vertex test character on the
// processor, as a share of the console's 16.7 ms frame: the player advances
// a skeletal animation and evaluates its pose into bone matrices, then every
// vertex position and normal is blended over its bones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "platform/anim/iAnim.h"
#include "platform/model/iModel.h"
#include "tools/common/anim_writer.h"
#include "tools/common/rw_character.h"
#include "tools/common/rw_shapes.h"

namespace {

// Times the two halves of animating a character on the processor: working out its bone matrices,
// then blending its vertices by them. A scene built once generates the character, passes it
// through the model loader, and attaches a looping animation made in memory. Each iteration
// advances that animation by 1/60 s, evaluates the pose and skins positions and normals into
// buffers allocated beforehand. The two halves are timed separately and reported apart and summed.
constexpr double kFrameNs = 16.7e6;
constexpr int kKeys = 31; // a key every 1/30 s over a second

// Every joint swings a little, each at its own phase.
std::vector<uint8_t> swing(const std::vector<rwshapes::CharacterBone>& sk) {
    animwrite::SkbAnim a;
    for (size_t i = 0; i < sk.size(); ++i) {
        const RwV3d o = rwshapes::characterBoneOrigin(sk, int(i));
        // Translations are relative to the parent bone; the first bone is measured against itself,
        // so its offset is zero.
        const RwV3d p = i ? rwshapes::characterBoneOrigin(sk, sk[i].parent) : o;
        std::vector<animwrite::BoneKey> keys;
        for (int k = 0; k < kKeys; ++k) {
            animwrite::BoneKey key;
            // Dividing by kKeys - 1 puts the last key at exactly 1.0 s.
            key.time = float(k) / float(kKeys - 1);
            // Half the rotation angle, as a quaternion needs, so a joint swings up to 0.3 radians
            // each way. The sine completes one full period over the second, so the first and last
            // keys agree and the loop has no visible seam.
            const float half = 0.15f * std::sin(6.2831853f * key.time + 0.7f * float(i));
            // The x and z parts follow the direction (cos i, sin i), which has length one, so
            // their squares and that of cos(half) add up to one.
            key.quat[0] = std::cos(float(i)) * std::sin(half);
            key.quat[2] = std::sin(float(i)) * std::sin(half);
            key.quat[3] = std::cos(half);
            key.tran[0] = o.x - p.x, key.tran[1] = o.y - p.y, key.tran[2] = o.z - p.z;
            keys.push_back(key);
        }
        a.bones.push_back(keys);
    }
    std::string error;
    std::vector<uint8_t> data = animwrite::skbAnimation(a, &error);
    // Prepared in place before the caller passes it on. Returning the vector keeps its heap
    // buffer, so the address stays the same.
    iAnimSKBPrepare(data.data(), uint32_t(data.size()));
    return data;
}

struct Scene {
    // Both byte buffers live as long as the scene, because the loaders below are given raw
    // pointers into them.
    std::vector<RwUInt8> modelBytes;
    std::vector<uint8_t> anim;
    xMemPool players{};
    xModelInstance* model = nullptr;
    unsigned verts = 0;
    Scene() {
        xMemInit();
        xMath3Init();
        xAnimInit();
        xAnimTempTransitionInit(16);
        xModelInit();
        xModelPoolInit(1, 64);
        xAnimPoolInit(&players, 1, 1, 1, 4);
        rwshapes::CharacterOptions o;
        o.bones = rwshapes::kCharacterMaxBones;
        o.rings = 9;
        o.sides = 9;
        RpClump* c = rwshapes::makeCharacter(o);
        // The generated clump is written to a stream and destroyed, so the model measured is the
        // one iModelFileNew reads back.
        modelBytes = rwshapes::clumpStream(c);
        RpClumpDestroy(c);
        RpAtomic* atomic = iModelFileNew(modelBytes.data(), unsigned(modelBytes.size()));
        anim = swing(rwshapes::characterSkeleton(o.bones));
        xAnimTable* t = xAnimTableNew("bench", nullptr, 0);
        xAnimState* s = xAnimTableNewState(t, "Swing", kAnimStateLoop, 0, 1.0f, nullptr, nullptr, 0, nullptr,
                                           nullptr, nullptr, nullptr, nullptr);
        // The state must exist first, since its id ties the animation file to it.
        xAnimTableAddFileID(t, xAnimFileNew(anim.data(), "Swing", 0, nullptr), s->id, 0, 0);
        model = xModelInstanceAlloc(atomic, nullptr, 0, 0, nullptr);
        // Comes last, as it joins the finished table to the allocated model.
        xAnimPoolAlloc(&players, nullptr, t, model);
        verts = iModelVertCount(atomic);
    }
};

double gEval = 0, gSkin = 0;

void BM_EvaluateAndSkin(benchmark::State& st) {
    // Static, so repeated runs share one set-up and the engine's start-up calls are not made
    // again.
    static Scene scene;
    std::vector<xVec3> pos(scene.verts), nrm(scene.verts);
    // Taken once before the loop: xModelEval refreshes the matrices that both skinning calls then
    // read through this pointer.
    RwMatrix* mat = reinterpret_cast<RwMatrix*>(scene.model->mat);
    double evalNs = 0, skinNs = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        xModelUpdate(scene.model, 1.0f / 60);
        // Must come before skinning, which would otherwise blend with the previous pose.
        xModelEval(scene.model);
        auto t1 = std::chrono::steady_clock::now();
        iModelVertEval(scene.model->data, 0, scene.verts, mat, nullptr, pos.data());
        iModelNormalEval(nrm.data(), *scene.model->data, mat, 0, int(scene.verts), nullptr);
        // The middle time stamp closes the first span and opens the second, so no work falls
        // between them.
        auto t2 = std::chrono::steady_clock::now();
        evalNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        skinNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        benchmark::DoNotOptimize(pos.data());
        benchmark::DoNotOptimize(nrm.data());
    }
    // For example, 167 microseconds per iteration is 0.01 of the frame.
    gEval = evalNs / double(st.iterations()) / kFrameNs;
    gSkin = skinNs / double(st.iterations()) / kFrameNs;
    st.counters["frame_fraction"] = gEval + gSkin;
    st.counters["evaluate_fraction"] = gEval;
    st.counters["skin_fraction"] = gSkin;
    st.counters["vertices"] = scene.verts;
    st.counters["bones"] = scene.model->boneCount;
}
BENCHMARK(BM_EvaluateAndSkin)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Shows the last run's figures, or zeros if a filter kept the benchmark from running.
    std::printf("evaluate and skin one character / 16.7 ms = %.4f (evaluate %.4f, skin %.4f)\n", gEval + gSkin, gEval,
                gSkin);
    return 0;
}
