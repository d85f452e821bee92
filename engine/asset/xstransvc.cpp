/*
 * Keeps a small table of open scene packages and answers asset queries across all of them. A scene
 * is opened into a locked slot, its assets are queued, and load steps are then run until they
 * report completion. Queries go through the locked slots in index order, so when two packages hold
 * the same asset the lower slot is asked first. Unloading closes the package and frees its slot.
 * xSTStartup must come first, since the package calls go through the reader table it fetches.
 */
#include "engine/asset/xstransvc.h"

#include "engine/package/xpkrformat.h"
#include "engine/util/xString.h"
#include "engine/util/xUtil.h"
#include "platform/file/iFile.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/os/os.h"

#include <cstdio>
#include <cstring>

// Bit i of loadlock says that hipscn[i] is in use; a slot whose bit is clear is ignored by the
// searches.
st_STRAN_DATA g_xstdata;
st_PACKER_ASSETTYPE* g_typeHandlers = nullptr;
st_PACKER_READ_FUNCS* g_pkrf = nullptr;
// Counts startups, so that only the first one sets up and only the matching last shutdown tears
// down.
int32_t g_straninit = 0;

namespace {

constexpr uint32_t kOpenOptions = 0x2e;
constexpr float kLoadDone = 1.00001f;

// Only the low two bits of the flags select the kind of package; the others are ignored here.
bool IsCompanion(int32_t flags) { return (flags & 3) == XST_COMPANION; }

// Tries the folder form (unless the id is looked for by its plain name only)
// and then the plain form; returns the client version, 0 when none opened.
int32_t TryOpen(st_STRAN_SCENE* s, uint32_t sid, const char* ext, bool folderForm) {
    int32_t ver = 0;
    if (folderForm) ver = XST_PreLoadScene(s, XST_translate_sid_path(sid, ext));
    if (ver == 0) ver = XST_PreLoadScene(s, XST_translate_sid(sid, ext));
    return ver;
}

// Calls fn for each locked slot from the lowest up, until fn returns true.
template <typename Fn>
void EachLocked(Fn&& fn) {
    for (int i = 0; i < XST_SCENE_SLOTS; ++i) {
        st_STRAN_SCENE* s = &g_xstdata.hipscn[i];
        if ((g_xstdata.loadlock & (1u << i)) && fn(s)) return;
    }
}

} // namespace

// Nested calls only raise the count: the handler table passed by the first caller stays in force.
int32_t xSTStartup(st_PACKER_ASSETTYPE* types) {
    if (g_straninit++ == 0) {
        g_typeHandlers = types;
        XST_reset_raw();
        PKRStartup();
        g_pkrf = PKRGetReadFuncs(1);
    }
    return g_straninit;
}

int32_t xSTShutdown() {
    if (--g_straninit == 0) {
        g_typeHandlers = nullptr;
        XST_unlock_all();
        PKRShutdown();
    }
    return g_straninit;
}

// Returns the package's client version, or 0 on failure. On success the slot stays locked until
// the scene is unloaded. A companion package gets a single attempt, while a main one is retried.
int32_t xSTPreLoadScene(uint32_t sid, void* userdata, int32_t flags) {
    const char* idText = xUtil_idtag2string(sid, 0);
    if (IsCompanion(flags)) {
        st_STRAN_SCENE* s = XST_lock_next();
        if (!s) {
            OSReport("xSTPreLoadScene: no free package slot for %s.QOV\n", idText);
            return 0;
        }
        s->scnid = sid;
        s->userdata = userdata;
        s->isHOP = 1;
        int32_t ver = TryOpen(s, sid, ".QOV", true);
        if (ver == 0) XST_unlock(s);
        return ver;
    }
    const bool folderForm = sid != xPkrCode("BOOT") && sid != xPkrCode("FONT");
    // A drive problem is waited out for as long as it lasts; a package that is
    // simply not in the disc folder fails after a few looks.
    for (int tries = 0; tries < XST_MAIN_OPEN_TRIES;) {
        st_STRAN_SCENE* s = XST_lock_next();
        if (!s) {
            OSReport("xSTPreLoadScene: all %d package slots are taken; %s.QAV not opened\n", XST_SCENE_SLOTS, idText);
            return 0;
        }
        s->scnid = sid;
        s->userdata = userdata;
        s->isHOP = 0;
        int32_t ver = TryOpen(s, sid, ".QAV", folderForm);
        if (ver != 0) return ver;
        // The slot is given back before each retry, because the loop locks a new one every time
        // and would otherwise use up the table.
        XST_unlock(s);
        if (!iTRCDisk::CheckDVDAndResetState()) ++tries;
    }
    OSReport("xSTPreLoadScene: package %s.QAV is not on the disc\n", idText);
    return 0;
}

// Returns 1 when the scene has a slot; this says nothing yet about its assets being loaded, which
// is the work of xSTLoadStep.
int32_t xSTQueueSceneAssets(uint32_t sid, int32_t flags) {
    st_STRAN_SCENE* s = XST_find_bySID(sid, IsCompanion(flags) ? 1 : 0);
    if (!s) return 0;
    if (s->spkg) g_pkrf->LoadLayer(s->spkg, -1);
    return 1;
}

// Does one piece of loading and services the drive and file reads, so it has to be called
// repeatedly. The result is 0 while work remains and slightly above 1 when done, with no values
// between. The scene id is ignored.
float xSTLoadStep(uint32_t) {
    const int32_t more = PKRLoadStep(0);
    iTRCDisk::CheckDVDAndResetState();
    iFileAsyncService();
    return more ? 0.0f : kLoadDone;
}

// The slot stays locked and keeps its package pointer, so the scene can still be found and must
// still be unloaded.
void xSTDisconnect(uint32_t sid, int32_t flags) {
    st_STRAN_SCENE* s = XST_find_bySID(sid, IsCompanion(flags) ? 1 : 0);
    if (s && s->spkg) g_pkrf->Disconnect(s->spkg);
}

int32_t xSTSwitchScene(uint32_t sid, void* userdata, int32_t (*progress)(void*, float)) {
    int32_t result = 0;
    // The companion package is activated before the main one. With both present, the main
    // package's result is returned, and progress runs from 0 to 1 twice.
    for (int hop = 1; hop >= 0; --hop) {
        st_STRAN_SCENE* s = XST_find_bySID(sid, hop);
        if (!s) continue;
        if (progress) progress(userdata, 0.0f);
        result = g_pkrf->SetActive(s->spkg, -1);
        if (progress) progress(userdata, 1.0f);
    }
    return result;
}

void xSTUnLoadScene(uint32_t sid, int32_t flags) {
    // Scene id 0 means every scene. Packages are closed first, because unlocking wipes the slots
    // and with them the package pointers.
    if (sid == 0) {
        EachLocked([](st_STRAN_SCENE* s) {
            if (s->spkg) g_pkrf->Done(s->spkg);
            s->spkg = nullptr;
            return false;
        });
        XST_unlock_all();
        return;
    }
    st_STRAN_SCENE* s = XST_find_bySID(sid, IsCompanion(flags) ? 1 : 0);
    if (!s) return;
    if (s->spkg) g_pkrf->Done(s->spkg);
    s->spkg = nullptr;
    XST_unlock(s);
}

// The first package that lists the asset settles the answer: if it is not ready there, the result
// is null with size 0 and no other package is tried. When no package lists it, size is left
// untouched, so callers should set it beforehand.
void* xSTFindAsset(uint32_t aid, uint32_t* size) {
    if (aid == 0) return nullptr;
    void* found = nullptr;
    EachLocked([&](st_STRAN_SCENE* s) {
        if (!s->spkg || !g_pkrf->PkgHasAsset(s->spkg, aid)) return false;
        if (g_pkrf->IsAssetReady(s->spkg, aid)) {
            found = g_pkrf->LoadAsset(s->spkg, aid, nullptr, nullptr);
            if (size) *size = g_pkrf->GetAssetSize(s->spkg, aid);
        } else if (size) {
            *size = 0;
        }
        return true;
    });
    return found;
}

int32_t xSTAssetCountByType(uint32_t type) {
    int32_t sum = 0;
    EachLocked([&](st_STRAN_SCENE* s) {
        if (s->spkg) sum += g_pkrf->AssetCount(s->spkg, type);
        return false;
    });
    return sum;
}

void* xSTFindAssetByType(uint32_t type, int32_t index, uint32_t* size) {
    void* found = nullptr;
    int32_t before = 0;
    EachLocked([&](st_STRAN_SCENE* s) {
        if (!s->spkg) return false;
        const int32_t n = g_pkrf->AssetCount(s->spkg, type);
        // The index runs on across packages. With 3 assets of the type in the first and 5 in the
        // second, index 4 is number 1 of the second.
        if (index >= before && index < before + n) {
            found = g_pkrf->AssetByType(s->spkg, type, index - before, size);
            return true;
        }
        before += n;
        return false;
    });
    return found;
}

// Unlike xSTFindAsset, this does not ask whether the asset is ready, and it goes on to the next
// package if one fails to give the information.
int32_t xSTGetAssetInfo(uint32_t aid, st_PKR_ASSET_TOCINFO* info) {
    int32_t ok = 0;
    EachLocked([&](st_STRAN_SCENE* s) {
        if (s->spkg && g_pkrf->PkgHasAsset(s->spkg, aid) && g_pkrf->GetAssetInfo(s->spkg, aid, info)) ok = 1;
        return ok == 1;
    });
    return ok;
}

int32_t xSTGetAssetInfoByType(uint32_t type, int32_t index, st_PKR_ASSET_TOCINFO* info) {
    std::memset(info, 0, sizeof *info);
    int32_t ok = 0, before = 0;
    EachLocked([&](st_STRAN_SCENE* s) {
        if (!s->spkg) return false;
        const int32_t n = g_pkrf->AssetCount(s->spkg, type);
        if (index >= before && index < before + n) {
            // Filled in a local first, so a failed query leaves the caller's structure zeroed
            // instead of partly written.
            st_PKR_ASSET_TOCINFO found;
            if (g_pkrf->GetAssetInfoByType(s->spkg, type, index - before, &found)) {
                *info = found;
                ok = 1;
                return true;
            }
        }
        before += n;
        return false;
    });
    return ok;
}

int32_t xSTGetAssetInfoInQxV(uint32_t aid, st_PKR_ASSET_TOCINFO* info, uint32_t fileNameHash) {
    int32_t ok = 0;
    EachLocked([&](st_STRAN_SCENE* s) {
        // The hash must be of the name the package was opened under, including the folder part, if
        // used, and the extension.
        if (!s->spkg || xStrHash(s->fnam) != fileNameHash) return false;
        if (g_pkrf->PkgHasAsset(s->spkg, aid) && g_pkrf->GetAssetInfo(s->spkg, aid, info)) ok = 1;
        return ok == 1;
    });
    return ok;
}

const char* xSTAssetName(uint32_t aid) {
    const char* name = nullptr;
    EachLocked([&](st_STRAN_SCENE* s) {
        if (s->spkg) name = g_pkrf->AssetName(s->spkg, aid);
        return name != nullptr;
    });
    return name;
}

const char* xSTAssetName(void* data) { return data ? xSTAssetName(PKRAssetIDFromInst(data)) : nullptr; }

// The returned name points into the scene's slot, so it is valid only until that scene is
// unloaded.
const char* xST_xAssetID_QAVFullPath(uint32_t aid, uint32_t* sid) {
    const char* name = nullptr;
    EachLocked([&](st_STRAN_SCENE* s) {
        if (!s->spkg || !g_pkrf->PkgHasAsset(s->spkg, aid)) return false;
        name = s->fnam;
        if (sid) *sid = s->scnid;
        return true;
    });
    return name;
}

const char* xST_xAssetID_QAVFullPath(uint32_t aid) { return xST_xAssetID_QAVFullPath(aid, nullptr); }

void XST_reset_raw() { std::memset(&g_xstdata, 0, sizeof g_xstdata); }

// Takes the lowest free slot and clears it, so no field of an earlier scene survives. Returns null
// when all are taken.
st_STRAN_SCENE* XST_lock_next() {
    for (int i = 0; i < XST_SCENE_SLOTS; ++i) {
        if (g_xstdata.loadlock & (1u << i)) continue;
        g_xstdata.loadlock |= 1u << i;
        st_STRAN_SCENE* s = &g_xstdata.hipscn[i];
        std::memset(s, 0, sizeof *s);
        s->lockid = i;
        return s;
    }
    return nullptr;
}

// Null, out-of-range and already unlocked slots are ignored. The package is not closed here, so
// its owner must do that first.
void XST_unlock(st_STRAN_SCENE* s) {
    if (!s || s->lockid < 0 || s->lockid >= XST_SCENE_SLOTS) return;
    const uint32_t bit = 1u << s->lockid;
    if (!(g_xstdata.loadlock & bit)) return;
    g_xstdata.loadlock &= ~bit;
    // The wipe would also clear lockid, so it is saved and put back to keep the slot tied to its
    // bit.
    const int32_t id = s->lockid;
    std::memset(s, 0, sizeof *s);
    s->lockid = id;
}

void XST_unlock_all() {
    for (int i = 0; i < XST_SCENE_SLOTS; ++i) XST_unlock(&g_xstdata.hipscn[i]);
}

// Gives the slot whether or not it is locked; only the index is checked.
st_STRAN_SCENE* XST_get_rawinst(int32_t index) {
    return index >= 0 && index < XST_SCENE_SLOTS ? &g_xstdata.hipscn[index] : nullptr;
}

int32_t XST_cnt_locked() { return __builtin_popcount(g_xstdata.loadlock); }

st_STRAN_SCENE* XST_nth_locked(int32_t n) {
    st_STRAN_SCENE* found = nullptr;
    int32_t k = 0;
    EachLocked([&](st_STRAN_SCENE* s) {
        // n counts locked slots only: with slots 0 and 2 locked, n = 1 gives slot 2.
        if (k++ == n) found = s;
        return found != nullptr;
    });
    return found;
}

// A scene's main and companion packages share one id, so the companion flag is needed to tell them
// apart.
st_STRAN_SCENE* XST_find_bySID(uint32_t sid, int32_t findTheHOP) {
    st_STRAN_SCENE* found = nullptr;
    EachLocked([&](st_STRAN_SCENE* s) {
        if (s->scnid == sid && (s->isHOP != 0) == (findTheHOP != 0)) found = s;
        return found != nullptr;
    });
    return found;
}

// Returns a static buffer that the next call overwrites; XST_PreLoadScene copies the name into the
// slot for this reason.
char* XST_translate_sid(uint32_t sid, const char* ext) {
    static char name[64];
    std::snprintf(name, sizeof name, "%s%s", xUtil_idtag2string(sid, 0), ext);
    return name;
}

// The folder is named after the first two characters of the id: AB01 with .QAV gives AB/AB01.QAV.
char* XST_translate_sid_path(uint32_t sid, const char* ext) {
    static char name[64];
    const char* id = xUtil_idtag2string(sid, 0);
    std::snprintf(name, sizeof name, "%c%c%s%s%s", id[0], id[1], "/", id, ext);
    return name;
}

// Opens the package into the slot and returns its client version. On 0 the slot is still locked,
// which lets TryOpen reuse it for the second name; releasing it is up to the caller.
int32_t XST_PreLoadScene(st_STRAN_SCENE* s, const char* name) {
    std::strncpy(s->fnam, name, sizeof s->fnam - 1);
    s->fnam[sizeof s->fnam - 1] = '\0';
    int32_t ver = -1;
    s->spkg = g_pkrf->Init(s->userdata, name, kOpenOptions, &ver, g_typeHandlers);
    if (!s->spkg) return 0;
    if (ver == 0) {
        // A package of client version 0 counts as missing; close it so its
        // reader slot is not held.
        g_pkrf->Done(s->spkg);
        s->spkg = nullptr;
        return 0;
    }
    return ver;
}
