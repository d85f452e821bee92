// Skinning on the processor: each vertex's position and normal blended over
// its bones, three components side by side; and the blended vertices kept for
// a geometry drawn again with the same bones (a shadow caster's silhouette).
#include <algorithm>
#include <cstdint>
#include <cstring>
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
static_assert(sizeof(BoneRows) == 64, "compared as bytes");
std::vector<BoneRows> sBoneRows;

inline Lanes4 lanesOf(const RwV3d& v) { return Lanes4{v.x, v.y, v.z, 0.0f}; }

// RwV3dTransformVectors of v by b.
inline Lanes4 turned(const BoneRows& b, const RwV3d& v) {
    return b.right * v.x + b.up * v.y + b.at * v.z;
}

// The skin's matrix to each bone, then the bone's, into sBoneRows; the count used.
RwUInt32 boneRows(const RpSkin* skin, const RwMatrix* bones, RwUInt32 numBones) {
    numBones = std::min<RwUInt32>({numBones, skin->numBones, static_cast<RwUInt32>(skin->skinToBone.size())});
    std::vector<BoneRows>& rows = sBoneRows;
    rows.resize(numBones);
    for (RwUInt32 b = 0; b < numBones; ++b) {
        RwMatrix m;
        RwMatrixMultiply(&m, &skin->skinToBone[b], &bones[b]);
        rows[b] = {lanesOf(m.right), lanesOf(m.up), lanesOf(m.at), lanesOf(m.pos)};
    }
    return numBones;
}

// What a kept blend was blended from, written as the blend reads it (null: not kept).
struct From {
    RwV3d* pos = nullptr;
    RwV3d* nrm = nullptr;
    RwMatrixWeights* weights = nullptr;
    RwUInt32* boneIndices = nullptr;
};

// Positions (Pos), normals (Nrm) or both over sBoneRows: a vertex's each the
// same operations whichever are asked for. With Keep, its inputs go to from.
template <bool Pos, bool Nrm, bool Keep>
void blend(const RpGeometry* g, RwUInt32 numBones, RwV3d* pos, RwV3d* nrm, const From& from) {
    const RpSkin* skin = g->skin;
    const RpMorphTarget& mt = g->morphTargets[0];
    const BoneRows* rows = sBoneRows.data();
    for (RwInt32 i = 0; i < g->numVertices; ++i) {
        const size_t at = static_cast<size_t>(i);
        const RwMatrixWeights& w = skin->weights[at];
        const RwReal ws[4] = {w.w0, w.w1, w.w2, w.w3};
        const RwV3d& v = mt.verts[at];
        const RwUInt32 bi = skin->boneIndices[at];
        if constexpr (Keep) {
            if constexpr (Pos) from.pos[at] = v, from.weights[at] = w, from.boneIndices[at] = bi;
            if constexpr (Nrm) from.nrm[at] = mt.normals[at];
        }
        Lanes4 p = {0, 0, 0, 0}, n = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            if (ws[k] == 0.0f) break;
            RwUInt32 b = (bi >> (8 * k)) & 0xFF;
            if (b >= numBones) continue;
            const BoneRows& m = rows[b];
            if constexpr (Pos) p = p + (turned(m, v) + m.pos) * ws[k];
            if constexpr (Nrm) n = n + turned(m, mt.normals[at]) * ws[k];
        }
        if constexpr (Pos) pos[at] = {p[0], p[1], p[2]};
        if constexpr (Nrm) nrm[at] = {n[0], n[1], n[2]};
    }
}

// A geometry's blended vertices and everything they were blended from, bit
// for bit: a call that finds all of it the same is handed them again.
struct Kept {
    const RpGeometry* geometry = nullptr;
    std::uint64_t used = 0;
    bool hasNormals = false;
    std::vector<BoneRows> rows;
    std::vector<RwV3d> fromPos, fromNrm;
    std::vector<RwMatrixWeights> weights;
    std::vector<RwUInt32> boneIndices;
    std::vector<RwV3d> pos, nrm;
};
constexpr size_t kKept = 32;  // more skinned geometries than a scene draws twice a frame
std::vector<Kept> sKept;
std::uint64_t sUses = 0;

template <class T>
bool sameAs(const std::vector<T>& kept, const T* now, size_t n) {
    return kept.size() == n && (n == 0 || std::memcmp(kept.data(), now, n * sizeof(T)) == 0);
}

Kept& keptFor(const RpGeometry* g) {
    if (sKept.empty()) sKept.resize(kKept);
    Kept* oldest = &sKept[0];
    for (Kept& k : sKept) {
        if (k.geometry == g) return k;
        if (k.used < oldest->used) oldest = &k;
    }
    oldest->geometry = g;
    oldest->rows.clear();  // nothing of another geometry's is matched
    oldest->hasNormals = false;
    return *oldest;
}

}  // namespace

void rwSkinBlend(const RpGeometry* g, const RwMatrix* bones, RwUInt32 numBones, RwV3d* pos, RwV3d* nrm) {
    numBones = boneRows(g->skin, bones, numBones);
    if (nrm && g->morphTargets[0].normals) blend<true, true, false>(g, numBones, pos, nrm, From{});
    else blend<true, false, false>(g, numBones, pos, nullptr, From{});
}

void rwSkinBlendKept(const RpGeometry* g, const RwMatrix* bones, RwUInt32 numBones, bool normals, const RwV3d** pos,
                     const RwV3d** nrm) {
    const RpSkin* skin = g->skin;
    const RpMorphTarget& mt = g->morphTargets[0];
    const size_t nv = static_cast<size_t>(g->numVertices);
    normals = normals && mt.normals;
    numBones = boneRows(skin, bones, numBones);
    Kept& k = keptFor(g);
    k.used = ++sUses;
    const bool same = sameAs(k.rows, sBoneRows.data(), numBones) && !k.rows.empty() && sameAs(k.fromPos, mt.verts, nv) &&
                      sameAs(k.weights, skin->weights.data(), nv) && sameAs(k.boneIndices, skin->boneIndices.data(), nv);
    if (!same) {
        k.rows.assign(sBoneRows.begin(), sBoneRows.end());
        k.fromPos.resize(nv), k.weights.resize(nv), k.boneIndices.resize(nv), k.pos.resize(nv);
        From from{k.fromPos.data(), nullptr, k.weights.data(), k.boneIndices.data()};
        k.hasNormals = normals;
        if (normals) {
            k.fromNrm.resize(nv), k.nrm.resize(nv);
            from.nrm = k.fromNrm.data();
            blend<true, true, true>(g, numBones, k.pos.data(), k.nrm.data(), from);
        } else {
            blend<true, false, true>(g, numBones, k.pos.data(), nullptr, from);
        }
        // An empty set of rows never matches: a skin of no bones is blended each time.
        if (numBones == 0) k.rows.clear();
    } else if (normals && !(k.hasNormals && sameAs(k.fromNrm, mt.normals, nv))) {
        k.fromNrm.resize(nv), k.nrm.resize(nv);
        blend<false, true, true>(g, numBones, nullptr, k.nrm.data(), From{nullptr, k.fromNrm.data(), nullptr, nullptr});
        k.hasNormals = true;
    }
    *pos = k.pos.data();
    *nrm = normals ? k.nrm.data() : nullptr;
}
