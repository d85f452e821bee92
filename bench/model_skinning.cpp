// Posing and skinning the 60-bone, 5,000-vertex test character on the
// processor, as a share of the console's 16.7 ms frame: bone matrices from a
// pose, then every vertex position and normal blended over its bones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/math/xMath3.h"
#include "platform/model/iModel.h"
#include "tools/common/rw_character.h"
#include "tools/common/rw_shapes.h"

namespace {

constexpr double kFrameNs = 16.7e6;

struct Character {
    std::vector<RwUInt8> bytes;
    RpAtomic* atomic = nullptr;
    std::vector<rwshapes::CharacterBone> skeleton;
    Character() {
        rwshapes::CharacterOptions o;
        o.bones = rwshapes::kCharacterMaxBones;
        o.rings = 9;
        o.sides = 9;
        skeleton = rwshapes::characterSkeleton(o.bones);
        RpClump* c = rwshapes::makeCharacter(o);
        bytes = rwshapes::clumpStream(c);
        RpClumpDestroy(c);
        atomic = iModelFileNew(bytes.data(), unsigned(bytes.size()));
    }
};

Character& character() {
    static Character c;
    return c;
}

// A pose that swings every joint a little, differently each frame.
void pose(const Character& c, float t, xQuat* rot, xVec3* tran) {
    for (size_t i = 0; i < c.skeleton.size(); ++i) {
        const RwV3d o = rwshapes::characterBoneOrigin(c.skeleton, int(i));
        const RwV3d p = i ? rwshapes::characterBoneOrigin(c.skeleton, c.skeleton[i].parent) : o;
        const float a = 0.3f * std::sin(t + 0.7f * float(i));
        xVec3 axis = {std::cos(float(i)), 0.0f, std::sin(float(i))};
        xQuatFromAxisAngle(&rot[i], &axis, a);
        tran[i] = i ? xVec3{o.x - p.x, o.y - p.y, o.z - p.z} : xVec3{0, 0, 0};
    }
}

double gFraction = 0;

void BM_PoseAndSkin(benchmark::State& st) {
    xMath3Init();
    iModelInit();
    Character& c = character();
    const unsigned verts = iModelVertCount(c.atomic);
    std::vector<RwMatrix> mat(c.skeleton.size() + 1);
    RwMatrixSetIdentity(&mat[0]);
    std::vector<xVec3> pos(verts), nrm(verts);
    xQuat rot[kModelPoseBones];
    xVec3 tran[kModelPoseBones];
    double totalNs = 0;
    float t = 0;
    for (auto _ : st) {
        pose(c, t, rot, tran);
        t += 1.0f / 60;
        auto t0 = std::chrono::steady_clock::now();
        iModelAnimMatrices(c.atomic, rot, tran, mat.data() + 1);
        iModelVertEval(c.atomic, 0, verts, mat.data(), nullptr, pos.data());
        iModelNormalEval(nrm.data(), *c.atomic, mat.data(), 0, int(verts), nullptr);
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(pos.data());
        benchmark::DoNotOptimize(nrm.data());
    }
    gFraction = totalNs / double(st.iterations()) / kFrameNs;
    st.counters["frame_fraction"] = gFraction;
    st.counters["vertices"] = verts;
    st.counters["bones"] = double(c.skeleton.size());
}
BENCHMARK(BM_PoseAndSkin)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("pose and skin of one character / 16.7 ms = %.4f\n", gFraction);
    return 0;
}
