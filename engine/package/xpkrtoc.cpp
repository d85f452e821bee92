// Table of contents of a package: the chunk handlers that fill the package
// record, its asset and layer records and the per-type lists.
#include "engine/package/xpkrformat.h"
#include "engine/package/xpkrsvc_internal.h"

#include "sdk/os/os.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kAlwaysOwnIds[] = {0x7AB6743A, 0x98A3F56C};

int32_t ReadLong(st_PACKER_READ_DATA* pr) {
    int32_t v = 0;
    g_qavrf->readLongs(pr->pkg, &v, 1);
    return v;
}

// The text is consumed whole and kept nowhere.
void SkipText(st_PACKER_READ_DATA* pr, int32_t max) { g_qavrf->readString(pr->pkg, nullptr, max + 1); }

int CompareById(void* a, void* b) {
    uint32_t x = static_cast<st_PACKER_ATOC_NODE*>(a)->aid, y = static_cast<st_PACKER_ATOC_NODE*>(b)->aid;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int TestId(const void* key, void* item) {
    uint32_t x = *static_cast<const uint32_t*>(key), y = static_cast<st_PACKER_ATOC_NODE*>(item)->aid;
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool SortedById(const st_XORDEREDARRAY& list) {
    for (int32_t i = 1; i < list.cnt; ++i)
        if (static_cast<st_PACKER_ATOC_NODE*>(list.list[i])->aid < static_cast<st_PACKER_ATOC_NODE*>(list.list[i - 1])->aid)
            return false;
    return true;
}

st_PACKER_ASSETTYPE* FindType(st_PACKER_ASSETTYPE* types, uint32_t tag) {
    if (!types) return nullptr;
    for (int i = 0; i < PKR_MAX_TYPES && types[i].typetag != 0; ++i)
        if (types[i].typetag == tag) return &types[i];
    return nullptr;
}

// An asset another open package already serves is ignored here. Sound data
// lives in layers the reader never loads, so those records count as served.
bool AssetIsGameDup(st_PACKER_READ_DATA* pr, const st_PACKER_ATOC_NODE* node) {
    // Most packages open alone: with no other one there is nothing to look up.
    uint32_t others = g_loadlock_pkr & ((1u << PKR_PACKAGE_SLOTS) - 1);
    if (pr->lockid >= 0 && pr->lockid < PKR_PACKAGE_SLOTS && &g_readdatainst[pr->lockid] == pr)
        others &= ~(1u << pr->lockid);
    if (!others) return false;
    for (uint32_t id : kAlwaysOwnIds)
        if (node->aid == id) return false;
    for (int i = 0; i < PKR_PACKAGE_SLOTS; ++i) {
        st_PACKER_READ_DATA* other = &g_readdatainst[i];
        if (other == pr || !(others & (1u << i))) continue;
        const st_PACKER_ATOC_NODE* dup = PKR_findNode(other, node->aid);
        if (!dup) continue;
        if ((dup->loadflag & PKR_LFL_LOADED) || dup->asstype == xPkrCode("SND ") || dup->asstype == xPkrCode("SNDS"))
            return true;
    }
    return false;
}

void LOD_r_PVER(st_PACKER_READ_DATA* pr) {
    int32_t v[3] = {0, 0, 0};
    int32_t got = g_qavrf->readLongs(pr->pkg, v, 3);
    pr->subver = v[0];
    pr->cltver = v[1];
    pr->compatver = got < 3 ? 1 : v[2];
}

void LOD_r_PCNT(st_PACKER_READ_DATA* pr, int32_t fileLength) {
    int32_t v[5] = {0, 0, 0, 0, 0};
    g_qavrf->readLongs(pr->pkg, v, 5);
    // Each record takes at least its chunk header and fixed fields in the
    // file, so a count beyond what the file can hold is damage.
    const int32_t maxAssets = fileLength / int32_t(pkrfmt::kChunkHeaderSize + pkrfmt::kAhdrFixedSize);
    const int32_t maxLayers = fileLength / int32_t(pkrfmt::kChunkHeaderSize + pkrfmt::kLhdrFixedSize);
    pr->asscnt = std::clamp(v[0], 0, maxAssets);
    pr->laycnt = std::clamp(v[1], 0, maxLayers);
    if (pr->asscnt != v[0] || pr->laycnt != v[1])
        OSReport("package %s: counts %d assets, %d layers: more than the file can hold\n", pr->packfile, v[0], v[1]);
}

void LOD_r_PACK(st_PACKER_READ_DATA* pr, int32_t fileLength) {
    uint32_t cid;
    while ((cid = g_qavrf->enter(pr->pkg)) != 0) {
        if (cid == pkrfmt::PVER) {
            LOD_r_PVER(pr);
        } else if (cid == pkrfmt::PFLG) {
            ReadLong(pr);
        } else if (cid == pkrfmt::PCNT) {
            LOD_r_PCNT(pr, fileLength);
        } else if (cid == pkrfmt::PCRT) {
            pr->time_made = ReadLong(pr);
            if (pr->subver >= int32_t(pkrfmt::kDebugChecksumSubVersion)) SkipText(pr, pkrfmt::kDateTextMax);
        } else if (cid == pkrfmt::PMOD) {
            pr->time_mod = ReadLong(pr);
        } else if (cid == pkrfmt::PLAT) {
            ReadLong(pr);
            for (int i = 0; i < 4; ++i) SkipText(pr, pkrfmt::kPlatTextMax);
        }
        g_qavrf->exit(pr->pkg);
    }
}

void LOD_r_ADBG(st_PACKER_READ_DATA* pr, st_PACKER_ATOC_NODE* node) {
    node->assalign = ReadLong(pr);
    SkipText(pr, pkrfmt::kDateTextMax);
    SkipText(pr, pkrfmt::kDateTextMax);
    if (pr->subver >= int32_t(pkrfmt::kDebugChecksumSubVersion)) node->d_chksum = uint32_t(ReadLong(pr));
}

void LOD_r_AHDR(st_PACKER_READ_DATA* pr, int32_t fileLength) {
    if (pr->pool_nextaidx >= pr->asscnt || !pr->pool) {
        if (pr->pool_nextaidx == pr->asscnt)
            OSReport("package %s: more asset records than the %d counted; the rest are ignored\n", pr->packfile,
                     pr->asscnt);
        pr->pool_nextaidx = pr->asscnt + 1; // report once
        return;
    }
    // Each record of the pool is taken once, and cleared then: records never
    // taken are never read.
    st_PACKER_ATOC_NODE* node = &pr->pool[pr->pool_nextaidx++];
    *node = st_PACKER_ATOC_NODE{};
    node->ownlayer = -1;
    int32_t f[6] = {0, 0, 0, 0, 0, 0}; // id, type, offset, size, plus, flags; missing ones read as 0
    g_qavrf->readLongs(pr->pkg, f, 6);
    node->aid = uint32_t(f[0]);
    node->ownpkg = pr->pkg;
    node->ownpr = pr;
    XOrdAppend(&pr->asslist, node);
    node->asstype = uint32_t(f[1]);
    node->d_off = f[2];
    node->d_size = f[3];
    node->d_pad = f[4];
    node->infoflag = f[5];
    node->typeref = FindType(pr->types, node->asstype);
    if (node->d_size < 1) {
        node->loadflag |= PKR_LFL_EMPTY;
    } else if (node->d_off < 0 || int64_t(node->d_off) + node->d_size > fileLength) {
        OSReport("package %s: asset %08X lies past the end of the file; left empty\n", pr->packfile, node->aid);
        node->loadflag |= PKR_LFL_EMPTY;
    }
    node->d_pad = std::max(0, node->d_pad);
    uint32_t cid;
    while ((cid = g_qavrf->enter(pr->pkg)) != 0) {
        if (cid == pkrfmt::ADBG) LOD_r_ADBG(pr, node);
        g_qavrf->exit(pr->pkg);
    }
    if (AssetIsGameDup(pr, node)) node->loadflag |= PKR_LFL_SHADOWED;
}

void LOD_r_ATOC(st_PACKER_READ_DATA* pr, int32_t fileLength) {
    uint32_t cid;
    while ((cid = g_qavrf->enter(pr->pkg)) != 0) {
        if (cid == pkrfmt::AINF) ReadLong(pr);
        else if (cid == pkrfmt::AHDR) LOD_r_AHDR(pr, fileLength);
        g_qavrf->exit(pr->pkg);
    }
    // Packages list their assets by id: sorting a sorted list would move
    // nothing, since only a strictly smaller id moves forward.
    if (!SortedById(pr->asslist)) XOrdSort(&pr->asslist, CompareById);
}

// Block length and the check that every asset lies inside the block.
void MeasureLayer(st_PACKER_READ_DATA* pr, st_PACKER_LTOC_NODE* layer) {
    int64_t length = 0;
    const st_PACKER_ATOC_NODE* base = nullptr;
    for (int32_t i = 0; i < layer->assref.cnt; ++i) {
        const auto* a = static_cast<st_PACKER_ATOC_NODE*>(layer->assref.list[i]);
        // An asset already found unusable adds no bytes to read.
        if (!(a->loadflag & PKR_LFL_EMPTY)) length += a->d_size;
        if (i + 1 < layer->assref.cnt) length += a->d_pad;
        if (!base && PKR_assetStartsBlock(a)) base = a;
    }
    layer->laysize = int32_t(std::min<int64_t>(pkrfmt::LayerRoundUp(uint64_t(length)), INT32_MAX & ~2047));
    if (!base) return;
    for (int32_t i = 0; i < layer->assref.cnt; ++i) {
        auto* a = static_cast<st_PACKER_ATOC_NODE*>(layer->assref.list[i]);
        if (a->loadflag & PKR_LFL_EMPTY) continue;
        if (!PKR_assetInsideBlock(a, base, layer->laysize)) {
            OSReport("package %s: asset %08X lies outside its layer's block; left empty\n", pr->packfile, a->aid);
            a->loadflag |= PKR_LFL_EMPTY;
        }
    }
}

// The record the id lookup finds, trying the slot at `next` first: when it
// holds the only record with that id, the search would land there too.
// `next` moves past the record found.
st_PACKER_ATOC_NODE* NextNode(st_PACKER_READ_DATA* pr, uint32_t aid, int32_t& next) {
    const st_XORDEREDARRAY& list = pr->asslist;
    auto idAt = [&](int32_t i) { return static_cast<st_PACKER_ATOC_NODE*>(list.list[i])->aid; };
    if (next >= 0 && next < list.cnt && idAt(next) == aid && (next == 0 || idAt(next - 1) != aid) &&
        (next + 1 == list.cnt || idAt(next + 1) != aid)) {
        return static_cast<st_PACKER_ATOC_NODE*>(list.list[next++]);
    }
    if (list.cnt <= 0) return nullptr;
    const int idx = XOrdLookup(&pr->asslist, &aid, TestId);
    if (idx < 0) return nullptr;
    next = idx + 1;
    return static_cast<st_PACKER_ATOC_NODE*>(list.list[idx]);
}

// `next` carries the id lookup's guess from one layer to the next: layers
// mostly name the assets in the order of the sorted list.
void LOD_r_LHDR(st_PACKER_READ_DATA* pr, int32_t& next) {
    if (pr->laylist.cnt >= pr->laylist.max) {
        if (pr->laylist.cnt == pr->laycnt)
            OSReport("package %s: more layer records than the %d counted; the rest are ignored\n", pr->packfile,
                     pr->laycnt);
        ++pr->laycnt; // report once
        return;
    }
    auto* layer = static_cast<st_PACKER_LTOC_NODE*>(
        PKR_getmemUncleared(xPkrCode("LTOC"), sizeof(st_PACKER_LTOC_NODE), 0, 64, 0, nullptr));
    if (!layer) return;
    std::memset(layer, 0, sizeof *layer);
    XOrdAppend(&pr->laylist, layer);
    const int32_t index = pr->laylist.cnt - 1;
    layer->laytyp = ReadLong(pr);
    int32_t count = ReadLong(pr);
    // The ids that really follow bound the count.
    count = std::clamp(count, 0, std::max(0, pr->pkg->stk[pr->pkg->top].remain) / 4);
    XOrdInit(&layer->assref, std::max(count, 2), 0);
    // The ids are read a batch at a time; a layer names its assets mostly in
    // the order of the sorted list, so each is first looked for just after
    // the one before.
    int32_t ids[64];
    int32_t batch = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i % 64 == 0) {
            batch = std::min<int32_t>(64, count - i);
            std::fill(ids, ids + batch, 0);
            g_qavrf->readLongs(pr->pkg, ids, batch);
        }
        const uint32_t aid = uint32_t(ids[i % 64]);
        st_PACKER_ATOC_NODE* node = NextNode(pr, aid, next);
        if (!node) {
            OSReport("package %s: layer %d names asset %08X, which is not in the table; skipped\n", pr->packfile,
                     index, aid);
            continue;
        }
        if (node->ownlayer >= 0) {
            OSReport("package %s: asset %08X is in layers %d and %d; kept in the first\n", pr->packfile, aid,
                     node->ownlayer, index);
            continue;
        }
        node->ownlayer = index;
        XOrdAppend(&layer->assref, node);
    }
    MeasureLayer(pr, layer);
    uint32_t cid;
    while ((cid = g_qavrf->enter(pr->pkg)) != 0) {
        if (cid == pkrfmt::LDBG && pr->subver >= int32_t(pkrfmt::kDebugChecksumSubVersion))
            layer->chksum = uint32_t(ReadLong(pr));
        g_qavrf->exit(pr->pkg);
    }
}

void LOD_r_LTOC(st_PACKER_READ_DATA* pr) {
    int32_t next = 0;
    uint32_t cid;
    while ((cid = g_qavrf->enter(pr->pkg)) != 0) {
        if (cid == pkrfmt::LINF) ReadLong(pr);
        else if (cid == pkrfmt::LHDR) LOD_r_LHDR(pr, next);
        g_qavrf->exit(pr->pkg);
    }
}

void LOD_r_DICT(st_PACKER_READ_DATA* pr, int32_t fileLength) {
    uint32_t cid;
    while ((cid = g_qavrf->enter(pr->pkg)) != 0) {
        if (cid == pkrfmt::ATOC) LOD_r_ATOC(pr, fileLength);
        else if (cid == pkrfmt::LTOC) LOD_r_LTOC(pr);
        g_qavrf->exit(pr->pkg);
    }
}

void BuildTypeLists(st_PACKER_READ_DATA* pr) {
    int32_t counts[PKR_TYPE_LISTS] = {};
    auto each = [&](auto&& fn) {
        for (int32_t l = 0; l < pr->laylist.cnt; ++l) {
            auto* layer = static_cast<st_PACKER_LTOC_NODE*>(pr->laylist.list[l]);
            for (int32_t i = 0; i < layer->assref.cnt; ++i) {
                auto* a = static_cast<st_PACKER_ATOC_NODE*>(layer->assref.list[i]);
                if (a->loadflag & (PKR_LFL_SHADOWED | PKR_LFL_EMPTY)) continue;
                fn(a, PKR_typeIndex(pr, a));
            }
        }
    };
    each([&](st_PACKER_ATOC_NODE*, int32_t t) { ++counts[t]; });
    for (int t = 0; t < PKR_TYPE_LISTS; ++t)
        if (counts[t] > 0) XOrdInit(&pr->typelist[t], std::max(counts[t], 2), 0);
    each([&](st_PACKER_ATOC_NODE* a, int32_t t) { XOrdAppend(&pr->typelist[t], a); });
}

} // namespace

st_PACKER_ATOC_NODE* PKR_findNode(st_PACKER_READ_DATA* pr, uint32_t aid) {
    if (!pr || pr->asslist.cnt <= 0) return nullptr;
    int idx = XOrdLookup(&pr->asslist, &aid, TestId);
    return idx < 0 ? nullptr : static_cast<st_PACKER_ATOC_NODE*>(pr->asslist.list[idx]);
}

int32_t PKR_typeIndex(const st_PACKER_READ_DATA* pr, const st_PACKER_ATOC_NODE* node) {
    return node->typeref ? int32_t(node->typeref - pr->types) : PKR_MAX_TYPES;
}

void PKR_parse_TOC(st_PACKER_READ_DATA* pr, int32_t fileLength) {
    if (g_qavrf->enter(pr->pkg) != pkrfmt::QAVA) {
        OSReport("package %s: does not start with QAVA; no table of contents\n", pr->packfile);
        return;
    }
    g_qavrf->exit(pr->pkg);
    pr->pkgver = pkrfmt::QAVA;
    bool listsMade = false;
    uint32_t cid;
    while ((cid = g_qavrf->enter(pr->pkg)) != 0) {
        if (cid == pkrfmt::PACK) {
            LOD_r_PACK(pr, fileLength);
            if (!listsMade) {
                listsMade = true;
                if (pr->asscnt > 0) {
                    XOrdInit(&pr->asslist, pr->asscnt, 0);
                    pr->pool = static_cast<st_PACKER_ATOC_NODE*>(PKR_getmemUncleared(
                        xPkrCode("ATOC"), int32_t(pr->asscnt * sizeof(st_PACKER_ATOC_NODE)), 0, 64, 0, nullptr));
                    if (!pr->pool || pr->asslist.max == 0) {
                        OSReport("package %s: no memory for %d asset records\n", pr->packfile, pr->asscnt);
                        pr->pool = nullptr;
                    }
                }
                if (pr->laycnt > 0) XOrdInit(&pr->laylist, pr->laycnt, 0);
            }
        } else if (cid == pkrfmt::DICT) {
            LOD_r_DICT(pr, fileLength);
            g_qavrf->exit(pr->pkg);
            break;
        }
        g_qavrf->exit(pr->pkg);
    }
    pr->asscnt = pr->asslist.cnt;
    pr->laycnt = pr->laylist.cnt;
    BuildTypeLists(pr);
}
