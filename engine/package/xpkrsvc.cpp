/*
 * Opens package files into a fixed set of slots, answers questions about their assets and hands
 * out the memory that layers are read into. PKR_ReadInit takes a slot, opens the file and parses
 * its table of contents; repeated PKRLoadStep calls then bring the layers in, and PKR_SetActive
 * hands the loaded assets to their types' callbacks. Lookups read the asset nodes that the loader
 * updates as it goes, so their answers change as loading proceeds. PKR_Disconnect closes only the
 * file, while PKR_ReadDone also releases the layers and frees the slot.
 */
#include "engine/package/xpkrsvc.h"

#include "engine/memory/xMemMgr.h"
#include "engine/package/xpkrformat.h"
#include "engine/package/xpkrsvc_internal.h"
#include "sdk/os/os.h"

#include <algorithm>
#include <cstring>

st_PACKER_READ_DATA g_readdatainst[PKR_PACKAGE_SLOTS];
// Bit i is set while slot i of g_readdatainst is taken; the loader visits only slots whose bit is
// set.
uint32_t g_loadlock_pkr = 0;
st_QAVL_READFUNCS* g_qavrf = nullptr;
int32_t pkr_sector_size = PKR_SECTOR_SIZE;

const st_PACKER_READ_FUNCS g_pkr_read_funcmap_original = {
    1,
    PKR_ReadInit,
    PKR_ReadDone,
    PKR_LoadLayer,
    PKR_GetAssetSize,
    PKR_LoadAsset,
    PKR_AssetByType,
    PKR_AssetCount,
    PKR_IsAssetReady,
    PKR_SetActive,
    PKR_AssetName,
    PKR_GetBaseSector,
    PKR_GetAssetInfo,
    PKR_GetAssetInfoByType,
    PKR_PkgHasAsset,
    PKR_getPackTimestamp,
    PKR_Disconnect,
};
// Callers get a pointer to this writable copy. An entry they replace stays replaced until a
// PKRStartup that finds the count at zero restores the table.
st_PACKER_READ_FUNCS g_pkr_read_funcmap = g_pkr_read_funcmap_original;

namespace {

int32_t g_pkr_refcount = 0;
constexpr int32_t kTocBufferSize = 32768;

st_PACKER_ATOC_NODE* NodeAt(st_XORDEREDARRAY& list, int32_t i) { return static_cast<st_PACKER_ATOC_NODE*>(list.list[i]); }
st_PACKER_LTOC_NODE* LayerAt(st_PACKER_READ_DATA* pr, int32_t i) {
    return static_cast<st_PACKER_LTOC_NODE*>(pr->laylist.list[i]);
}

// `types` and `typelist` run in parallel, so the index of a matching tag is also the index of its
// list. A zero tag ends the table, so type 0 finds nothing here.
st_XORDEREDARRAY* TypeList(st_PACKER_READ_DATA* pr, uint32_t type) {
    if (!pr->types) return nullptr;
    for (int i = 0; i < PKR_MAX_TYPES && pr->types[i].typetag != 0; ++i)
        if (pr->types[i].typetag == type) return &pr->typelist[i];
    return nullptr;
}

// Splits the file offset into whole sectors and a remainder. With a sector size of 2048, offset
// 5000 would give base_sector + 2 and a plus_offset of 904.
void FillInfo(st_PACKER_READ_DATA* pr, const st_PACKER_ATOC_NODE* node, st_PKR_ASSET_TOCINFO* info) {
    info->aid = node->aid;
    info->typeref = node->typeref;
    info->sector = pr->base_sector + uint32_t(node->d_off) / uint32_t(pkr_sector_size);
    info->plus_offset = uint32_t(node->d_off) % uint32_t(pkr_sector_size);
    info->size = uint32_t(node->d_size);
    info->mempos = node->memloc;
}

} // namespace

int32_t PKRStartup() {
    if (g_pkr_refcount++ == 0) {
        g_pkr_read_funcmap = g_pkr_read_funcmap_original;
        g_qavrf = get_QAVLFuncs();
        pkr_sector_size = PKR_SECTOR_SIZE;
    }
    return g_pkr_refcount;
}

int32_t PKRShutdown() { return --g_pkr_refcount; }

st_PACKER_READ_FUNCS* PKRGetReadFuncs(int32_t apiver) { return apiver == 1 ? &g_pkr_read_funcmap : nullptr; }

// Returns 0 once no open package has a layer left to load, and 1 otherwise, even after a failed
// read, whose layer is tried again by a later step.
int32_t PKRLoadStep(int32_t) { return PKR_LoadStep_Async(); }

// Returns null with a version of -1 when no slot is free or the file can't be opened. A file that
// opens but lacks the expected package version also reports -1, yet its handle is returned and
// holds its slot until PKR_ReadDone.
st_PACKER_READ_DATA* PKR_ReadInit(void* userdata, const char* file, uint32_t opts, int32_t* cltver,
                                  st_PACKER_ASSETTYPE* types) {
    if (!g_qavrf) g_qavrf = get_QAVLFuncs();
    char* raw = nullptr;
    // Only bytes a read has put there are ever taken from the buffer.
    char* tocbuf = static_cast<char*>(PKR_getmemUncleared(xPkrCode("PTOC"), kTocBufferSize, 0, 64, 1, &raw));
    int slot = -1;
    for (int i = 0; i < PKR_PACKAGE_SLOTS; ++i) {
        if (!(g_loadlock_pkr & (1u << i))) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (raw) PKR_relmem(xPkrCode("PTOC"), kTocBufferSize, raw, 0, 1);
        if (cltver) *cltver = -1;
        return nullptr;
    }
    // The slot is claimed before the file is opened, so that the failure path below can give it
    // back through PKR_ReadDone.
    g_loadlock_pkr |= 1u << slot;
    st_PACKER_READ_DATA* pr = &g_readdatainst[slot];
    std::memset(pr, 0, sizeof *pr);
    pr->types = types;
    pr->userdata = userdata;
    pr->opts = opts;
    pr->cltver = -1;
    pr->lockid = slot;
    // The record was just zeroed and the last byte is never written, so a long path is cut but
    // still ends in a NUL.
    std::strncpy(pr->packfile, file, sizeof pr->packfile - 1);
    pr->pkg = g_qavrf->create(file, tocbuf, tocbuf ? kTocBufferSize : 0);
    if (!pr->pkg) {
        PKR_ReadDone(pr);
        if (raw) PKR_relmem(xPkrCode("PTOC"), kTocBufferSize, raw, 0, 1);
        if (cltver) *cltver = -1;
        return nullptr;
    }
    pr->base_sector = g_qavrf->basesector(pr->pkg);
    PKR_parse_TOC(pr, pr->pkg->fli->length);
    if (pr->pkgver != pkrfmt::QAVA) pr->cltver = -1;
    if (cltver) *cltver = pr->cltver;
    g_qavrf->setBypass(pr->pkg, 1, 1);
    if (raw) PKR_relmem(xPkrCode("PTOC"), kTocBufferSize, raw, 0, 1);
    return pr;
}

void PKR_ReadDone(st_PACKER_READ_DATA* pr) {
    if (!pr) return;
    // Close the file first: a layer read still under way must not land in a
    // block that is about to be released.
    PKR_forgetLoading(pr);
    // PKR_forgetLoading has already closed the file and cleared this pointer if a read was under
    // way.
    if (pr->pkg) {
        g_qavrf->destroy(pr->pkg);
        pr->pkg = nullptr;
    }
    // Unload callbacks run last to first, and before any layer is released below, so memory still
    // held by a layer can be read in them. Shadowed assets are skipped, as they were in loading;
    // the callback can be given a null memloc.
    for (int32_t l = pr->laylist.cnt - 1; l >= 0; --l) {
        st_PACKER_LTOC_NODE* layer = LayerAt(pr, l);
        for (int32_t i = layer->assref.cnt - 1; i >= 0; --i) {
            st_PACKER_ATOC_NODE* a = NodeAt(layer->assref, i);
            if (a->typeref && a->typeref->assetUnloaded && !(a->loadflag & PKR_LFL_SHADOWED))
                a->typeref->assetUnloaded(a->memloc, a->aid);
        }
    }
    for (int32_t l = 0; l < pr->laylist.cnt; ++l) {
        st_PACKER_LTOC_NODE* layer = LayerAt(pr, l);
        if (layer->laymem) PKR_LayerMemRelease(pr, layer);
        XOrdDone(&layer->assref, 0);
    }
    XOrdDone(&pr->asslist, 0);
    XOrdDone(&pr->laylist, 0);
    for (auto& list : pr->typelist)
        if (list.max > 0) XOrdDone(&list, 0);
    // Kept aside because the memset clears lockid too: closing slot 3 would otherwise clear bit 0
    // and leave bit 3 taken.
    const int32_t slot = pr->lockid;
    std::memset(pr, 0, sizeof *pr);
    if (slot >= 0 && slot < PKR_PACKAGE_SLOTS) g_loadlock_pkr &= ~(1u << slot);
}

// Loads nothing; layers come in only through PKRLoadStep.
int32_t PKR_LoadLayer(st_PACKER_READ_DATA*, int32_t) { return 0; }

// A layerType of 0 or less selects every layer, so the default layer type, which is 0, can't be
// picked alone. An asset whose callback refuses makes the result 0 and stays inactive, so the next
// call offers it again. Assets not yet loaded are passed over without affecting the result.
int32_t PKR_SetActive(st_PACKER_READ_DATA* pr, int32_t layerType) {
    if (!pr) return 0;
    int32_t result = 1;
    for (int32_t l = 0; l < pr->laylist.cnt; ++l) {
        st_PACKER_LTOC_NODE* layer = LayerAt(pr, l);
        if (layerType > 0 && layer->laytyp != layerType) continue;
        for (int32_t i = 0; i < layer->assref.cnt; ++i) {
            st_PACKER_ATOC_NODE* a = NodeAt(layer->assref, i);
            if (!(a->loadflag & PKR_LFL_LOADED) || (a->loadflag & PKR_LFL_ACTIVE)) continue;
            if (!a->typeref || !a->typeref->assetLoaded) continue;
            if (a->typeref->assetLoaded(pr->userdata, a->aid, a->memloc, a->d_size)) a->loadflag |= PKR_LFL_ACTIVE;
            else result = 0;
        }
    }
    return result;
}

// The slot, the asset tables and the layers already loaded remain, so lookups go on working. The
// loader skips a package without a file, so unfinished layers stay unloaded.
void PKR_Disconnect(st_PACKER_READ_DATA* pr) {
    if (!pr || !pr->pkg) return;
    PKR_forgetLoading(pr);
    g_qavrf->destroy(pr->pkg);
    pr->pkg = nullptr;
}

void* PKR_FindAsset(st_PACKER_READ_DATA* pr, uint32_t aid) {
    st_PACKER_ATOC_NODE* node = PKR_findNode(pr, aid);
    return node && (node->loadflag & PKR_LFL_LOADED) ? node->memloc : nullptr;
}

void* PKR_LoadAsset(st_PACKER_READ_DATA* pr, uint32_t aid, const char*, void*) { return PKR_FindAsset(pr, aid); }

// Prefers the size a type's reader reported over the size in the file: 4096 bytes on disc that
// became 6000 give 6000. Without a positive reported size the answer is 4096.
uint32_t PKR_GetAssetSize(st_PACKER_READ_DATA* pr, uint32_t aid) {
    st_PACKER_ATOC_NODE* node = PKR_findNode(pr, aid);
    if (!node) return 0;
    return uint32_t(node->x_size > 0 ? node->x_size : std::max(0, node->d_size));
}

int32_t PKR_AssetCount(st_PACKER_READ_DATA* pr, uint32_t type) {
    if (!pr) return 0;
    if (type == 0) return pr->asslist.cnt;
    st_XORDEREDARRAY* list = TypeList(pr, type);
    return list ? list->cnt : 0;
}

// A negative index counts as 0. The loaded flag isn't checked, so the result may be null for an
// asset that exists; `size` is its size in the file, and is left untouched when the index finds
// nothing.
void* PKR_AssetByType(st_PACKER_READ_DATA* pr, uint32_t type, int32_t index, uint32_t* size) {
    if (!pr) return nullptr;
    st_XORDEREDARRAY* list = TypeList(pr, type);
    if (!list) return nullptr;
    index = std::max(0, index);
    if (index >= list->cnt) return nullptr;
    st_PACKER_ATOC_NODE* node = NodeAt(*list, index);
    if (size) *size = uint32_t(std::max(0, node->d_size));
    return node->memloc;
}

// The loaded flag is set when an asset is placed and stays set if its reader then builds nothing,
// so an asset can be ready while PKR_FindAsset returns null.
int32_t PKR_IsAssetReady(st_PACKER_READ_DATA* pr, uint32_t aid) {
    st_PACKER_ATOC_NODE* node = PKR_findNode(pr, aid);
    return node && (node->loadflag & PKR_LFL_LOADED) ? 1 : 0;
}

// Doesn't require the asset to be loaded. The answer can turn from 1 to 0 when the load finds the
// asset outside its block or its reader builds nothing.
int32_t PKR_PkgHasAsset(st_PACKER_READ_DATA* pr, uint32_t aid) {
    st_PACKER_ATOC_NODE* node = PKR_findNode(pr, aid);
    return node && !(node->loadflag & (PKR_LFL_SHADOWED | PKR_LFL_EMPTY)) ? 1 : 0;
}

const char* PKR_AssetName(st_PACKER_READ_DATA* pr, uint32_t aid) {
    st_PACKER_ATOC_NODE* node = PKR_findNode(pr, aid);
    return node ? node->Name() : nullptr;
}

uint32_t PKR_GetBaseSector(st_PACKER_READ_DATA* pr) { return pr ? pr->base_sector : 0; }

uint32_t PKR_getPackTimestamp(st_PACKER_READ_DATA* pr) { return pr ? uint32_t(pr->time_made) : 0; }

int32_t PKR_GetAssetInfo(st_PACKER_READ_DATA* pr, uint32_t aid, st_PKR_ASSET_TOCINFO* info) {
    // Cleared before the lookup, so a miss leaves zeros rather than old values.
    std::memset(info, 0, sizeof *info);
    st_PACKER_ATOC_NODE* node = PKR_findNode(pr, aid);
    if (!node) return 0;
    FillInfo(pr, node, info);
    return 1;
}

int32_t PKR_GetAssetInfoByType(st_PACKER_READ_DATA* pr, uint32_t type, int32_t index, st_PKR_ASSET_TOCINFO* info) {
    std::memset(info, 0, sizeof *info);
    if (!pr) return 0;
    st_XORDEREDARRAY* list = TypeList(pr, type);
    index = std::max(0, index);
    if (!list || index >= list->cnt) return 0;
    FillInfo(pr, NodeAt(*list, index), info);
    return 1;
}

uint32_t PKRAssetIDFromInst(void* data) {
    uint32_t id;
    std::memcpy(&id, data, sizeof id);
    return id;
}

void* PKR_getmem(uint32_t tag, int32_t size, uint32_t subtag, int32_t align) {
    return PKR_getmem(tag, size, subtag, align, 0, nullptr);
}

void* PKR_getmem(uint32_t tag, int32_t size, uint32_t subtag, int32_t align, int32_t temporary, char** raw) {
    void* mem = PKR_getmemUncleared(tag, size, subtag, align, temporary, raw);
    if (mem) std::memset(mem, 0, size_t(size));
    return mem;
}

// The caller must fill the block itself. For a temporary block, `raw` receives the address to pass
// to PKR_relmem, since the returned pointer may have been moved up for alignment.
void* PKR_getmemUncleared(uint32_t, int32_t size, uint32_t, int32_t align, int32_t temporary, char** raw) {
    if (raw) *raw = nullptr;
    if (size <= 0) return nullptr;
    align = std::max(align, 1);
    if (!temporary) return xMemAllocUncleared(gActiveHeap, uint32_t(size), align);
    char* mem = static_cast<char*>(xMemPushTemp(uint32_t(size) + uint32_t(align)));
    if (!mem) return nullptr;
    if (raw) *raw = mem;
    // Rounds up to the alignment, which must be a power of two for the mask to work: 0x1004 with
    // 64 becomes 0x1040. The extra `align` bytes requested above cover the shift.
    uintptr_t p = (reinterpret_cast<uintptr_t>(mem) + uintptr_t(align) - 1) & ~uintptr_t(align - 1);
    return reinterpret_cast<void*>(p);
}

// Only temporary blocks are given back; for others this does nothing.
void PKR_relmem(uint32_t, int32_t, void* mem, uint32_t, int32_t temporary) {
    if (temporary && mem) xMemPopTemp(mem);
}

void PKR_push_memmark() { xMemPushBase(); }

// Goes back one base level, undoing a single PKR_push_memmark, so pushes and pops must pair up.
void PKR_pop_memmark() { xMemPopBase(xMemGetBase() - 1); }
