// The rendering assets' readers over arbitrary bytes: the first byte picks
// a light kit ("LKIT", prepared, enabled in a world and destroyed), a
// cutscene table ("CTOC", each cutscene created and destroyed) or one
// cutscene time chunk (turned to host order, its items walked and its joint
// deltas played onto a small geometry).
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/cutscene/xCutscene.h"
#include "engine/cutscene/xCutsceneStream.h"
#include "engine/light/xLightKit.h"
#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/rw/rw.h"
#include "tools/common/cutscene_writer.h"
#include "tools/common/render_writer.h"

namespace {

// Gives one of three readers its own writable copy of the input behind the kind byte. The kit and
// the table go through create or enable calls and their matching destroy, while a chunk is
// prepared, walked and played. No result is compared with an expected one: a run passes by
// finishing without a fault. The initializer sets up the memory systems before it writes seeds,
// which are a kind byte followed by the body.
void writeSeed(const std::string& dir, const char* name, uint8_t kind, const std::vector<uint8_t>& body) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fputc(kind, f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

// Reads a big-endian word: 00 00 08 00 gives 2048. The casts come before the shifts, so a high top
// byte is not shifted into the sign of an int.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void writeSeeds(const std::string& dir) {
    renderwrite::KitLight ambient, sun, lamp, spot;
    sun.type = 2, lamp.type = 3, spot.type = 4;
    lamp.radius = spot.radius = 5, spot.angle = 0.4f;
    writeSeed(dir, "kit", 0, renderwrite::lightKitAsset(0x4C4B4954, 0, {ambient, sun, lamp, spot}));

    renderwrite::Cutscene cs;
    cs.assetId = 0x43534E31;
    renderwrite::CutsceneData model;
    model.payload.assign(64, 0);
    cs.data.push_back(model);
    renderwrite::CutsceneChunk chunk;
    chunk.end = 1.0f;
    std::vector<renderwrite::CameraKey> keys(2);
    keys[1].frame = 30;
    chunk.items.push_back({3, 0, renderwrite::cameraItemData(keys)});
    chunk.items.push_back({4, 0, renderwrite::morphItemData({0.0f, 1.0f}, {{0, 3}}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, 0.5f)});
    // A range is a first vertex and a count, with three values for each vertex: {0, 2} takes six
    // values and {1, 1} takes three.
    renderwrite::JDeltaShape base, packed;
    base.ranges = {{0, 2}};
    base.values = {1, 2, 3, 4, 5, 6};
    packed.scale = 0.25f;
    packed.ranges = {{1, 1}};
    packed.values = {1, 1, 1};
    chunk.items.push_back({7, 0, renderwrite::jdeltaItemData({0.0f, 1.0f}, {{0.0f}, {1.0f}}, base, {packed})});
    cs.chunks.push_back(chunk);
    writeSeed(dir, "table", 1, renderwrite::cutsceneTable({cs}));
    // The stream's first chunk starts after the header and the data payloads.
    const std::vector<uint8_t> stream = renderwrite::cutsceneStream(cs);
    // The header is rounded up to whole blocks; the 2048 added is the block that the single
    // 64-byte payload fills.
    const size_t at = xCutsceneRound(uint32_t(renderwrite::cutsceneHeader(cs).size())) + 2048;
    if (at < stream.size()) writeSeed(dir, "chunk", 2, std::vector<uint8_t>(stream.begin() + at, stream.end()));
}

void lightKit(std::vector<uint8_t>& body) {
    xLightKit_Prepare(body.data(), uint32_t(body.size()));
    // The calls below take no size, so a body too short for the struct itself must stop here.
    if (body.size() < sizeof(xLightKit)) return;
    xLightKit* kit = reinterpret_cast<xLightKit*>(body.data());
    // RwBBox holds its upper corner first, then the lower one.
    RwBBox box = {{100, 100, 100}, {-100, -100, -100}};
    RpWorld* world = RpWorldCreate(&box);
    if (world) {
        xLightKit_Enable(kit, world);
        // The call with a null kit is run while the world still exists. The kit itself is
        // destroyed last, also when no world could be made.
        xLightKit_Enable(nullptr, world);
        RpWorldDestroy(world);
    }
    xLightKit_Destroy(kit);
}

void table(std::vector<uint8_t>& body) {
    // Taken before the push, so the pop at the end returns to the level the run began with.
    const int32_t mark = xMemGetBase();
    xMemPushBase();
    xCutscene_Init(body.data(), uint32_t(body.size()));
    // Each header holds its asset id at 4 and its size at 28 (docs/rendering.md).
    for (size_t at = 4; at + 32 <= body.size();) {
        // The loop's bound of at + 32 covers this field, which ends at at + 31. The words are
        // still big-endian in the body, hence be32.
        const uint32_t size = be32(&body[at + 28]);
        if (xCutscene* cs = xCutscene_Create(be32(&body[at + 4]))) xCutscene_Destroy(cs);
        // A size of 0 would keep the walk on the same header for ever, so anything below 8 ends
        // it.
        if (size < 8) break;
        at += size;
    }
    // The body belongs to the caller and is freed after the run, so the cutscene code is given an
    // empty table before the heap is popped.
    xCutscene_Init(nullptr, 0);
    xMemPopBase(mark);
}

void chunk(std::vector<uint8_t>& body) {
    // A chunk lies in a 64-byte aligned buffer of whole 2048-byte reads.
    std::vector<uint32_t> buffer(xCutsceneRound(uint32_t(body.size())) / 4 + 1, 0);
    uint8_t* at = reinterpret_cast<uint8_t*>(buffer.data());
    std::copy(body.begin(), body.end(), at);
    // Gets the true size, not the rounded one, so the zero padding does not count as chunk data.
    xCutsceneChunkPrepare(at, uint32_t(body.size()));
    // The lookup is itself the test, so the loop has no body; it ends at the first index that
    // yields null.
    for (uint32_t type : {2u, 3u, 4u, 5u, 7u})
        for (uint32_t n = 0; xCutsceneChunkItem(at, type, n); ++n) {
        }
    // Built once and kept for later inputs. It has 16 vertices, so a range that reaches vertex 16
    // or beyond tries the evaluator's bounds.
    static RpAtomic* atomic = [] {
        RpAtomic* a = RpAtomicCreate();
        RpAtomicSetGeometry(a, RpGeometryCreate(16, 0, 0), 0);
        return a;
    }();
    for (uint32_t n = 0;; ++n) {
        const xCutsceneItemHdr* item = xCutsceneChunkItem(at, kCutsceneItemJDelta, n);
        if (!item) break;
        // One time before the start, one in the middle of the seed's span of 0 to 1, and one far
        // past its end.
        for (float time : {-1.0f, 0.5f, 100.0f})
            JDeltaEval(atomic, reinterpret_cast<const uint8_t*>(item + 1), item->Size, time);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Besides being writable, the copy starts at its own allocation, so the body is aligned
    // although data + 1 is not.
    std::vector<uint8_t> body(data + 1, data + size);
    body.reserve(body.size() + 4);
    if (body.empty()) return 0;
    switch (data[0] % 3) {
    case 0: lightKit(body); break;
    case 1: table(body); break;
    default: chunk(body); break;
    }
    return 0;
}
