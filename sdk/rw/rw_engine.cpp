/*
 * Holds one engine record and moves it through the states idle, inited, opened and started; each
 * life-cycle call refuses to run from the wrong state. Init copies the caller's memory functions,
 * plug-ins then register for space in a fixed data block, open runs their constructors over it and
 * close runs their destructors. Free lists copy the memory functions when created, so they need an
 * inited engine at that point but not later. The texture settings at the end sit outside the
 * record, and init and term leave them as they are.
 */
#include "sdk/rw/rw_engine.h"

#include <cstring>
#include <new>
#include <vector>

// The engine record: life-cycle state, the memory functions it was started
// with, the file functions in force and the engine plug-ins' data.

namespace {

constexpr RwInt32 kPluginDataSize = 4096;

struct Plugin {
    RwUInt32 id;
    RwInt32 offset;
    RwInt32 size;
    RwPluginObjectConstructor construct;
    RwPluginObjectDestructor destruct;
};

// Until a device installs its own, named files do not open.
RwBool NoExists(const RwChar*) { return 0; }
void* NoOpen(const RwChar*, const RwChar*) { return nullptr; }
int NoClose(void*) { return -1; }
size_t NoRead(void*, size_t, size_t, void*) { return 0; }
size_t NoWrite(const void*, size_t, size_t, void*) { return 0; }
RwChar* NoGets(RwChar*, int, void*) { return nullptr; }
int NoPuts(const RwChar*, void*) { return -1; }
int NoEof(void*) { return 1; }
int NoSeek(void*, long, int) { return -1; }
int NoFlush(void*) { return 0; }
int NoTell(void*) { return -1; }

// Each slot holds a real function, so callers needn't test for null; end of file reads as true, so
// a loop waiting for it stops.
constexpr RwFileFunctions kNoFiles = {NoExists, NoOpen, NoClose, NoRead,  NoWrite, NoGets,
                                      NoPuts,   NoEof,  NoSeek,  NoFlush, NoTell};

struct Engine {
    RwEngineStatus status = rwENGINESTATUSIDLE;
    RwMemoryFunctions mem{};
    RwUInt32 arenaSize = 0;
    RwFileFunctions files = kNoFiles;
    std::vector<Plugin> plugins;
    RwInt32 nextOffset = 0;
    // Aligned to 16 to match the rounding in RwEngineRegisterPlugin; together they put each
    // plug-in's data on a 16-byte boundary.
    alignas(16) unsigned char data[kPluginDataSize];
    RwVideoMode mode{};
};

Engine sEngine;

// Goes from newest to oldest, so a plug-in can still rely on those registered before it while it
// shuts down.
void RunDestructors() {
    for (auto it = sEngine.plugins.rbegin(); it != sEngine.plugins.rend(); ++it)
        if (it->destruct) it->destruct(sEngine.data, it->offset, it->size);
}

// A plug-in with no data of its own; attaching it twice fails.
RwBool AttachEmpty(RwUInt32 id) { return RwEngineRegisterPlugin(0, id, nullptr, nullptr) >= 0; }

}  // namespace

RwBool RwEngineInit(const RwMemoryFunctions* memFuncs, RwUInt32 initFlags, RwUInt32 resArenaSize) {
    (void)initFlags;
    if (sEngine.status != rwENGINESTATUSIDLE || !memFuncs || !memFuncs->rwmalloc || !memFuncs->rwfree ||
        !memFuncs->rwrealloc || !memFuncs->rwcalloc)
        return 0;
    sEngine.mem = *memFuncs;
    sEngine.arenaSize = resArenaSize;
    sEngine.files = kNoFiles;
    sEngine.plugins.clear();
    sEngine.nextOffset = 0;
    // The block is zeroed here and not in open, so after a close and a second open the
    // constructors see what the last run left in it.
    std::memset(sEngine.data, 0, sizeof(sEngine.data));
    sEngine.status = rwENGINESTATUSINITED;
    return 1;
}

RwBool RwResourcesSetArenaSize(RwUInt32 size) {
    if (sEngine.status == rwENGINESTATUSIDLE) return 0;
    sEngine.arenaSize = size;
    return 1;
}

RwUInt32 RwResourcesGetArenaSize() { return sEngine.arenaSize; }

RwBool RwEngineOpen(RwEngineOpenParams* params) {
    if (sEngine.status != rwENGINESTATUSINITED || !params || !params->displayID) return 0;
    const auto* cfg = static_cast<const RwDeviceConfig*>(params->displayID);
    if (!cfg->renderMode) return 0;
    auto& plugins = sEngine.plugins;
    for (size_t i = 0; i < plugins.size(); ++i) {
        const Plugin& p = plugins[i];
        // A null return means failure; a plug-in without a constructor passes. If the one at index
        // 2 fails, the loop below destroys 1 and then 0, but not 2 itself, and the engine stays
        // inited so open can be tried again.
        if (p.construct && !p.construct(sEngine.data, p.offset, p.size)) {
            // Undo the plug-ins already built, newest first.
            while (i-- > 0)
                if (plugins[i].destruct) plugins[i].destruct(sEngine.data, plugins[i].offset, plugins[i].size);
            return 0;
        }
    }
    sEngine.mode = RwVideoMode{640, 528, 32, rwVIDEOMODEINTERLACE, 60, 0};
    sEngine.status = rwENGINESTATUSOPENED;
    return 1;
}

RwBool RwEngineStart() {
    if (sEngine.status != rwENGINESTATUSOPENED) return 0;
    sEngine.status = rwENGINESTATUSSTARTED;
    return 1;
}

RwBool RwEngineStop() {
    if (sEngine.status != rwENGINESTATUSSTARTED) return 0;
    sEngine.status = rwENGINESTATUSOPENED;
    return 1;
}

// A started engine has to be stopped first. Plug-ins stay registered, so open can follow without
// attaching them anew.
RwBool RwEngineClose() {
    if (sEngine.status != rwENGINESTATUSOPENED) return 0;
    RunDestructors();
    sEngine.status = rwENGINESTATUSINITED;
    return 1;
}

RwBool RwEngineTerm() {
    if (sEngine.status != rwENGINESTATUSINITED) return 0;
    sEngine.plugins.clear();
    sEngine.nextOffset = 0;
    sEngine.files = kNoFiles;
    sEngine.mem = RwMemoryFunctions{};
    sEngine.status = rwENGINESTATUSIDLE;
    return 1;
}

RwEngineStatus RwEngineGetStatus() { return sEngine.status; }

const RwMemoryFunctions* RwEngineGetMemoryFunctions() {
    return sEngine.status == rwENGINESTATUSIDLE ? nullptr : &sEngine.mem;
}

// Hands out the live record. Changes belong between init and term, since both put the failing
// defaults back.
RwFileFunctions* RwEngineGetFileFunctions() { return &sEngine.files; }

RwInt32 RwEngineGetNumVideoModes() { return sEngine.status >= rwENGINESTATUSOPENED ? 1 : 0; }

RwInt32 RwEngineGetCurrentVideoMode() { return sEngine.status >= rwENGINESTATUSOPENED ? 0 : -1; }

RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* modeinfo, RwInt32 modeIndex) {
    if (!modeinfo || modeIndex != 0 || sEngine.status < rwENGINESTATUSOPENED) return nullptr;
    *modeinfo = sEngine.mode;
    return modeinfo;
}

RwInt32 RwEngineRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB) {
    if (sEngine.status != rwENGINESTATUSINITED || size < 0) return -1;
    for (const Plugin& p : sEngine.plugins)
        if (p.id == pluginID) return -1;
    // Rounds up to a multiple of 16: with 20 bytes used, (20 + 15) & ~15 gives 32. A plug-in of
    // size 0 takes no space, so the next one may get the same offset.
    const RwInt32 offset = (sEngine.nextOffset + 15) & ~15;
    // The offset is at most 4096 here, so the subtraction can't go negative, whereas offset + size
    // could overflow for a huge size.
    if (size > kPluginDataSize - offset) return -1;
    sEngine.plugins.push_back({pluginID, offset, size, constructCB, destructCB});
    sEngine.nextOffset = offset + size;
    return offset;
}

void* RwEngineGetPluginData() { return sEngine.status >= rwENGINESTATUSOPENED ? sEngine.data : nullptr; }

RwInt32 RwEngineGetPluginOffset(RwUInt32 pluginID) {
    for (const Plugin& p : sEngine.plugins)
        if (p.id == pluginID) return p.offset;
    return -1;
}

// Plug-in ids of the world and toolkit plug-ins.
RwBool RpWorldPluginAttach() { return AttachEmpty(0x0501); }
RwBool RpCollisionPluginAttach() { return AttachEmpty(0x0502); }
RwBool RpSkinPluginAttach() { return AttachEmpty(0x0503); }
RwBool RpHAnimPluginAttach() { return AttachEmpty(0x0504); }
RwBool RpMatFXPluginAttach() { return AttachEmpty(0x0505); }
RwBool RpUserDataPluginAttach() { return AttachEmpty(0x0506); }
RwBool RpPTankPluginAttach() { return AttachEmpty(0x0507); }

// --- free lists ----------------------------------------------------------
// Blocks of fixed-size entries; free entries are chained through their
// first bytes. Blocks are kept until the list is destroyed.

struct RwFreeList {
    // Rounded up so that neighbouring entries keep the alignment: 20 bytes at alignment 8 become
    // 24.
    size_t entrySize;
    size_t entriesPerBlock;
    size_t alignment;
    void* blocks;    // chain of raw blocks, link in the first word
    void* freeHead;  // chain of free entries
    RwInt32 used;
    // Own copy, so the list frees with the functions it allocated with, even after the engine is
    // terminated.
    RwMemoryFunctions mem;
};

namespace {

// Skips the link word, then rounds up to the alignment, a power of two. With 8-byte pointers and
// alignment 32, a block at 0x1008 gives 0x1010, then 0x1020.
void* BlockStart(void* block, size_t alignment) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
    return reinterpret_cast<void*>((p + alignment - 1) & ~(alignment - 1));
}

bool Grow(RwFreeList* fl) {
    // Link word, worst-case padding for BlockStart, then the entries.
    const size_t bytes = sizeof(void*) + fl->alignment - 1 + fl->entrySize * fl->entriesPerBlock;
    void* block = fl->mem.rwmalloc(bytes);
    if (!block) return false;
    *static_cast<void**>(block) = fl->blocks;
    fl->blocks = block;
    auto* first = static_cast<unsigned char*>(BlockStart(block, fl->alignment));
    // Pushed from last to first, so the lowest address ends up at the head and a new block is
    // handed out in ascending order.
    for (size_t i = fl->entriesPerBlock; i-- > 0;) {
        void* entry = first + i * fl->entrySize;
        *static_cast<void**>(entry) = fl->freeHead;
        fl->freeHead = entry;
    }
    return true;
}

}  // namespace

RwFreeList* RwFreeListCreate(RwInt32 entrySize, RwInt32 entriesPerBlock, RwInt32 alignment, RwUInt32 hint) {
    (void)hint;
    const RwMemoryFunctions* mem = RwEngineGetMemoryFunctions();
    // The last test lets through 0 and powers of two; 24 & 23 is 16, so 24 is refused.
    if (!mem || entrySize <= 0 || entriesPerBlock <= 0 || alignment < 0 || (alignment & (alignment - 1)))
        return nullptr;
    void* raw = mem->rwmalloc(sizeof(RwFreeList));
    if (!raw) return nullptr;
    auto* fl = new (raw) RwFreeList{};
    fl->alignment = alignment ? static_cast<size_t>(alignment) : alignof(void*);
    if (fl->alignment < alignof(void*)) fl->alignment = alignof(void*);
    fl->entrySize = (static_cast<size_t>(entrySize) + fl->alignment - 1) & ~(fl->alignment - 1);
    if (fl->entrySize < sizeof(void*)) fl->entrySize = sizeof(void*);
    fl->entriesPerBlock = static_cast<size_t>(entriesPerBlock);
    fl->mem = *mem;
    return fl;
}

RwBool RwFreeListDestroy(RwFreeList* fl) {
    if (!fl) return 0;
    for (void* b = fl->blocks; b;) {
        // The link lies inside the block, so it is read before the block is freed.
        void* next = *static_cast<void**>(b);
        fl->mem.rwfree(b);
        b = next;
    }
    // The functions live in the record being freed, so they are copied out first.
    const RwMemoryFunctions mem = fl->mem;
    fl->~RwFreeList();
    mem.rwfree(fl);
    return 1;
}

void* RwFreeListAlloc(RwFreeList* fl, RwUInt32 hint) {
    (void)hint;
    if (!fl) return nullptr;
    if (!fl->freeHead && !Grow(fl)) return nullptr;
    void* entry = fl->freeHead;
    fl->freeHead = *static_cast<void**>(entry);
    ++fl->used;
    return entry;
}

// The entry must come from this list and be freed once. Its first bytes are overwritten by the
// link, and the next allocation returns this same entry.
RwFreeList* RwFreeListFree(RwFreeList* fl, void* entry) {
    if (!fl || !entry) return fl;
    *static_cast<void**>(entry) = fl->freeHead;
    fl->freeHead = entry;
    --fl->used;
    return fl;
}

RwInt32 RwFreeListGetUsedCount(const RwFreeList* fl) { return fl ? fl->used : 0; }

// --- texture and render-state calls start-up makes -----------------------------

namespace {

RwTextureCallBackRead sTextureRead;
RwBool sMipmapping;
RwBool sAutoMipmapping;

}  // namespace

RwBool RwTextureSetReadCallBack(RwTextureCallBackRead callback) {
    sTextureRead = callback;
    return 1;
}
RwTextureCallBackRead RwTextureGetReadCallBack() { return sTextureRead; }
RwBool RwTextureSetMipmapping(RwBool enable) {
    sMipmapping = enable != 0;
    return 1;
}
RwBool RwTextureGetMipmapping() { return sMipmapping; }
RwBool RwTextureSetAutoMipmapping(RwBool enable) {
    sAutoMipmapping = enable != 0;
    return 1;
}
RwBool RwTextureGetAutoMipmapping() { return sAutoMipmapping; }

