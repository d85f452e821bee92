/*
 * Checks that clumps, texture dictionaries and worlds survive being written to bytes and read
 * back, and that damaged bytes are refused. Most tests build an object in memory, turn it into a
 * byte vector, read that through a memory stream and compare the result with the original. A
 * reader is called only after RwStreamFindChunk has placed the stream at the right kind of chunk.
 * The damage tests edit or shorten good bytes at offsets worked out from the chunk layout, then
 * expect null back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/gx/gx_texconv.h"
#include "tools/common/rw_shapes.h"

namespace {

using namespace rwshapes;

// Nothing is copied: mem points straight into bytes, so both must stay alive and unchanged in size
// until the stream is closed. The cast is there because RwMemory holds a plain pointer; the stream
// is opened for reading only.
RwStream* openRead(const std::vector<RwUInt8>& bytes, RwMemory* mem) {
    mem->start = const_cast<RwUInt8*>(bytes.data());
    mem->length = static_cast<RwUInt32>(bytes.size());
    return RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, mem);
}

// Gives null both when no clump chunk is found and when the reader refuses it, and closes the
// stream either way. A clump that does come back belongs to the caller.
RpClump* readClump(const std::vector<RwUInt8>& bytes) {
    RwMemory mem;
    RwStream* s = openRead(bytes, &mem);
    RpClump* c = nullptr;
    if (RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr)) c = RpClumpStreamRead(s);
    RwStreamClose(s, nullptr);
    return c;
}

RwTexDictionary* readDict(const std::vector<RwUInt8>& bytes) {
    RwMemory mem;
    RwStream* s = openRead(bytes, &mem);
    RwTexDictionary* d = nullptr;
    if (RwStreamFindChunk(s, rwID_TEXDICTIONARY, nullptr, nullptr)) d = RwTexDictionaryStreamRead(s);
    RwStreamClose(s, nullptr);
    return d;
}

TEST(RwStream, ClumpRoundTripKeepsGeometryMaterialsAndTextures) {
    RwTexDictionary* dict = RwTexDictionaryCreate();
    RwTexDictionaryAddTexture(dict, makeTexture("crate", GX_TF_RGBA8, 8, 8, Pattern::Checker, {200, 100, 50, 255}));
    // A clump stream carries a texture's name, not its texels, so the dictionary holding "crate"
    // has to be current while the clump is read back.
    RwTexDictionarySetCurrent(dict);
    ShapeOptions o;
    o.size = 2.0f;
    o.color = {10, 20, 30, 40};
    o.texture = "crate";
    RpClump* box = makeBox(o);
    auto bytes = clumpStream(box);
    RpClump* back = readClump(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(RpClumpGetNumAtomics(back), 1);
    RpGeometry* a = RpAtomicGetGeometry(box->atomics[0]);
    RpGeometry* b = RpAtomicGetGeometry(back->atomics[0]);
    // Six faces with four vertices and two triangles each make 24 and 12.
    EXPECT_EQ(RpGeometryGetNumVertices(b), 24);
    EXPECT_EQ(RpGeometryGetNumTriangles(b), 12);
    EXPECT_EQ(RpGeometryGetFlags(b), RpGeometryGetFlags(a));
    EXPECT_EQ(0, std::memcmp(RpMorphTargetGetVertices(RpGeometryGetMorphTarget(a, 0)),
                             RpMorphTargetGetVertices(RpGeometryGetMorphTarget(b, 0)), 24 * sizeof(RwV3d)));
    EXPECT_EQ(0, std::memcmp(RpGeometryGetTriangles(a), RpGeometryGetTriangles(b), 12 * sizeof(RpTriangle)));
    RpMaterial* m = RpGeometryGetMaterial(b, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->color.blue, 30);
    ASSERT_NE(RpMaterialGetTexture(m), nullptr);
    EXPECT_STREQ(RwTextureGetName(RpMaterialGetTexture(m)), "crate");
    // A box of size 2 reaches 1 from its centre along each axis, so its corners lie sqrt(1 + 1 +
    // 1) away.
    EXPECT_NEAR(RpAtomicGetBoundingSphere(back->atomics[0])->radius, std::sqrt(3.0f), 1e-5);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(clumpStream(back), bytes);
    RpClumpDestroy(box);
    RpClumpDestroy(back);
    // The current dictionary is cleared first, so the global setting never points at a destroyed
    // one.
    RwTexDictionarySetCurrent(nullptr);
    RwTexDictionaryDestroy(dict);
}

TEST(RwStream, FindChunkSkipsOtherChunks) {
    RpClump* quad = makeQuad(ShapeOptions{});
    // A whole foreign chunk: a 12-byte header of type 0x42, size 4 and a version word, then 4
    // bytes of content. The search has to step over all 16 bytes to reach the clump.
    std::vector<RwUInt8> bytes = {0x42, 0, 0, 0, 4, 0, 0, 0, 0, 0x10, 3, 0, 1, 2, 3, 4};
    auto c = clumpStream(quad);
    bytes.insert(bytes.end(), c.begin(), c.end());
    RpClump* back = readClump(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RpGeometryGetNumTriangles(RpAtomicGetGeometry(back->atomics[0])), 2);
    RpClumpDestroy(back);
    RpClumpDestroy(quad);
}

TEST(RwStream, SkinHierarchyAndUserDataRoundTrip) {
    RpClump* c = makeQuad(ShapeOptions{});
    RwFrame* root = RpClumpGetFrame(c);
    RwFrame* bone = RwFrameCreate();
    RwFrameAddChild(root, bone);
    const RwUInt32 flags[2] = {rpHANIMPUSHPARENTMATRIX, rpHANIMPOPPARENTMATRIX};
    const RwInt32 ids[2] = {7, 9};
    RpHAnimHierarchy* h = RpHAnimHierarchyCreate(2, flags, ids, rpHANIMHIERARCHYLOCALSPACEMATRICES, 36);
    // Node 1 is tied to the child frame so that the link can be looked for after reading.
    h->nodes[1].pFrame = bone;
    RpHAnimFrameSetHierarchy(root, h);
    RpGeometry* g = RpAtomicGetGeometry(c->atomics[0]);
    RpSkin* skin = rwHostNew<RpSkin>();
    skin->numBones = 2;
    // Each of the four vertices names bone 0 in the low byte and bone 1 in the next, with 0.75 and
    // 0.25 as their weights.
    skin->boneIndices.assign(4, 0x0100);
    skin->weights.assign(4, RwMatrixWeights{0.75f, 0.25f, 0, 0});
    skin->skinToBone.resize(2);
    for (auto& mm : skin->skinToBone) RwMatrixSetIdentity(&mm);
    // From here the geometry holds the skin; the test does not free it itself.
    RpSkinGeometrySetSkin(g, skin);
    RpUserDataArray tags;
    tags.name = "BW_Tags";
    tags.format = rpINTUSERDATA;
    tags.numElements = 2;
    tags.ints = {1, -5};
    g->userData.push_back(tags);

    auto bytes = clumpStream(c);
    RpClump* back = readClump(bytes);
    ASSERT_NE(back, nullptr);
    RpGeometry* bg = RpAtomicGetGeometry(back->atomics[0]);
    RpSkin* bs = RpSkinGeometryGetSkin(bg);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(RpSkinGetNumBones(bs), 2u);
    EXPECT_EQ(RpSkinGetVertexBoneIndices(bs)[3], 0x0100u);
    EXPECT_FLOAT_EQ(RpSkinGetVertexBoneWeights(bs)[2].w1, 0.25f);
    ASSERT_EQ(RpGeometryGetUserDataArrayCount(bg), 1);
    EXPECT_STREQ(RpUserDataArrayGetName(RpGeometryGetUserDataArray(bg, 0)), "BW_Tags");
    EXPECT_EQ(RpUserDataArrayGetInt(RpGeometryGetUserDataArray(bg, 0), 1), -5);
    RpHAnimHierarchy* bh = RpHAnimFrameGetHierarchy(RpClumpGetFrame(back));
    ASSERT_NE(bh, nullptr);
    EXPECT_EQ(bh->numNodes, 2);
    EXPECT_EQ(bh->nodes[1].nodeID, 9);
    EXPECT_EQ(bh->nodes[0].flags, rpHANIMPUSHPARENTMATRIX);
    // A pointer means nothing in a stream, so the reader has to find the node's frame among the
    // new ones. Being a child of the new clump's frame shows that it found the bone.
    EXPECT_EQ(RwFrameGetParent(bh->nodes[1].pFrame), RpClumpGetFrame(back));
    RpClumpDestroy(back);
    RpClumpDestroy(c);
}

TEST(RwStream, TextureDictionaryRoundTripEveryFormat) {
    RwTexDictionary* dict = RwTexDictionaryCreate();
    // The list mixes direct colour, intensity, compressed and palette formats. A 16 by 8 image
    // fills whole tiles in each of them.
    const RwUInt32 formats[] = {GX_TF_RGBA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_I8, GX_TF_CMPR, GX_TF_C8, GX_TF_C4};
    int n = 0;
    for (RwUInt32 f : formats) {
        std::string name = "tex" + std::to_string(n++);
        RwTexture* t = makeTexture(name, f, 16, 8, Pattern::Checker, {255, 128, 0, 255});
        ASSERT_NE(t, nullptr) << f;
        RwTexDictionaryAddTexture(dict, t);
    }
    auto bytes = texDictionaryStream(dict);
    RwTexDictionary* back = readDict(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->textures.size(), dict->textures.size());
    for (size_t i = 0; i < dict->textures.size(); ++i) {
        const RwRaster* a = dict->textures[i]->raster;
        // Textures are paired by name, from tex0 to tex6, so the test does not depend on the order
        // they are read back in.
        RwTexture* found = RwTexDictionaryFindNamedTexture(back, dict->textures[i]->name);
        ASSERT_NE(found, nullptr);
        const RwRaster* b = found->raster;
        EXPECT_EQ(b->ext.gxFormat, a->ext.gxFormat);
        EXPECT_EQ(b->texels, a->texels);
        EXPECT_EQ(b->palette, a->palette);
        EXPECT_EQ(b->width, 16);
    }
    RwTexDictionaryDestroy(back);
    RwTexDictionaryDestroy(dict);
}

TEST(RwStream, WorldRoundTrip) {
    ShapeOptions o;
    o.size = 10;
    RpWorld* w = makeFloorWorld(o);
    auto bytes = worldStream(w);
    RwMemory mem;
    RwStream* s = openRead(bytes, &mem);
    ASSERT_TRUE(RwStreamFindChunk(s, rwID_WORLD, nullptr, nullptr));
    RpWorld* back = RpWorldStreamRead(s);
    RwStreamClose(s, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RpWorldGetNumTriangles(back), 2);
    // A floor of size 10 is centred on the origin, so it ends at 5.
    EXPECT_FLOAT_EQ(back->boundingBox.sup.x, 5.0f);
    EXPECT_EQ(RpWorldGetNumMaterials(back), 1);
    RpWorldDestroy(back);
    RpWorldDestroy(w);
}

// Damaged streams are refused with a debug message and never read out of bounds.
TEST(RwStream, DamagedClumpIsRefused) {
    RpClump* box = makeBox(ShapeOptions{});
    const auto good = clumpStream(box);
    RpClumpDestroy(box);
    // The bytes are taken by value, so each case damages its own copy and good stays intact.
    auto patch32 = [](std::vector<RwUInt8> b, size_t at, RwUInt32 v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<RwUInt8> bytes;
    };
    // A chunk header is type, size and version, 4 bytes each, so size sits at 4 and version at 8.
    // The atomic count follows the clump and struct headers, at 24. The frame count is at 52: the
    // 12-byte clump header, a 16-byte struct chunk, then the frame list's header and its struct's
    // header.
    std::vector<Case> cases = {
        {"version", patch32(good, 8, 0x1234)},
        {"clump size past the end", patch32(good, 4, 0x7FFFFFFF)},
        {"atomic count", patch32(good, 12 + 12, 1000)},
        {"frame count", patch32(good, 12 + 16 + 12 + 12, 0x40000000)},
    };
    // The first triangle's first corner (geometry struct: 16 bytes of counts,
    // then texture coordinates of 24 vertices) pointed past the vertices.
    const RwUInt8 geomTag[4] = {0x0F, 0, 0, 0};
    size_t geomAt = std::search(good.begin(), good.end(), geomTag, geomTag + 4) - good.begin();
    // Past the geometry and struct headers, 12 bytes each, come 16 bytes of counts and 24 * 8 =
    // 192 of texture coordinates, so the triangles start 232 bytes after the tag.
    size_t triAt = geomAt + 12 + 12 + 16 + 24 * 8;
    std::vector<RwUInt8> badTri = good;
    // Low byte first this is 0x7FFF, corner 32767, where the box has vertices 0 to 23.
    badTri[triAt] = 0xFF, badTri[triAt + 1] = 0x7F;
    cases.push_back({"triangle corner", badTri});
    // 11 bytes is one short of a chunk header, 40 stops just after the frame list's header, and
    // the last cut lacks a single byte.
    for (size_t cut : {size_t(11), size_t(40), good.size() / 2, good.size() - 1})
        cases.push_back({"cut short", std::vector<RwUInt8>(good.begin(), good.begin() + static_cast<long>(cut))});
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        RpClump* back = readClump(c.bytes);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(back, nullptr) << c.what;
        if (back) RpClumpDestroy(back);
        // With less than one whole header there is no chunk to complain about, so only the null
        // result is required.
        if (c.bytes.size() >= 12) {
            EXPECT_NE(err.find("rw stream"), std::string::npos) << c.what;
        }
    }
}

TEST(RwStream, EveryTruncationOfADictionaryIsRefused) {
    RwTexDictionary* dict = RwTexDictionaryCreate();
    RwTexDictionaryAddTexture(dict, makeTexture("a", GX_TF_C8, 8, 4, Pattern::Gradient, {255, 255, 255, 255}));
    auto good = texDictionaryStream(dict);
    RwTexDictionaryDestroy(dict);
    testing::internal::CaptureStderr();
    // Covers lengths from 0 to one byte short of the whole. Stderr is captured around the loop
    // just to keep the messages out of the test output.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<RwUInt8> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        RwTexDictionary* d = readDict(bytes);
        EXPECT_EQ(d, nullptr) << cut;
        if (d) RwTexDictionaryDestroy(d);
    }
    testing::internal::GetCapturedStderr();
    // The uncut bytes must still load, which shows that the refusals above come from the cuts.
    RwTexDictionary* d = readDict(good);
    EXPECT_NE(d, nullptr);
    RwTexDictionaryDestroy(d);
}

// A stream may call geometry of no vertices at all pre-lit: its colour array is then empty.
TEST(RwStream, PreLitGeometryWithoutVerticesIsRead) {
    RpClump* c = makeQuad(ShapeOptions{});
    RpGeometry* empty = RpGeometryCreate(0, 0, rpGEOMETRYPOSITIONS);
    RpAtomicSetGeometry(c->atomics[0], empty, 0);
    // The atomic holds its own reference by now, so this gives up only the creator's and the
    // geometry lives on.
    RpGeometryDestroy(empty);
    auto bytes = clumpStream(c);
    RpClumpDestroy(c);
    // The writer marks only geometry with colours as pre-lit: mark this one in its struct's flags.
    auto u32At = [&](size_t at) {
        // Copied out byte by byte because the offsets tried need not be aligned for a 32-bit read.
        RwUInt32 v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    size_t flagsAt = 0;
    // Looks for a geometry header followed directly by a struct header; the flags are the first
    // word after both, 24 bytes on. A match therefore never gives 0, which leaves 0 free to mean
    // not found, and the bound of 28 keeps the flags word inside the buffer.
    for (size_t i = 0; i + 28 <= bytes.size() && !flagsAt; ++i)
        if (u32At(i) == rwID_GEOMETRY && u32At(i + 12) == rwID_STRUCT) flagsAt = i + 24;
    ASSERT_NE(flagsAt, 0u);
    const RwUInt32 flags = u32At(flagsAt) | rpGEOMETRYPRELIT;
    std::memcpy(&bytes[flagsAt], &flags, 4);
    RpClump* back = readClump(bytes);
    ASSERT_NE(back, nullptr);
    const RpGeometry* g = RpAtomicGetGeometry(back->atomics[0]);
    EXPECT_EQ(RpGeometryGetNumVertices(g), 0);
    EXPECT_NE(RpGeometryGetFlags(g) & rpGEOMETRYPRELIT, 0u);
    RpClumpDestroy(back);
}

}  // namespace
