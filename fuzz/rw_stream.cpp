// The graphics stream readers: any bytes as a model, a texture dictionary and
// a world; whatever is read is drawn once and destroyed. A model is also
// read through the platform loader, posed, skinned and drawn; and the bytes
// are set up and drawn as a morph sequence (or, without the sequence marker,
// as the target block of a fixed sequence).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/morph/xMorph.h"
#include "engine/package/xpkrformat.h"
#include "engine/util/xString.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/model/iModel.h"
#include "sdk/gx/gx_host.h"
#include "tools/common/morph_writer.h"
#include "tools/common/rw_character.h"
#include "tools/common/rw_shapes.h"

namespace {

// No selector is used: each input is searched for a texture dictionary, a clump and a world, each
// time from a newly opened stream, and then goes to the platform loader and the morph code. The
// dictionary comes first and is made current, so that textures named by models and worlds are
// looked up in it. All drawing falls between the camera's begin and end of update. The fixed morph
// parts are built once and shared by the runs, so exerciseMorph puts back the block it replaces.
void writeSeed(const std::string& dir, const char* name, const std::vector<RwUInt8>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The morph sequence's fixed parts: a quad model, a block of two targets
// for it and a sequence over them.
struct MorphParts {
    // Kept beside the model loaded from them, so that they live as long as it does.
    std::vector<RwUInt8> modelBytes;
    RpAtomic* model = nullptr;
    // The block is handed out by address through resolveMorph, and its content may be swapped for
    // one run.
    std::vector<uint8_t> block, sequence;
};

// Made empty on first use; the model stays null until makeMorphParts has run.
MorphParts& parts() {
    static MorphParts p;
    return p;
}

// The platform loader takes bytes, so the quad is written to a stream, destroyed and loaded back.
// The targets are then derived from the loaded vertices, which keeps the block's vertex count
// equal to the model's.
void makeMorphParts() {
    MorphParts& p = parts();
    rwshapes::ShapeOptions o;
    RpClump* quad = rwshapes::makeQuad(o);
    p.modelBytes = rwshapes::clumpStream(quad);
    RpClumpDestroy(quad);
    p.model = iModelFileNew(p.modelBytes.data(), unsigned(p.modelBytes.size()));
    const RpGeometry* g = RpAtomicGetGeometry(p.model);
    morphtool::Target a, b;
    for (RwInt32 i = 0; i < g->numVertices; ++i) {
        const RwV3d v = g->morphTargets[0].verts[i];
        // The first target lifts each vertex by 1 and the second doubles its x: (1, 0, 0) becomes
        // (1, 1, 0) and (2, 0, 0).
        a.positions.push_back({v.x, v.y + 1, v.z}), a.normals.push_back({0, 0, 1});
        b.positions.push_back({v.x * 2, v.y, v.z}), b.normals.push_back({0, 1, 0});
    }
    p.block = morphtool::WriteTargetBlock({a, b});
    morphtool::SeqKey k0, k1;
    // The first key gives weight 1 to target 0 at its start and to target 1 at its end. The
    // second, at time 1, holds target 1, so the two meet without a jump.
    k0.targets[0] = 0, k0.targets[1] = 1, k0.start[0] = 1, k0.end[1] = 1;
    k1.time = 1, k1.targets[0] = 1, k1.start[0] = k1.end[0] = 1;
    // These two names must match the ones resolveMorph hashes, or the sequence finds neither its
    // model nor its targets.
    p.sequence = morphtool::WriteSequence({{"quad", "quad.mph"}}, {k0, k1});
}

void writeSeeds(const std::string& dir) {
    rwshapes::ShapeOptions o;
    o.texture = "crate";
    o.segments = 4;
    RpClump* box = rwshapes::makeBox(o);
    writeSeed(dir, "box", rwshapes::clumpStream(box));
    RpClumpDestroy(box);
    RpClump* sphere = rwshapes::makeSphere(o);
    RpGeometry* g = RpAtomicGetGeometry(sphere->atomics[0]);
    RpSkin* skin = rwHostNew<RpSkin>();
    skin->numBones = 1;
    // Every vertex hangs on bone 0 with full weight, so one identity matrix is all the skin needs.
    skin->boneIndices.assign(static_cast<size_t>(g->numVertices), 0);
    skin->weights.assign(static_cast<size_t>(g->numVertices), RwMatrixWeights{1, 0, 0, 0});
    skin->skinToBone.resize(1);
    RwMatrixSetIdentity(&skin->skinToBone[0]);
    RpSkinGeometrySetSkin(g, skin);
    RpUserDataArray tags;
    tags.name = "BW_Tags";
    tags.format = rpREALUSERDATA;
    tags.numElements = 2;
    tags.reals = {1.0f, 2.0f};
    g->userData.push_back(tags);
    const RwUInt32 flags[1] = {0};
    // A single node, to match the skin's single bone.
    RpHAnimFrameSetHierarchy(RpClumpGetFrame(sphere), RpHAnimHierarchyCreate(1, flags, nullptr, 0, 36));
    writeSeed(dir, "skinned", rwshapes::clumpStream(sphere));
    RpClumpDestroy(sphere);
    rwshapes::CharacterOptions c;
    c.bones = 24;
    c.rings = 2;
    c.sides = 3;
    RpClump* character = rwshapes::makeCharacter(c);
    writeSeed(dir, "character", rwshapes::clumpStream(character));
    RpClumpDestroy(character);
    writeSeed(dir, "morph_sequence", parts().sequence);
    writeSeed(dir, "morph_block", parts().block);
    RwTexDictionary* dict = RwTexDictionaryCreate();
    RwTexDictionaryAddTexture(dict, rwshapes::makeTexture("crate", 0xE, 16, 16, rwshapes::Pattern::Checker, {255, 0, 0, 255}));
    RwTexDictionaryAddTexture(dict, rwshapes::makeTexture("pal", 0x9, 8, 4, rwshapes::Pattern::Gradient, {0, 255, 0, 255}));
    writeSeed(dir, "textures", rwshapes::texDictionaryStream(dict));
    RwTexDictionaryDestroy(dict);
    RpWorld* world = rwshapes::makeFloorWorld(o);
    writeSeed(dir, "world", rwshapes::worldStream(world));
    // Lit with a material whose ambient share is not a number.
    RpWorldGetMaterial(world, 0)->surfaceProps.ambient = std::nanf("");
    writeSeed(dir, "world_nan_ambient", rwshapes::worldStream(world));
    RpWorldDestroy(world);
    // Geometry of no vertices that calls itself pre-lit (the writer marks only
    // geometry with colours, so the flag is set in the stream).
    RpClump* quad = rwshapes::makeQuad(o);
    RpGeometry* empty = RpGeometryCreate(0, 0, rpGEOMETRYPOSITIONS);
    RpAtomicSetGeometry(quad->atomics[0], empty, 0);
    // The atomic took its own reference to the geometry, so this only gives up the local one.
    RpGeometryDestroy(empty);
    std::vector<RwUInt8> bytes = rwshapes::clumpStream(quad);
    RpClumpDestroy(quad);
    // A chunk header is 12 bytes, with the type first. A geometry chunk at i therefore has its
    // struct's header at i + 12 and the struct's data, which opens with the format flags, at i +
    // 24. The bound of 28 covers that flags word.
    for (size_t i = 0; i + 28 <= bytes.size(); ++i) {
        RwUInt32 type, inner;
        // Copied out because i steps by single bytes and need not be aligned for a word read.
        std::memcpy(&type, &bytes[i], 4);
        std::memcpy(&inner, &bytes[i + 12], 4);
        if (type == rwID_GEOMETRY && inner == rwID_STRUCT) {
            // The stream is little-endian and the flag fits in the low byte, so setting it in the
            // first byte of the word is enough.
            bytes[i + 24] |= rpGEOMETRYPRELIT;
            break;
        }
    }
    writeSeed(dir, "prelit_no_vertices", bytes);
}

// The const is cast away because RwMemory holds a plain pointer; the stream is opened for reading
// only. Every call starts again at the first byte, which lets one input be searched several times
// with the same RwMemory.
RwStream* open(const uint8_t* data, size_t size, RwMemory* mem) {
    mem->start = const_cast<RwUInt8*>(data);
    mem->length = static_cast<RwUInt32>(size);
    return RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, mem);
}

// Every skinning path of the platform model layer over a model read from
// the bytes.
void exercisePlatformModel(const uint8_t* data, size_t size) {
    // The loader takes a writable pointer, while the fuzzer's input must not be changed.
    std::vector<uint8_t> copy(data, data + size);
    RpAtomic* a = iModelFileNew(copy.data(), unsigned(copy.size()));
    if (!a) return;
    for (RpAtomic* m = a; m; m = iModelFile_RWMultiAtomic(m)) {
        const unsigned bones = iModelNumBones(m);
        // One matrix more than there are bones: entry 0 stays the identity and the bones' matrices
        // start at entry 1, hence the + 1 in the call below. A model without bones still gets one
        // valid matrix.
        std::vector<RwMatrix> mat(bones + 1);
        for (RwMatrix& x : mat) RwMatrixSetIdentity(&x);
        xQuat rot[kModelPoseBones];
        xVec3 tran[kModelPoseBones];
        // A unit quaternion, as 0.6 and 0.8 square to 0.36 and 0.64.
        for (int i = 0; i < kModelPoseBones; ++i) rot[i] = xQuat{{0, 0.6f, 0}, 0.8f}, tran[i] = xVec3{0, 0.1f, 0};
        iModelAnimMatrices(m, rot, tran, mat.data() + 1);
        const unsigned n = iModelVertCount(m);
        std::vector<xVec3> out(n + 1);
        // Asks for one vertex more than the model has, to try the evaluator's upper bound. The
        // output has room for it, and is not empty even when the count is 0.
        iModelVertEval(m, 0, n + 1, mat.data(), nullptr, out.data());
        iModelNormalEval(out.data(), *m, mat.data(), 0, int(n), nullptr);
        xModelTagWithNormal tag;
        iModelTagSetup(&tag, m, 0.1f, 0.2f, 0.3f);
        xVec3 p, q;
        iModelTagEval(m, &tag, mat.data(), &p, &q);
        iModelMaterialMul(m, 2, 0.5f, 1);
        iModelSetMaterialAlpha(m, 128);
        if (!iModelCull(m, mat.data())) iModelRender(m, mat.data());
        iModelResetMaterial(m);
    }
    iModelUnload(a);
}

// Knows only the two names of the fixed sequence; any other id that the input's bytes hold gets
// null.
void* resolveMorph(unsigned int id, char*) {
    if (id == xStrHash("quad")) return parts().model;
    return id == xStrHash("quad.mph") ? parts().block.data() : nullptr;
}

// Tells assets apart by address: the fixed model is a MODL, and anything else counts as an MPHT. A
// size is reported only for the target block, and is 0 otherwise.
uint32_t morphInfo(unsigned int, const void* data, uint32_t* type) {
    *type = data == parts().model ? xPkrCode("MODL") : xPkrCode("MPHT");
    return data == parts().block.data() ? uint32_t(parts().block.size()) : 0;
}

// One buffer at one address, so each run's set-up replaces the last one's.
std::vector<uint8_t>& morphBuffer() {
    static std::vector<uint8_t> b;
    return b;
}

void exerciseMorph(const uint8_t* data, size_t size) {
    MorphParts& p = parts();
    // The block is restored from this copy at the end, so the next run starts from the fixed
    // targets whatever this one did to them.
    const std::vector<uint8_t> fixedBlock = p.block;
    std::vector<uint8_t>& seq = morphBuffer();
    // The marker is read without a size being passed, so the caller must supply at least 4 bytes.
    if (xMorphSeqIsSequence(data)) {
        seq.assign(data, data + size);
    } else {
        // The bytes as the target block of the fixed sequence.
        seq = p.sequence;
        p.block.assign(data, data + size);
    }
    xMorphSeqSetup(seq.data(), uint32_t(seq.size()), resolveMorph, morphInfo);
    RwMatrix mat;
    RwMatrixSetIdentity(&mat);
    // Times before the start, at it, between the two keys, on the second key, and well past it.
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 5.0f})
        xMorphRender(reinterpret_cast<xMorphSeqFile*>(seq.data()), &mat, t);
    xMorphSeqDuration(reinterpret_cast<xMorphSeqFile*>(seq.data()));
    p.block = fixedBlock;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    xMath3Init();
    iModelInit();
    // Needs iModelInit before it, as it loads a model, and must itself come before writeSeeds,
    // which writes the parts out.
    makeMorphParts();
    // Inputs to exerciseMorph are at most this long, so assigning one never reallocates the buffer
    // and its address stays the same.
    morphBuffer().reserve(1 << 20);
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RwMemory mem;
    // Every other input reads its textures with their mipmap levels made, as the game does.
    const bool mip = size > 0 && (data[size - 1] & 1);
    // These settings outlast a run, so both are set each time. The choice comes from the last
    // byte, which leaves the headers at the front free to be valid; an empty input turns it off.
    RwTextureSetMipmapping(mip);
    RwTextureSetAutoMipmapping(mip);
    RwStream* s = open(data, size, &mem);
    RwTexDictionary* dict = nullptr;
    // RwStreamFindChunk leaves the stream just behind the chunk's header, where the reader expects
    // to start.
    if (s && RwStreamFindChunk(s, rwID_TEXDICTIONARY, nullptr, nullptr)) dict = RwTexDictionaryStreamRead(s);
    RwStreamClose(s, nullptr);
    // Without a dictionary in the input this is null, so no dictionary is current.
    RwTexDictionarySetCurrent(dict);

    RwCamera* cam = RwCameraCreate();
    RwFrame* frame = RwFrameCreate();
    RwCameraSetFrame(cam, frame);
    RwRaster* raster = RwRasterCreate(32, 32, 32, rwRASTERTYPECAMERA);
    RwCameraSetRaster(cam, raster);
    RwCameraBeginUpdate(cam);

    // The search above moved the stream on, so the clump search needs a new one from the first
    // byte.
    s = open(data, size, &mem);
    if (s && RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr))
        if (RpClump* c = RpClumpStreamRead(s)) {
            RpClumpRender(c);
            RpClumpDestroy(c);
        }
    RwStreamClose(s, nullptr);
    s = open(data, size, &mem);
    if (s && RwStreamFindChunk(s, rwID_WORLD, nullptr, nullptr))
        if (RpWorld* w = RpWorldStreamRead(s)) {
            RpWorldRender(w);
            RpWorldDestroy(w);
        }
    RwStreamClose(s, nullptr);
    exercisePlatformModel(data, size);
    // The lower bound covers the marker, the upper one the space reserved for the morph buffer.
    if (size >= 4 && size <= (1 << 20)) exerciseMorph(data, size);

    RwCameraEndUpdate(cam);
    // The camera goes before the frame and the raster it refers to.
    RwCameraDestroy(cam);
    RwFrameDestroy(frame);
    RwRasterDestroy(raster);
    // Cleared before the dictionary is destroyed, so that the current one never points at freed
    // memory.
    RwTexDictionarySetCurrent(nullptr);
    RwTexDictionaryDestroy(dict);
    return 0;
}
