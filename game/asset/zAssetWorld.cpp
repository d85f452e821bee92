/*
 * Turns package bytes into worlds and tree levels and takes them down again. A "BSP " asset is
 * read whole in one call, while a tree level is gathered in sTempJSP over several JSP_Read calls,
 * each handing out a shared empty header until the node list appears and the finished level takes
 * its place. The unload callbacks make the scene's environment let go before the object is
 * destroyed.
 */
#include "game/asset/zAssetWorld.h"

#include "engine/env/xEnv.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "sdk/os/os.h"
#include "sdk/rw/rw.h"

#include <cstdio>

xJSPHeader sDummyEmptyJSP = {};
xJSPHeader* sTempJSP = nullptr;
const char* const jsp_shadow_hack_textures[5] = {"beach_towel", "wood_board_Nails_singleV2",
                                                  "wood_board_Nails_singleV3", "glass_broken", "ground_path_alpha"};

namespace {
// What the package keeps as the transformed sizes.
constexpr uint32_t kWorldReadSize = 4;
constexpr uint32_t kPartReadSize = 32;
constexpr uint32_t kLevelReadSize = 4;

// Reads the first four bytes as a little-endian chunk type. Anything under 12 bytes, the length of
// a RenderWare chunk header, does not count as the tree part.
bool isTreePart(const void* data, uint32_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return p && size >= 12 &&
           (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) == kJSPTreeChunk;
}

bool hasHackTexture(const RpAtomic* atomic) {
    const RpGeometry* g = atomic ? atomic->geometry : nullptr;
    if (!g) return false;
    for (const RpMaterial* m : g->materials) {
        if (!m || !m->texture) continue;
        for (const char* name : jsp_shadow_hack_textures)
            if (xStricmp(m->texture->name, name) == 0) return true;
    }
    return false;
}

struct FixupWalk {
    xJSPHeader* header;
    uint32_t index;
    int32_t remembered;
};

// The triangles of the materials of shadow-fix-up atomics are let through
// while shadows render, material by material.
RpAtomic* shadowFixupCB(RpAtomic* atomic, void* data) {
    FixupWalk& w = *static_cast<FixupWalk*>(data);
    // Counts every atomic, also those skipped below, because the index must stay in step with
    // nodeList.
    const uint32_t index = w.index++;
    // Returning the atomic keeps the clump walk going; a null would end it.
    if (!hasHackTexture(atomic) || index >= w.header->nodeCount) return atomic;
    const int32_t mat = int32_t(w.header->nodeList[index].originalMatIndex & 0xFFFF);
    // An atomic with the same material as the last one fixed needs no second pass over the
    // triangles. The start value -1 matches no material, as mat lies between 0 and 65535.
    if (mat == w.remembered) return atomic;
    w.remembered = mat;
    xClumpCollBSPTree* tree = w.header->collTree;
    for (uint32_t i = 0; i < tree->triangleCount; ++i)
        if (tree->triangles[i].matIndex == mat) tree->triangles[i].flags |= kClumpCollTriFixup;
    return atomic;
}

void shadowFixup(xJSPHeader* header) {
    if (!header->clump || !header->collTree || !header->nodeList) return;
    FixupWalk walk{header, 0, -1};
    RpClumpForAllAtomics(header->clump, shadowFixupCB, &walk);
}

void dropUnfinishedLevel(const char* why) {
    if (!sTempJSP) return;
    OSReport("JSP_Read: %s; its parts are dropped\n", why);
    xJSP_Destroy(sTempJSP);
    sTempJSP = nullptr;
}
}  // namespace

void* BSP_Read(void*, uint32_t, void* indata, uint32_t insize, uint32_t* outsize) {
    *outsize = 0;
    RwMemory mem{static_cast<RwUInt8*>(indata), insize};
    RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    if (!stream) {
        OSReport("BSP_Read RwStreamOpen failed\n");
        return nullptr;
    }
    if (!RwStreamFindChunk(stream, rwID_WORLD, nullptr, nullptr)) {
        RwStreamClose(stream, nullptr);
        return nullptr;
    }
    RpWorld* world = RpWorldStreamRead(stream);
    if (!world) OSReport("BSP_Read RpWorldStreamRead failed\n");
    RwStreamClose(stream, nullptr);
    *outsize = kWorldReadSize;
    return world;
}

// A world goes with the package that holds its asset: a package kept over a
// scene reload keeps its worlds, and a world that no environment holds goes
// too. The scene's environment lets go of it first.
void BSP_Unload(void* indata, uint32_t) {
    RpWorld* world = static_cast<RpWorld*>(indata);
    if (!world) return;
    zScene* s = globals.sceneCur;
    if (s && s->env) xEnvForgetWorld(s->env, world);
    RpWorldDestroy(world);
}

void* JSP_Read(void*, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize) {
    *outsize = kPartReadSize;
    xJSPHeader* result = &sDummyEmptyJSP;
    const bool lastPart = isTreePart(indata, insize);
    xJSP_MultiStreamRead(indata, insize, &sTempJSP);
    // A node list marks the level as complete. Clearing sTempJSP leaves the level to JSP_Unload
    // and lets the next level start empty.
    if (sTempJSP && sTempJSP->nodeList) {
        result = sTempJSP;
        sTempJSP = nullptr;
        *outsize = kLevelReadSize;
    } else if (lastPart) {
        char why[96];
        std::snprintf(why, sizeof why, "the tree part 0x%08X of a level was refused", aid);
        dropUnfinishedLevel(why);
    }
    // Does nothing for the shared empty header, which has no clump.
    shadowFixup(result);
    return result;
}

void JSP_Unload(void* indata, uint32_t) {
    xJSPHeader* header = static_cast<xJSPHeader*>(indata);
    // The empty header is a static object handed out for many parts, so it must never reach
    // xJSP_Destroy.
    if (!header || header == &sDummyEmptyJSP) return;
    zScene* s = globals.sceneCur;
    if (s && s->env) xEnvForgetJsp(s->env, header);
    xJSP_Destroy(header);
}

// A level left in sTempJSP would otherwise be passed to the first JSP_Read of the next one.
void JSP_LayerReadDone(void*) { dropUnfinishedLevel("a tree level has no tree part in its layer"); }
