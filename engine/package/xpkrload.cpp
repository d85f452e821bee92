// Layer loading: one step per call, one background read of a whole layer at
// a time, then placing the assets and running their read callbacks.
#include "engine/package/xpkrformat.h"
#include "engine/package/xpkrsvc_internal.h"

#include "sdk/os/os.h"

#include <algorithm>
#include <cstring>

namespace {

enum class Dest { None, Heap, Mark, Temp };

Dest LayerDest(int32_t type) {
    switch (type) {
    case pkrfmt::LAYER_TEXTURE:
    case pkrfmt::LAYER_BSP:
    case pkrfmt::LAYER_MODEL: return Dest::Mark;
    case pkrfmt::LAYER_ANIMATION:
    case pkrfmt::LAYER_JSPINFO: return Dest::Temp;
    case pkrfmt::LAYER_SRAM:
    case pkrfmt::LAYER_CUTSCENE: return Dest::None;
    default: return Dest::Heap;
    }
}

bool LayerHasCallbacks(int32_t type) {
    return type >= 0 && type < int32_t(pkrfmt::LAYER_TYPE_COUNT) && LayerDest(type) != Dest::None;
}

st_PACKER_READ_DATA* g_curpkg = nullptr;
st_PACKER_LTOC_NODE* g_curlayer = nullptr;
PKR_LayerReadDoneCB g_layerReadDone = nullptr;
// Per package slot: every layer before this index is done. A done flag is
// only ever cleared on a layer that had not finished, so the count only grows
// until the package is closed, and finding the next layer does not walk the
// whole list again for every layer.
int32_t g_layersDone[PKR_PACKAGE_SLOTS];

st_PACKER_ATOC_NODE* Asset(st_PACKER_LTOC_NODE* layer, int32_t i) {
    return static_cast<st_PACKER_ATOC_NODE*>(layer->assref.list[i]);
}

const st_PACKER_ATOC_NODE* LayerBase(st_PACKER_LTOC_NODE* layer) {
    for (int32_t i = 0; i < layer->assref.cnt; ++i) {
        const st_PACKER_ATOC_NODE* a = Asset(layer, i);
        if (PKR_assetStartsBlock(a)) return a;
    }
    return nullptr;
}

bool LayerMemReserve(st_PACKER_LTOC_NODE* layer) {
    if (layer->laymem) return true;
    switch (LayerDest(layer->laytyp)) {
    case Dest::Mark:
        PKR_push_memmark();
        layer->laymem = static_cast<char*>(PKR_getmemUncleared(xPkrCode("LYR "), layer->laysize, 0, 64, 0, nullptr));
        if (!layer->laymem) PKR_pop_memmark();
        break;
    case Dest::Temp:
        layer->laymem =
            static_cast<char*>(PKR_getmemUncleared(xPkrCode("LYR "), layer->laysize, 0, 64, 1, &layer->rawmem));
        break;
    case Dest::Heap:
        layer->laymem = static_cast<char*>(PKR_getmemUncleared(xPkrCode("LYR "), layer->laysize, 0, 64, 0, nullptr));
        break;
    case Dest::None: break;
    }
    return layer->laymem != nullptr;
}

// The block is not zeroed when it is reserved: a finished read has filled it
// up to the end of the file, so only the part past that (the rounding of a
// last layer, or a layer cut short by a truncated file) is cleared here.
void ClearUnread(const st_PACKER_READ_DATA* pr, st_PACKER_LTOC_NODE* layer) {
    const st_PACKER_ATOC_NODE* base = LayerBase(layer);
    const int64_t fileLength = pr->pkg ? pr->pkg->fli->length : 0;
    const int64_t covered = base ? std::clamp<int64_t>(fileLength - base->d_off, 0, layer->laysize) : 0;
    std::memset(layer->laymem + covered, 0, size_t(layer->laysize - covered));
}

void PlaceAssets(st_PACKER_LTOC_NODE* layer) {
    const st_PACKER_ATOC_NODE* base = LayerBase(layer);
    if (!base) return;
    for (int32_t i = 0; i < layer->assref.cnt; ++i) {
        st_PACKER_ATOC_NODE* a = Asset(layer, i);
        if (a->loadflag & PKR_LFL_SHADOWED) continue;
        if (a->loadflag & PKR_LFL_EMPTY) {
            a->memloc = nullptr;
            continue;
        }
        // The block is placed from its base: an asset that does not lie
        // inside it is left empty rather than pointed outside the block.
        if (!PKR_assetInsideBlock(a, base, layer->laysize)) {
            a->memloc = nullptr;
            a->loadflag |= PKR_LFL_EMPTY;
            continue;
        }
        a->memloc = layer->laymem + (a->d_off - base->d_off);
        a->loadflag |= PKR_LFL_LOADED;
    }
}

void TransformAssets(st_PACKER_READ_DATA* pr, st_PACKER_LTOC_NODE* layer) {
    const bool mark = LayerDest(layer->laytyp) == Dest::Mark;
    for (int32_t i = 0; i < layer->assref.cnt; ++i) {
        st_PACKER_ATOC_NODE* a = Asset(layer, i);
        if (a->loadflag & PKR_LFL_SHADOWED) continue;
        if (a->typeref && a->typeref->readXForm) {
            if (a->d_size == 0) a->memloc = nullptr;
            uint32_t xsize = 0;
            void* out = a->typeref->readXForm(pr->userdata, a->aid, a->memloc, uint32_t(std::max(0, a->d_size)), &xsize);
            // A reader that built nothing leaves nothing to find, whatever
            // size it reported.
            if (out && !mark && out == a->memloc && xsize != 0) {
                a->x_size = int32_t(xsize);
            } else if (!out || a->d_size == 0 || xsize == 0) {
                a->memloc = nullptr;
                a->x_size = 0;
                a->loadflag |= PKR_LFL_EMPTY;
            } else {
                a->memloc = static_cast<char*>(out);
                a->x_size = int32_t(xsize);
            }
        }
        // The raw bytes of a mark layer go away: only what a callback built
        // elsewhere remains.
        if (mark && a->x_size < 1) a->memloc = nullptr;
    }
}

st_PACKER_LTOC_NODE* NextLayer(st_PACKER_READ_DATA* pr) {
    if (!pr || !pr->pkg || pr->lockid < 0 || pr->lockid >= PKR_PACKAGE_SLOTS) return nullptr;
    int32_t& l = g_layersDone[pr->lockid];
    for (l = std::max(l, 0); l < pr->laylist.cnt; ++l) {
        auto* layer = static_cast<st_PACKER_LTOC_NODE*>(pr->laylist.list[l]);
        if (!(layer->flg_ldstat & PKR_LAYER_DONE)) return layer;
    }
    return nullptr;
}

bool IsOpen(const st_PACKER_READ_DATA* pr) {
    return pr && pr->lockid >= 0 && pr->lockid < PKR_PACKAGE_SLOTS && (g_loadlock_pkr & (1u << pr->lockid)) &&
           &g_readdatainst[pr->lockid] == pr;
}

int32_t StartLayer() {
    const Dest dest = LayerDest(g_curlayer->laytyp);
    const st_PACKER_ATOC_NODE* base = LayerBase(g_curlayer);
    if (dest == Dest::None || g_curlayer->laysize < 2 || g_curlayer->assref.cnt <= 0 || !base) {
        g_curlayer->flg_ldstat |= PKR_LAYER_DONE;
        g_curlayer = nullptr;
        return 1;
    }
    if (!LayerMemReserve(g_curlayer)) {
        // Waiting would not make it fit: the layer's assets stay unloaded.
        OSReport("package %s: no memory for a %s layer of %d bytes; left unloaded\n", g_curpkg->packfile,
                 pkrfmt::LayerTypeName(uint32_t(g_curlayer->laytyp)), g_curlayer->laysize);
        g_curlayer->flg_ldstat |= PKR_LAYER_DONE;
        g_curlayer = nullptr;
        return 1;
    }
    st_QAVLOADDATA* q = g_curpkg->pkg;
    g_qavrf->setSpot(q, base->d_off);
    if (g_qavrf->readBytes(q, g_curlayer->laymem, g_curlayer->laysize)) {
        g_curlayer->flg_ldstat |= PKR_LAYER_READING;
        return 1;
    }
    PKR_LayerMemRelease(g_curpkg, g_curlayer);
    g_curlayer->flg_ldstat &= ~(PKR_LAYER_READING | PKR_LAYER_DONE);
    g_curlayer = nullptr;
    g_curpkg = nullptr;
    return 1;
}

} // namespace

void PKR_LayerMemRelease(st_PACKER_READ_DATA*, st_PACKER_LTOC_NODE* layer) {
    if (!layer->laymem) return;
    switch (LayerDest(layer->laytyp)) {
    case Dest::Mark: PKR_pop_memmark(); break;
    case Dest::Temp: PKR_relmem(xPkrCode("LYR "), layer->laysize, layer->rawmem, 0, 1); break;
    default: break;
    }
    layer->laymem = nullptr;
    layer->rawmem = nullptr;
}

void PKR_forgetLoading(st_PACKER_READ_DATA* pr) {
    if (pr->lockid >= 0 && pr->lockid < PKR_PACKAGE_SLOTS) g_layersDone[pr->lockid] = 0;
    if (g_curpkg != pr) return;
    if (g_curlayer && (g_curlayer->flg_ldstat & PKR_LAYER_READING)) {
        // The read is abandoned with the file; the layer is loaded afresh if
        // the package is ever read again.
        if (pr->pkg) g_qavrf->destroy(pr->pkg), pr->pkg = nullptr;
        if (LayerDest(g_curlayer->laytyp) == Dest::Mark) PKR_LayerMemRelease(pr, g_curlayer);
        g_curlayer->flg_ldstat &= ~(PKR_LAYER_READING | PKR_LAYER_DONE);
    }
    g_curlayer = nullptr;
    g_curpkg = nullptr;
}

int32_t PKR_LoadStep_Async() {
    if (g_curpkg && !IsOpen(g_curpkg)) g_curpkg = nullptr, g_curlayer = nullptr;
    if (!g_curlayer) {
        st_PACKER_LTOC_NODE* layer = NextLayer(g_curpkg);
        if (!layer) {
            g_curpkg = nullptr;
            for (int i = 0; i < PKR_PACKAGE_SLOTS && !layer; ++i) {
                if (!(g_loadlock_pkr & (1u << i))) continue;
                layer = NextLayer(&g_readdatainst[i]);
                if (layer) g_curpkg = &g_readdatainst[i];
            }
        }
        if (!layer) {
            g_curpkg = nullptr;
            g_curlayer = nullptr;
            return 0;
        }
        g_curlayer = layer;
        return StartLayer();
    }
    switch (g_qavrf->pollRead(g_curpkg->pkg)) {
    case QAVL_POLL_DONE:
        ClearUnread(g_curpkg, g_curlayer);
        PlaceAssets(g_curlayer);
        if (LayerHasCallbacks(g_curlayer->laytyp)) {
            TransformAssets(g_curpkg, g_curlayer);
            if (g_layerReadDone) g_layerReadDone(g_curpkg->userdata);
        }
        if (LayerDest(g_curlayer->laytyp) == Dest::Mark) PKR_LayerMemRelease(g_curpkg, g_curlayer);
        g_curlayer->flg_ldstat = (g_curlayer->flg_ldstat & ~PKR_LAYER_READING) | PKR_LAYER_DONE;
        g_curlayer = nullptr;
        return 1;
    case QAVL_POLL_FAILED:
        if (LayerDest(g_curlayer->laytyp) == Dest::Mark) PKR_LayerMemRelease(g_curpkg, g_curlayer);
        g_curlayer->flg_ldstat &= ~(PKR_LAYER_READING | PKR_LAYER_DONE);
        g_curlayer = nullptr;
        g_curpkg = nullptr;
        return 1;
    default: return 1;
    }
}

void PKR_SetLayerReadDone(PKR_LayerReadDoneCB cb) { g_layerReadDone = cb; }
