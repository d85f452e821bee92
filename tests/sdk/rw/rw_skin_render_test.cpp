// A skinned atomic draws exactly what the same geometry draws unskinned with
// its vertices blended beforehand, one weight at a time through the matrix
// routines: lit, and as a flat silhouette; with every bone, and with the
// hierarchy's matrices fewer than the skin's bones (the rest move nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sdk/gx/gx_host.h"
#include "tests/sdk/rw/test_camera.h"
#include "tools/common/rw_character.h"

namespace {

RpAtomic* firstAtomic(RpAtomic* a, void* data) {
    *static_cast<RpAtomic**>(data) = a;
    return nullptr;
}

// The blend the skin describes, written out plainly: one weight at a time
// through the matrix routines.
void blended(const RpGeometry* g, const RwMatrix* bones, RwUInt32 numBones, std::vector<RwV3d>& pos,
             std::vector<RwV3d>& nrm) {
    const RpSkin* skin = g->skin;
    const RpMorphTarget& mt = g->morphTargets[0];
    // Bones beyond either count get no matrix here; the index check in the loop below drops them.
    numBones = std::min<RwUInt32>(numBones, skin->numBones);
    std::vector<RwMatrix> m(numBones);
    // A vertex goes through skinToBone first and the pose second; swapping the two gives a
    // different matrix.
    for (RwUInt32 b = 0; b < numBones; ++b) RwMatrixMultiply(&m[b], &skin->skinToBone[b], &bones[b]);
    pos.assign(size_t(g->numVertices), RwV3d{0, 0, 0});
    nrm.assign(size_t(g->numVertices), RwV3d{0, 0, 0});
    for (size_t i = 0; i < size_t(g->numVertices); ++i) {
        const RwMatrixWeights& w = skin->weights[i];
        const RwReal ws[4] = {w.w0, w.w1, w.w2, w.w3};
        // The first 0 ends the vertex, whatever follows it. Weights of 0.6, 0, 0.4, 0 use just the
        // first, and the sum is not scaled back up to 1.
        for (int k = 0; k < 4 && ws[k] != 0.0f; ++k) {
            // Four indices share one word, lowest byte first: 0x00040302 means bones 2, 3, 4 and 0
            // for w0 to w3.
            const RwUInt32 b = (skin->boneIndices[i] >> (8 * k)) & 0xFF;
            // Unlike a 0 weight, a missing bone does not end the vertex: later weights still
            // count. Its own share is simply lost.
            if (b >= numBones) continue;
            RwV3d t;
            RwV3dTransformPoints(&t, &mt.verts[i], 1, &m[b]);
            // The sum starts at 0 and adds one weight at a time in index order, since float
            // rounding depends on the order and the tests compare exact bits.
            pos[i] = {pos[i].x + t.x * ws[k], pos[i].y + t.y * ws[k], pos[i].z + t.z * ws[k]};
            // Normals take the matrix's turn but not its translation, and are not made unit length
            // again afterwards.
            RwV3dTransformVectors(&t, &mt.normals[i], 1, &m[b]);
            nrm[i] = {nrm[i].x + t.x * ws[k], nrm[i].y + t.y * ws[k], nrm[i].z + t.z * ws[k]};
        }
    }
}

// The figure's skin with a few vertices' weights made awkward: four bones,
// a 0 weight before a nonzero one, a bone index past every bone.
RpClump* awkwardFigure(RpGeometry*& g) {
    // The caller destroys the returned clump; g points into it and must not be used after that.
    RpClump* figure = rwshapes::makeCharacter(rwshapes::CharacterOptions{});
    RpAtomic* atomic = nullptr;
    RpClumpForAllAtomics(figure, firstAtomic, &atomic);
    g = RpAtomicGetGeometry(atomic);
    RpSkin* skin = g->skin;
    skin->weights[0] = {0.4f, 0.3f, 0.2f, 0.1f}, skin->boneIndices[0] = 0x03020100u;
    skin->weights[1] = {0.6f, 0.0f, 0.4f, 0.0f}, skin->boneIndices[1] = 0x00040302u;
    // The second index byte is 0xC8, bone 200, so half of this vertex's weight moves nothing.
    skin->weights[2] = {0.5f, 0.5f, 0.0f, 0.0f}, skin->boneIndices[2] = 0x0000C801u;
    return figure;
}

// Neighbouring bones turn by different angles, so a blend through the wrong bone's matrix shows
// up: bone 3 turns 9 * 3 - 14 = 13 degrees and bone 4 turns 22.
std::vector<RwMatrix> bentPose(size_t bones) {
    std::vector<RwMatrix> pose(bones);
    for (size_t b = 0; b < pose.size(); ++b) {
        RwMatrixSetIdentity(&pose[b]);
        const RwV3d axis = {std::sin(b * 1.3f), std::cos(b * 0.7f), 0.5f};
        RwMatrixRotate(&pose[b], &axis, 9.0f * float(b % 5) - 14.0f, rwCOMBINEREPLACE);
        const RwV3d shift = {0.03f * float(b % 3), -0.02f * float(b % 4), 0.05f * std::sin(float(b))};
        RwMatrixTranslate(&pose[b], &shift, rwCOMBINEPOSTCONCAT);
    }
    return pose;
}

bool sameBits(const std::vector<RwV3d>& a, const std::vector<RwV3d>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(RwV3d)) == 0;
}

TEST(RwSkinBlend, BlendsExactlyAsTheMatrixRoutines) {
    RpGeometry* g = nullptr;
    RpClump* figure = awkwardFigure(g);
    ASSERT_TRUE(g && g->skin && g->morphTargets[0].normals);
    const std::vector<RwMatrix> pose = bentPose(g->skin->numBones);
    struct Row {
        RwUInt32 bones;
        bool normals;
    };
    const RwUInt32 all = g->skin->numBones;
    // The bone counts cover a full pose, 13 too few, 9 more than the pose holds, and none. The
    // count above the skin's own must be cut down to it, as no matrices exist past the end of
    // pose. With 0 bones each vertex must come out at the origin.
    for (const Row& r : {Row{all, true}, Row{all, false}, Row{all - 13, true}, Row{all + 9, true}, Row{0, true}}) {
        std::vector<RwV3d> wantPos, wantNrm;
        blended(g, pose.data(), std::min(r.bones, all), wantPos, wantNrm);
        const size_t n = size_t(g->numVertices);
        // The buffers start at 7 so that a vertex the blend fails to write is noticed, even where
        // the right answer is 0.
        std::vector<RwV3d> pos(n, RwV3d{7, 7, 7}), nrm(n, RwV3d{7, 7, 7});
        rwSkinBlend(g, pose.data(), r.bones, pos.data(), r.normals ? nrm.data() : nullptr);
        EXPECT_TRUE(sameBits(pos, wantPos)) << r.bones;
        if (r.normals) EXPECT_TRUE(sameBits(nrm, wantNrm)) << r.bones;
        else EXPECT_TRUE(sameBits(nrm, std::vector<RwV3d>(n, RwV3d{7, 7, 7}))) << "normals left alone";
    }
    // The awkward vertices: four bones summed; the weights end at the first 0;
    // a bone past the last moves nothing.
    std::vector<RwV3d> pos(size_t(g->numVertices)), nrm(pos.size());
    rwSkinBlend(g, pose.data(), all, pos.data(), nrm.data());
    RwMatrix m2;
    RwMatrixMultiply(&m2, &g->skin->skinToBone[2], &pose[2]);
    RwV3d t;
    RwV3dTransformPoints(&t, &g->morphTargets[0].verts[1], 1, &m2);
    // Vertex 1 has weights 0.6, 0, 0.4 on bones 2, 3, 4. Only bone 2 counts, so the answer is 0.6
    // of its point.
    EXPECT_EQ(pos[1].x, 0.0f + t.x * 0.6f);
    EXPECT_EQ(pos[1].y, 0.0f + t.y * 0.6f);
    RwMatrix m1;
    RwMatrixMultiply(&m1, &g->skin->skinToBone[1], &pose[1]);
    RwV3dTransformPoints(&t, &g->morphTargets[0].verts[2], 1, &m1);
    // Vertex 2 is split evenly between bone 1 and bone 200, so half of bone 1's point remains.
    EXPECT_EQ(pos[2].z, 0.0f + t.z * 0.5f);
    RpClumpDestroy(figure);
}

TEST(RwSkinRender, DrawsWhatItsBlendedVerticesDraw) {
    gxHostSetRasterThreads(0);
    gxHostReset();
    rwRenderStateReset();
    const TestCamera camera(96, RwV3d{0, 0.9f, -3.2f});
    RwCamera* cam = camera.cam;

    RpGeometry* g = nullptr;
    RpClump* figure = awkwardFigure(g);
    ASSERT_NE(figure, nullptr);
    RpAtomic* atomic = nullptr;
    RpClumpForAllAtomics(figure, firstAtomic, &atomic);
    ASSERT_NE(atomic, nullptr);
    RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(RpClumpGetFrame(figure));
    ASSERT_NE(h, nullptr);
    // The skinned draw takes its bones from this hierarchy, which is why changing its matrix array
    // and node count below changes the picture.
    RpSkinAtomicSetHAnimHierarchy(atomic, h);
    ASSERT_TRUE(g && g->skin && g->morphTargets[0].normals);

    RpWorld* world = RpWorldCreate(nullptr);
    RpWorldAddClump(world, figure);
    RpWorldAddCamera(world, cam);
    RpLight* amb = RpLightCreate(rpLIGHTAMBIENT);
    const RwRGBAReal dim = {0.2f, 0.15f, 0.25f, 1};
    RpLightSetColor(amb, &dim);
    RpWorldAddLight(world, amb);
    RpLight* sun = RpLightCreate(rpLIGHTDIRECTIONAL);
    RwFrame* sunFrame = RwFrameCreate();
    const RwV3d tilt = {1, 0.4f, 0};
    RwFrameRotate(sunFrame, &tilt, 35.0f, rwCOMBINEREPLACE);
    RpLightSetFrame(sun, sunFrame);
    RpWorldAddLight(world, sun);
    // A point light makes the shading depend on where the blended vertices are, not just on their
    // normals.
    RpLight* lamp = RpLightCreate(rpLIGHTPOINT);
    RwFrame* lampFrame = RwFrameCreate();
    const RwV3d lampAt = {0.6f, 1.4f, -0.8f};
    RwFrameTranslate(lampFrame, &lampAt, rwCOMBINEREPLACE);
    RpLightSetFrame(lamp, lampFrame);
    RpLightSetRadius(lamp, 3.0f);
    const RwRGBAReal warm = {0.9f, 0.6f, 0.2f, 1};
    RpLightSetColor(lamp, &warm);
    RpWorldAddLight(world, lamp);

    // The hierarchy borrows this vector's storage for the comparison. Its own array is remembered
    // in keep and put back before the figure is destroyed.
    std::vector<RwMatrix> pose = bentPose(size_t(h->numNodes));
    RwMatrix* const keep = h->pMatrixArray;
    const RwInt32 allNodes = h->numNodes;
    h->pMatrixArray = pose.data();

    auto frame = [&] {
        int covered = 0;
        std::vector<u32> px = camera.draw(figure, RwRGBA{10, 20, 30, 255}, covered);
        EXPECT_GT(covered, 250);  // the figure is in view, so the comparison means something
        return px;
    };
    const RwRGBA black = {0, 0, 0, 255};
    // With five nodes fewer, vertices weighted to the last five bones lose that share. Each count
    // is drawn lit and then flat black.
    for (const RwInt32 nodes : {allNodes, allNodes - 5}) {
        for (const bool flat : {false, true}) {
            h->numNodes = nodes;
            rwRenderSetFlatColour(flat ? &black : nullptr);
            const std::vector<u32> skinned = frame();
            // The same geometry with the blend done beforehand and no skin.
            std::vector<RwV3d> pos, nrm;
            // This must run while the geometry still has its skin and original vertices, and with
            // the same bone count as the skinned draw.
            blended(g, pose.data(), RwUInt32(nodes), pos, nrm);
            RpMorphTarget& mt = g->morphTargets[0];
            RwV3d* const verts = mt.verts;
            RwV3d* const normals = mt.normals;
            RpSkin* const skin = g->skin;
            mt.verts = pos.data(), mt.normals = nrm.data(), g->skin = nullptr;
            const std::vector<u32> plain = frame();
            // The geometry must get its own arrays back before pos and nrm go out of scope, and
            // before the next pass blends from them again.
            mt.verts = verts, mt.normals = normals, g->skin = skin;
            EXPECT_EQ(skinned, plain) << "bones " << nodes << (flat ? ", flat" : ", lit");
        }
    }
    rwRenderSetFlatColour(nullptr);
    h->numNodes = allNodes;
    h->pMatrixArray = keep;

    // Camera, lights and clump leave the world before it is destroyed, because each is owned here
    // and outlives it or is freed separately. The two light frames are destroyed by hand once
    // their lights are gone.
    RpWorldRemoveCamera(world, cam);
    for (RpLight* l : {amb, sun, lamp}) RpWorldRemoveLight(world, l), RpLightDestroy(l);
    RwFrameDestroy(sunFrame);
    RwFrameDestroy(lampFrame);
    RpWorldRemoveClump(world, figure);
    RpWorldDestroy(world);
    RpClumpDestroy(figure);
    gxHostSetRasterThreads(4);
}

}  // namespace
