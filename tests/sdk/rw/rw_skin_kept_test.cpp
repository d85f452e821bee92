// The kept blend hands out exactly what a fresh blend gives, and never a kept
// one once anything it was blended from has changed: bones, vertices,
// normals, weights, bone indices, or the geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "tools/common/rw_character.h"

namespace {

// Returning null ends RpClumpForAllAtomics after its first call, so data is left holding the
// clump's first atomic.
RpAtomic* firstAtomic(RpAtomic* a, void* data) {
    *static_cast<RpAtomic**>(data) = a;
    return nullptr;
}

// Everything comes from the bone's index and bend, so equal arguments give the same bits again.
// With bend 9, bone 7 turns 9 * 2 - 14 = 4 degrees and shifts by 0.03 in x and -0.06 in y. Bones
// whose index divides by 5 turn -14 degrees whatever the bend.
std::vector<RwMatrix> pose(size_t bones, float bend) {
    std::vector<RwMatrix> m(bones);
    for (size_t b = 0; b < m.size(); ++b) {
        RwMatrixSetIdentity(&m[b]);
        const RwV3d axis = {std::sin(b * 1.3f), std::cos(b * 0.7f), 0.5f};
        RwMatrixRotate(&m[b], &axis, bend * float(b % 5) - 14.0f, rwCOMBINEREPLACE);
        const RwV3d shift = {0.03f * float(b % 3), -0.02f * float(b % 4), 0.05f * std::sin(float(b))};
        RwMatrixTranslate(&m[b], &shift, rwCOMBINEPOSTCONCAT);
    }
    return m;
}

// Bytes are compared, not values, so 0 and -0 count as different; a null pointer fails the check
// instead of being read.
bool sameBits(const RwV3d* a, const std::vector<RwV3d>& b) {
    return a && std::memcmp(a, b.data(), b.size() * sizeof(RwV3d)) == 0;
}

// The kept blend of g matches a fresh one bit for bit.
void expectFresh(const RpGeometry* g, const std::vector<RwMatrix>& bones, bool normals, const char* what) {
    const size_t n = size_t(g->numVertices);
    std::vector<RwV3d> pos(n), nrm(n);
    rwSkinBlend(g, bones.data(), RwUInt32(bones.size()), pos.data(), normals ? nrm.data() : nullptr);
    const RwV3d *kp = nullptr, *kn = nullptr;
    rwSkinBlendKept(g, bones.data(), RwUInt32(bones.size()), normals, &kp, &kn);
    EXPECT_TRUE(sameBits(kp, pos)) << what;
    if (normals) EXPECT_TRUE(sameBits(kn, nrm)) << what;
    else EXPECT_EQ(kn, nullptr) << what;
}

struct Figure {
    RpClump* clump = rwshapes::makeCharacter(rwshapes::CharacterOptions{});
    RpGeometry* g = nullptr;
    Figure() {
        RpAtomic* a = nullptr;
        RpClumpForAllAtomics(clump, firstAtomic, &a);
        g = RpAtomicGetGeometry(a);
    }
    ~Figure() { RpClumpDestroy(clump); }
};

TEST(RwSkinBlendKept, NeverHandsOutABlendOfOtherInputs) {
    Figure f;
    RpGeometry* g = f.g;
    // The changes below write as far as vertex 3, so there must be at least four.
    ASSERT_TRUE(g && g->skin && g->morphTargets[0].normals && g->numVertices > 3);
    const size_t nb = g->skin->numBones;
    std::vector<RwMatrix> bones = pose(nb, 9.0f);
    RpMorphTarget& mt = g->morphTargets[0];
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    // The changes pile up: each works on what the rows before it left. Dropping bones shrinks the
    // vector in place, so the array's address stays the same and only the count differs. The last
    // row rebuilds the pose, which undoes the bone edits but leaves those to the geometry and
    // skin.
    const Change changes[] = {
        {"the same again", [] {}},
        {"a bone turned", [&] { bones[1].right.x += 0.25f; }},
        {"a bone moved a bit", [&] { bones[nb - 1].pos.z = std::nextafter(bones[nb - 1].pos.z, 9.0f); }},
        {"a bone's flags alone", [&] { bones[0].flags ^= 0x20000; }},
        {"a vertex moved in place", [&] { mt.verts[2].y += 0.5f; }},
        {"a normal turned in place", [&] { mt.normals[3].x = -mt.normals[3].x; }},
        {"a weight changed", [&] { g->skin->weights[1] = {0.5f, 0.5f, 0.0f, 0.0f}; }},
        {"a bone index changed", [&] { g->skin->boneIndices[0] ^= 0x1u; }},
        {"the skin's matrix to a bone", [&] { g->skin->skinToBone[1].up.y *= 1.5f; }},
        {"fewer bones", [&] { bones.resize(nb - 3); }},
        {"the bones back", [&] { bones = pose(nb, 9.0f); }},
    };
    for (const Change& c : changes) {
        c.change();
        // Normals asked for after the positions alone, and the other way round.
        expectFresh(g, bones, false, c.what);
        expectFresh(g, bones, true, c.what);
        expectFresh(g, bones, true, c.what);
        // The same inputs were just blended with normals, yet a call that doesn't ask for them
        // must still give null for them.
        expectFresh(g, bones, false, c.what);
    }
}

TEST(RwSkinBlendKept, KeepsManyGeometriesApart) {
    // More geometries than are kept, drawn in turn with poses of their own.
    std::vector<Figure> figures(40);
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < figures.size(); ++i) {
            const RpGeometry* g = figures[i].g;
            // A figure's pose is the same in rounds 0 and 2 and another in round 1: figure 9 gets
            // a bend of 5, then 6, then 5. The other 39 are blended between two turns of one
            // figure.
            const std::vector<RwMatrix> bones = pose(g->skin->numBones, 3.0f + float(i % 7) + float(round % 2));
            expectFresh(g, bones, i % 2 == 0, "one of many");
            expectFresh(g, bones, true, "one of many, again");
        }
}

}  // namespace
