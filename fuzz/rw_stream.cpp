// The graphics stream readers: any bytes as a model, a texture dictionary and
// a world; whatever is read is drawn once and destroyed.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/gx/gx_host.h"
#include "tools/common/rw_shapes.h"

namespace {

void writeSeed(const std::string& dir, const char* name, const std::vector<RwUInt8>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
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
    RpHAnimFrameSetHierarchy(RpClumpGetFrame(sphere), RpHAnimHierarchyCreate(1, flags, nullptr, 0, 36));
    writeSeed(dir, "skinned", rwshapes::clumpStream(sphere));
    RpClumpDestroy(sphere);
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
    RpGeometryDestroy(empty);
    std::vector<RwUInt8> bytes = rwshapes::clumpStream(quad);
    RpClumpDestroy(quad);
    for (size_t i = 0; i + 28 <= bytes.size(); ++i) {
        RwUInt32 type, inner;
        std::memcpy(&type, &bytes[i], 4);
        std::memcpy(&inner, &bytes[i + 12], 4);
        if (type == rwID_GEOMETRY && inner == rwID_STRUCT) {
            bytes[i + 24] |= rpGEOMETRYPRELIT;
            break;
        }
    }
    writeSeed(dir, "prelit_no_vertices", bytes);
}

RwStream* open(const uint8_t* data, size_t size, RwMemory* mem) {
    mem->start = const_cast<RwUInt8*>(data);
    mem->length = static_cast<RwUInt32>(size);
    return RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, mem);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RwMemory mem;
    RwStream* s = open(data, size, &mem);
    RwTexDictionary* dict = nullptr;
    if (s && RwStreamFindChunk(s, rwID_TEXDICTIONARY, nullptr, nullptr)) dict = RwTexDictionaryStreamRead(s);
    RwStreamClose(s, nullptr);
    RwTexDictionarySetCurrent(dict);

    RwCamera* cam = RwCameraCreate();
    RwFrame* frame = RwFrameCreate();
    RwCameraSetFrame(cam, frame);
    RwRaster* raster = RwRasterCreate(32, 32, 32, rwRASTERTYPECAMERA);
    RwCameraSetRaster(cam, raster);
    RwCameraBeginUpdate(cam);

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

    RwCameraEndUpdate(cam);
    RwCameraDestroy(cam);
    RwFrameDestroy(frame);
    RwRasterDestroy(raster);
    RwTexDictionarySetCurrent(nullptr);
    RwTexDictionaryDestroy(dict);
    return 0;
}
