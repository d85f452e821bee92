// The world and texture rows of the asset-type table over arbitrary bytes:
// the first byte picks the reader ("BSP ", "RWTX", or "JSP " with the rest
// cut into up to four consecutive parts of one layer); whatever is built is
// unloaded through the table's own callbacks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/memory/xMemMgr.h"
#include "game/asset/zAssetTypes.h"
#include "game/asset/zAssetWorld.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/gx/gx_types.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/tree_level_writer.h"

namespace {

// Builds worlds, texture dictionaries and layered levels from raw bytes and tears them down again
// within the same call. The low two bits of the first byte choose the reader, and for split levels
// the next two bits give the part count. readLevel cuts the body into parts, reads them in order,
// closes the layer and unloads in reverse. The part buffers are static and outlive the call, being
// replaced when the next level is read. Seeds are made with the tools' own writers and need the
// memory system started first.
void writeSeed(const std::string& dir, const char* name, uint8_t kind, const std::vector<uint8_t>& body) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fputc(kind, f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

// A split level: part lengths as 32-bit little-endian words, then the parts.
std::vector<uint8_t> splitInput(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    // The last part gets no length word, because the reader gives it whatever is left. Four parts
    // therefore start with 12 bytes of lengths.
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        for (int b = 0; b < 4; ++b) out.push_back(uint8_t(parts[i].size() >> (8 * b)));
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void writeSeeds(const std::string& dir) {
    rwshapes::ShapeOptions o;
    o.size = 8;
    RpWorld* floor = rwshapes::makeFloorWorld(o);
    writeSeed(dir, "world", 0, rwshapes::worldStream(floor));
    RpWorldDestroy(floor);
    RwTexDictionary* dict = RwTexDictionaryCreate();
    RwTexDictionaryAddTexture(dict, rwshapes::makeTexture("a", GX_TF_RGBA8, 8, 8, rwshapes::Pattern::Checker, {9, 8, 7, 255}));
    RwTexDictionaryAddTexture(dict, rwshapes::makeTexture("b", GX_TF_C4, 4, 4, rwshapes::Pattern::Solid, {1, 2, 3, 4}));
    writeSeed(dir, "textures", 1, rwshapes::texDictionaryStream(dict));
    RwTexDictionaryDestroy(dict);
    worldtool::Mesh m;
    worldtool::addBox(m, {-1, -1, -1}, {1, 1, 1}, 1);
    worldtool::addRamp(m, 0, 4, 0, 2, -1, 1, 2);
    auto parts = worldtool::writeTreeLevel(m, 3, {"glass_broken", "crate"});
    // 0x0F has both low bits set, which selects the split reader, and its next two bits are 3,
    // which makes 1 + 3 parts.
    writeSeed(dir, "level", 0x0F, splitInput(parts));  // four parts
    writeSeed(dir, "tree_only", 2, parts.back());
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The parts of a split level stay in memory as long as the level.
std::vector<std::vector<uint8_t>>& partBuffers() {
    static std::vector<std::vector<uint8_t>> b;
    return b;
}

void readLevel(const uint8_t* data, size_t size, int count) {
    std::vector<size_t> lengths;
    size_t head = size_t(count - 1) * 4;
    if (size < head) return;
    size_t at = head;
    for (int i = 0; i + 1 < count; ++i) {
        // A length is cut to what remains, so at never passes size. With three parts in 20 bytes,
        // 8 are lengths; if those say 5 and 100, the parts get 5, 7 and 0 bytes.
        size_t n = std::min<size_t>(le32(data + 4 * i), size - at);
        lengths.push_back(n);
        at += n;
    }
    lengths.push_back(size - at);
    auto& bufs = partBuffers();
    // The previous level was unloaded at the end of its own call, so nothing built still refers to
    // these buffers.
    bufs.clear();
    at = head;
    for (size_t n : lengths) {
        // Each part has its own block, so a read past its end does not quietly run into the next
        // part.
        bufs.emplace_back(data + at, data + at + n);
        at += n;
    }
    std::vector<void*> built;
    for (size_t i = 0; i < bufs.size(); ++i) {
        uint32_t outsize = 0;
        // Parts are numbered from 1, and an empty one is passed as null with size 0.
        built.push_back(JSP_Read(nullptr, uint32_t(i + 1), bufs[i].empty() ? nullptr : bufs[i].data(),
                                 uint32_t(bufs[i].size()), &outsize));
    }
    // Must come after the last part is read and before the first is unloaded.
    JSP_LayerReadDone(nullptr);
    for (auto it = built.rbegin(); it != built.rend(); ++it) JSP_Unload(*it, 0);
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
    const uint8_t kind = data[0] & 3;
    std::vector<uint8_t> body(data + 1, data + size);
    uint32_t outsize = 0;
    void* bytes = body.empty() ? nullptr : body.data();
    switch (kind) {
    case 0:
        if (void* w = BSP_Read(nullptr, 1, bytes, uint32_t(body.size()), &outsize))
            RpWorldDestroy(static_cast<RpWorld*>(w));
        break;
    case 1:
        // The result goes straight to the unloader, so that call also receives whatever a refused
        // dictionary returns.
        TextureRW3_Unload(RWTX_Read(nullptr, 1, bytes, uint32_t(body.size()), &outsize), 1);
        break;
    case 2:
        readLevel(body.data(), body.size(), 1);
        break;
    default:
        // Only bits 2 and 3 count here: 0x03 gives one part, 0x07 two and 0x0F four.
        readLevel(body.data(), body.size(), 1 + (data[0] >> 2) % 4);
        break;
    }
    return 0;
}
