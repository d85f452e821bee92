// Skinning on the processor: each vertex's position and normal blended over
// its bones, three components side by side.
#include <algorithm>
#include <vector>

#include "sdk/rw/rp_world.h"

namespace {

typedef RwReal Lanes4 __attribute__((vector_size(16)));

// A bone's matrix as rows of lanes x, y, z (the fourth 0): a point's
// components are worked out side by side, each in the order the matrix
// routines take it, so the results are theirs.
struct BoneRows {
    Lanes4 right, up, at, pos;
};
std::vector<BoneRows> sBoneRows;

inline Lanes4 lanesOf(const RwV3d& v) { return Lanes4{v.x, v.y, v.z, 0.0f}; }

// RwV3dTransformVectors of v by b.
inline Lanes4 turned(const BoneRows& b, const RwV3d& v) {
    return b.right * v.x + b.up * v.y + b.at * v.z;
}

}  // namespace

void rwSkinBlend(const RpGeometry* g, const RwMatrix* bones, RwUInt32 numBones, RwV3d* pos, RwV3d* nrm) {
    const RpSkin* skin = g->skin;
    const RpMorphTarget& mt = g->morphTargets[0];
    numBones = std::min<RwUInt32>({numBones, skin->numBones, static_cast<RwUInt32>(skin->skinToBone.size())});
    std::vector<BoneRows>& rows = sBoneRows;
    rows.resize(numBones);
    for (RwUInt32 b = 0; b < numBones; ++b) {
        RwMatrix m;
        RwMatrixMultiply(&m, &skin->skinToBone[b], &bones[b]);
        rows[b] = {lanesOf(m.right), lanesOf(m.up), lanesOf(m.at), lanesOf(m.pos)};
    }
    const RwV3d* normals = nrm ? mt.normals : nullptr;
    for (RwInt32 i = 0; i < g->numVertices; ++i) {
        const RwMatrixWeights& w = skin->weights[static_cast<size_t>(i)];
        const RwReal ws[4] = {w.w0, w.w1, w.w2, w.w3};
        const RwV3d& v = mt.verts[static_cast<size_t>(i)];
        Lanes4 p = {0, 0, 0, 0}, n = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            if (ws[k] == 0.0f) break;
            RwUInt32 b = (skin->boneIndices[static_cast<size_t>(i)] >> (8 * k)) & 0xFF;
            if (b >= numBones) continue;
            const BoneRows& m = rows[b];
            p = p + (turned(m, v) + m.pos) * ws[k];
            if (normals) n = n + turned(m, normals[static_cast<size_t>(i)]) * ws[k];
        }
        pos[static_cast<size_t>(i)] = {p[0], p[1], p[2]};
        if (normals) nrm[static_cast<size_t>(i)] = {n[0], n[1], n[2]};
    }
}
