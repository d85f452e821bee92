/*
 * Builds one animation table per ALST asset and answers lookups by asset id. zAnimListInit sizes
 * three parallel arrays by the asset count, then build fills slot i of each from the i-th asset:
 * its id, its table and its count of numbered animations. The lookups scan the ids up to nals, so
 * they find nothing before zAnimListInit or after zAnimListExit.
 */
#include "game/anim/zAnimList.h"

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "engine/package/xpkrformat.h"
#include "engine/package/xpkrsvc.h"
#include "game/asset/zAssetAnimTable.h"
#include "sdk/os/os.h"

int32_t nals = 0;
uint32_t* aids = nullptr;
xAnimTable** atbls = nullptr;
uint32_t* anused = nullptr;

const char* const astnames[20] = {"stop0", "stop1", "stop2", "stop3", "stop4", "stop5", "stop6",
                                  "stop7", "stop8", "stop9", "loop0", "loop1", "loop2", "loop3",
                                  "loop4", "loop5", "loop6", "loop7", "loop8", "loop9"};

namespace {

constexpr uint32_t kAnimListType = xPkrCode("ALST");

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A file for an animation that is loaded and sound, else null.
xAnimFile* fileFor(uint32_t listId, uint32_t animId) {
    if (!animId) return nullptr;
    uint32_t size = 0;
    void* raw = xSTFindAsset(animId, &size);
    if (!raw) return nullptr;
    if (!zAnimRawPrepare(raw, size)) {
        OSReport("ALST 0x%08X: animation 0x%08X is damaged, left out\n", listId, animId);
        return nullptr;
    }
    return xAnimFileNew(raw, "", 0, nullptr);
}

xAnimState* newState(xAnimTable* table, const char* name, uint32_t flags) {
    return xAnimTableNewState(table, name, flags, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                              xAnimDefaultBeforeEnter, nullptr, nullptr);
}

void build(int32_t i) {
    st_PKR_ASSET_TOCINFO info{};
    uint32_t size = 0;
    const auto* p = static_cast<const uint8_t*>(xSTFindAssetByType(kAnimListType, i, &size));
    if (xSTGetAssetInfoByType(kAnimListType, i, &info)) aids[i] = info.aid;
    anused[i] = 0;
    atbls[i] = xAnimTableNew("", nullptr, 0);
    xAnimTable* table = atbls[i];
    if (!p || !table) return;
    // A short list names no animation past its end.
    uint32_t ids[kAnimListEntries] = {};
    // An id is read only if all four of its bytes lie inside the asset: with a size of 10, k = 0
    // and 1 pass (4 and 8), k = 2 needs 12 and stops, and the other ids stay 0, which fileFor
    // turns into null.
    for (uint32_t k = 0; k < kAnimListEntries && 4 * (k + 1) <= size; ++k) ids[k] = be32(p + 4 * k);

    // Settled before the numbered states, because it decides whether they return to idle or hold.
    bool idle = false;
    if (xAnimFile* file = fileFor(aids[i], ids[0])) {
        if (newState(table, "idle", kAnimStateLoop)) {
            xAnimTableAddFile(table, file, "idle");
            idle = true;
        }
    }
    // Starts at 1 because entry 0 is the idle animation, so "stop0" and "loop0" go unused here.
    // Entry 3 yields "stop3" and, from index 13, "loop3", both playing the same file.
    for (uint32_t j = 1; j < kAnimListEntries; ++j) {
        xAnimFile* file = fileFor(aids[i], ids[j]);
        if (!file) continue;
        const char* stop = astnames[j];
        const char* loop = astnames[10 + j];
        // Without an idle state a played animation holds its last frame.
        newState(table, stop, idle ? kAnimStateDefault : kAnimStateHold);
        if (idle)
            xAnimTableNewTransition(table, stop, "idle", AlwaysConditional, nullptr, kAnimTranDefault, 0, 0.0f, 0.0f,
                                    0, 0, 0.0f, nullptr);
        xAnimTableAddFile(table, file, stop);
        newState(table, loop, kAnimStateLoop);
        xAnimTableAddFile(table, file, loop);
        // Counts usable numbered animations, not the highest number: a list with only entries 1
        // and 4 gives 2.
        ++anused[i];
    }
}

}  // namespace

uint32_t AlwaysConditional(xAnimTransition*, xAnimSingle*, void*) { return 1; }

void zAnimListInit() {
    // Clears the old state first, so a scene without lists doesn't keep the previous arrays.
    zAnimListExit();
    const int32_t n = xSTAssetCountByType(kAnimListType);
    if (n <= 0) return;
    aids = static_cast<uint32_t*>(xMemAlloc(gActiveHeap, n * sizeof(uint32_t), 0));
    atbls = static_cast<xAnimTable**>(xMemAlloc(gActiveHeap, n * sizeof(xAnimTable*), 0));
    anused = static_cast<uint32_t*>(xMemAlloc(gActiveHeap, n * sizeof(uint32_t), 0));
    if (!aids || !atbls || !anused) {
        OSReport("zAnimListInit: no memory for %d animation lists\n", n);
        zAnimListExit();
        return;
    }
    // Set only once all three arrays exist, since the lookups index them without a null check.
    nals = n;
    for (int32_t i = 0; i < n; ++i) build(i);
}

void zAnimListExit() {
    nals = 0;
    aids = nullptr;
    atbls = nullptr;
    anused = nullptr;
}

xAnimTable* zAnimListGetTable(uint32_t id) {
    for (int32_t i = 0; i < nals; ++i)
        if (aids[i] == id) return atbls[i];
    return nullptr;
}

// An unknown id gives 0, just like a list without numbered animations.
int32_t zAnimListGetNumUsed(uint32_t id) {
    for (int32_t i = 0; i < nals; ++i)
        if (aids[i] == id) return static_cast<int32_t>(anused[i]);
    return 0;
}
