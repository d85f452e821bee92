// The ownership check over the game's three save files.
#include "platform/memcard/iSGInternal.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace isg_detail;

namespace {

constexpr size_t kSignatureCompared = 38;
constexpr size_t kSubtitleCompared = 23;

// 1 when the file passes, 0 when it fails, -1 when it is absent (or is
// another program's file, which is never ours to judge).
int32_t fileKosher(st_ISG_MEMCARD_DATA* mc, const char* name) {
    CARDFileInfo info;
    if (!openOwned(mc, name, &info)) return -1;
    const CARDStat& st = mc->lastStat;
    bool hasArt = (st.iconOffset != CARD_NO_OFFSET && int32_t(st.iconOffset) > 0) ||
                  (st.commentOffset != CARD_NO_OFFSET && int32_t(st.commentOffset) > 0);
    int32_t verdict = 0;
    if (hasArt) {
        std::vector<uint8_t> head(ISG_KOSHER_READ);
        if (info.length < ISG_KOSHER_READ || !readAt(mc, &info, head.data(), int32_t(head.size()), 0)) {
            verdict = 1;
        } else {
            const char* text = reinterpret_cast<const char*>(head.data());
            verdict = std::strncmp(text + ISG_SIGNATURE_OFFSET, iSGSignature, kSignatureCompared) == 0 &&
                      std::strncmp(text, iSGSubtitle, kSubtitleCompared) == 0;
        }
    }
    noBusy([&] { return CARDClose(&info); });
    return verdict;
}

}  // namespace

int32_t iSGCheckForCorruptFiles(st_ISGSESSION* s, char names[][64]) {
    st_ISG_MEMCARD_DATA* mc = activeCard(s);
    if (!mc || mc->damaged) return 0;
    int32_t bad = 0;
    for (int32_t n = 0; n < ISG_GAME_SLOTS; ++n) {
        const char* name = iSGMakeName(ISG_NAME_GAMEFILE, nullptr, n);
        if (fileKosher(mc, name) != 0) continue;
        if (names) std::snprintf(names[bad], 64, "%s", name);
        ++bad;
    }
    return bad;
}
