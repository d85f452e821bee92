// Start-up, sessions, targets and card state.
#include "platform/memcard/iSGInternal.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/dvd/dvd.h"
#include "sdk/os/os.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace isg_detail;

namespace {

// Counts nested start-ups; only the first call sets up and only the matching last shutdown tears
// down.
int sStartCount = 0;
st_ISGSESSION sSession;
// The card library works in this memory for as long as a card is mounted and wants it 32-byte
// aligned, so each slot has its own static area.
alignas(32) uint8_t sWorkArea[CARD_SLOTS][CARD_WORK_AREA_SIZE];

// Zeroing the record also zeroes `chan`, which would make slot B's record point at slot A, so it
// is put back.
void clearSlot(st_ISG_MEMCARD_DATA& mc, int32_t chan) {
    mc = st_ISG_MEMCARD_DATA{};
    mc.chan = chan;
}

// `slot` must be set to -1 explicitly, because the zero left by the reset would name slot A as
// active.
void clearSession(st_ISGSESSION& s) {
    s = st_ISGSESSION{};
    for (int32_t i = 0; i < CARD_SLOTS; ++i) clearSlot(s.mcdata[i], i);
    s.slot = -1;
}

// Runs when a mounted card is pulled. Every slot's record is cleared so the
// next use mounts again; only the active one is reported.
void onDetach(int32_t chan, int32_t) {
    st_ISGSESSION& s = sSession;
    if (chan < 0 || chan >= CARD_SLOTS) return;
    // The record and the active slot are cleared before the callback runs, so code called from it
    // already gets null from activeCard.
    clearSlot(s.mcdata[chan], chan);
    if (chan != s.slot) return;
    s.slot = -1;
    if (s.changeCallback) s.changeCallback(s.userData, ISG_CHG_TARGET_REMOVED);
}

// A missing file, an empty file and a short read all come back as an empty vector, so loadArt has
// a single failure to test for.
std::vector<uint8_t> readDiscFile(const char* path) {
    DVDFileInfo fi;
    std::vector<uint8_t> bytes;
    if (!DVDOpen(path, &fi)) return bytes;
    bytes.resize(DVDGetLength(&fi));
    if (!bytes.empty() && DVDRead(&fi, bytes.data(), int32_t(bytes.size()), 0) != int32_t(bytes.size())) bytes.clear();
    DVDClose(&fi);
    return bytes;
}

void loadArt() {
    std::vector<uint8_t> icon = readDiscFile("/WXGCIcon.tpl");
    if (icon.empty() || !iSGUnpackIcons(icon.data(), icon.size())) OSReport("memory card: no usable icon art\n");
    std::vector<uint8_t> banner = readDiscFile("/WXGCBanner.tpl");
    if (banner.empty() || !iSGUnpackBanner(banner.data(), banner.size()))
        OSReport("memory card: no usable banner art\n");
}

// The slot a target names: target 0 is slot A's card when there is one,
// else slot B's; target 1 is slot B's card when both slots hold one.
int32_t targetSlot(int32_t target) {
    // The slots are probed afresh on every call, so a target's meaning shifts as cards come and
    // go. With a card in slot B only, target 0 is slot 1 and target 1 is -1; once slot A is
    // filled, target 0 becomes slot 0 and target 1 becomes slot 1.
    bool present[CARD_SLOTS];
    for (int32_t i = 0; i < CARD_SLOTS; ++i) present[i] = iSGCheckMemoryCard(nullptr, i) == 1;
    if (target == 0) return present[0] ? 0 : present[1] ? 1 : -1;
    if (target == 1) return present[0] && present[1] ? 1 : -1;
    return -1;
}

}  // namespace

namespace isg_detail {

st_ISGSESSION& session() { return sSession; }

void checkDisc() { iTRCDisk::CheckDVDAndResetState(); }

// `slot` must be a valid index. A return of 1 means mounted, not usable: the card may still be
// marked damaged, unformatted or of a foreign encoding.
int32_t mount(st_ISGSESSION* s, int32_t slot) {
    st_ISG_MEMCARD_DATA& mc = s->mcdata[slot];
    checkDisc();
    int32_t r = noBusy([&] { return CARDMount(slot, sWorkArea[slot], onDetach); });
    // Broken and wrongly encoded cards count as mounted so that iSGTgtState can describe them and
    // iSGTgtFormat can format them.
    if (r != CARD_READY && r != CARD_BROKEN && r != CARD_ENCODING) return 0;
    clearSlot(mc, slot);
    mc.mounted = 1;
    int32_t check = noBusy([&] { return CARDCheckEx(slot, nullptr); });
    if (check != CARD_READY && check != CARD_ENCODING && check != CARD_BROKEN) mc.damaged = 1;
    uint32_t sector = 0;
    if (noBusy([&] { return CARDGetSectorSize(slot, &sector); }) == CARD_READY) mc.sectorSize = sector;
    // Interrupted saves are finished only on a card that checked out and has the accepted sector
    // size. If the size could not be read it is still 0 and recovery is skipped.
    if (check == CARD_READY && !mc.damaged && mc.sectorSize == ISG_SECTOR_SIZE) recoverSaves(&mc);
    return 1;
}

void unmount(st_ISGSESSION* s, int32_t slot) {
    if (!s->mcdata[slot].mounted) return;
    noBusy([&] { return CARDUnmount(slot); });
    clearSlot(s->mcdata[slot], slot);
    if (s->slot == slot) s->slot = -1;
}

// The common gate for card operations: it gives null for a null session, with no active slot, or
// after the card was pulled. The pointer leads into the session, so onDetach or unmount clears the
// record under it.
st_ISG_MEMCARD_DATA* activeCard(st_ISGSESSION* s) {
    if (!s || s->slot < 0 || s->slot >= CARD_SLOTS || !s->mcdata[s->slot].mounted) return nullptr;
    return &s->mcdata[s->slot];
}

}  // namespace isg_detail

int32_t iSGStartup() {
    if (sStartCount++ > 0) return 1;
    CARDInit();
    clearSession(sSession);
    loadArt();
    return 1;
}

// Extra calls are harmless, as the count does not drop below zero.
int32_t iSGShutdown() {
    if (sStartCount > 0 && --sStartCount == 0) {
        iSGSessionEnd(&sSession);
        iSGUnpackIcons(nullptr, 0);
        iSGUnpackBanner(nullptr, 0);
    }
    return 1;
}

// Returns one of eight static buffers in turn, so a name is overwritten by the eighth call after
// it; copy it to keep it longer. Index 2 appends "02" to the base, and text past 31 characters is
// cut. A kind other than ISG_NAME_GAMEFILE gives an empty string.
char* iSGMakeName(en_NAMEGEN_TYPE kind, const char* base, int32_t index) {
    static char names[8][32];
    static int next = 0;
    char* out = names[next];
    next = (next + 1) % 8;
    out[0] = 0;
    if (kind == ISG_NAME_GAMEFILE) std::snprintf(out, 32, "%s%02d", base ? base : kDefaultBase, int(index));
    return out;
}

// Rounds the used 23616 bytes up to whole sectors: 24576 with 8192-byte sectors, 32768 with 16384.
// Saving, loading and the room check all take the data's position or size from here, so they must
// agree on the sector size.
uint32_t iSGHeaderAreaSize(uint32_t sectorSize) {
    if (sectorSize == 0) sectorSize = ISG_SECTOR_SIZE;
    return (ISG_HEADER_USED + sectorSize - 1) / sectorSize * sectorSize;
}

st_ISGSESSION* iSGSessionBegin(void* userData, iSGChangeCallback changeCallback, int32_t) {
    // There is one static session, so beginning again ends the earlier one. Unmounting comes first
    // because clearSession wipes the `mounted` flags that unmount relies on.
    for (int32_t i = 0; i < CARD_SLOTS; ++i) unmount(&sSession, i);
    clearSession(sSession);
    sSession.changeCallback = changeCallback;
    sSession.userData = userData;
    return &sSession;
}

void iSGSessionEnd(st_ISGSESSION* session) {
    if (!session) return;
    for (int32_t i = 0; i < CARD_SLOTS; ++i) unmount(session, i);
    clearSession(*session);
}

int32_t iSGTgtCount(st_ISGSESSION*, int32_t* slotCount) {
    if (slotCount) *slotCount = CARD_SLOTS;
    int32_t n = 0;
    for (int32_t i = 0; i < CARD_SLOTS; ++i) n += iSGCheckMemoryCard(nullptr, i);
    return n;
}

int32_t iSGTgtPhysSlotIdx(st_ISGSESSION*, int32_t target) { return targetSlot(target); }

// Mounts the card only if it is not mounted yet. On failure the previously active slot stays
// active, and a card in the other slot is not unmounted.
int32_t iSGTgtSetActive(st_ISGSESSION* s, int32_t target) {
    if (!s) return 0;
    int32_t slot = targetSlot(target);
    if (slot < 0) return 0;
    if (!s->mcdata[slot].mounted && !mount(s, slot)) return 0;
    s->slot = slot;
    return 1;
}

int32_t iSGTgtState(st_ISGSESSION* s, int32_t target) {
    if (!s) return ISG_STATE_NO_CARD;
    int32_t slot = targetSlot(target);
    // Asking for the state can itself mount a card and change the active slot, when the target now
    // names another slot.
    if (slot != s->slot) iSGTgtSetActive(s, target);
    if (s->slot < 0) return ISG_STATE_NO_CARD;
    st_ISG_MEMCARD_DATA& mc = s->mcdata[s->slot];
    if (!mc.mounted || iSGCheckMemoryCard(s, s->slot) != 1) return 0;
    if (mc.damaged) return ISG_STATE_NO_CARD | ISG_STATE_ANSWERED;
    int32_t chan = s->slot;
    int32_t probe = noBusy([&] { return CARDProbeEx(chan, nullptr, nullptr); });
    int32_t check = noBusy([&] { return CARDCheckEx(chan, nullptr); });
    bool foreign = check == CARD_ENCODING;
    if (probe == CARD_READY && check == CARD_READY) {
        // A card can pass its check and still carry a non-zero encoding, which also counts as
        // foreign here.
        uint16_t encoding = 0;
        if (noBusy([&] { return CARDGetEncoding(chan, &encoding); }) == CARD_READY && encoding != 0) foreign = true;
    }
    int32_t value = foreign ? ISG_STATE_FOREIGN | ISG_STATE_ANSWERED : ISG_STATE_ANSWERED;
    if (check == CARD_IO_ERROR) value |= ISG_STATE_IO_ERROR;
    if (check != CARD_READY && check != CARD_BROKEN && check != CARD_ENCODING) return value;
    if (mc.sectorSize != ISG_SECTOR_SIZE) return (value & ~ISG_STATE_USABLE) | ISG_STATE_BAD_SECTOR;
    // Adding works like OR because none of these bits is set in `value` yet. A formatted card
    // gives 0x1 + 0xE = 0xF, a broken one 0x5, and one whose check reports a foreign encoding
    // 0x4000005.
    return value + (check == CARD_READY ? ISG_STATE_FORMATTED | ISG_STATE_USABLE | 0x8 : ISG_STATE_USABLE);
}

int32_t iSGTgtFormat(st_ISGSESSION* s, int32_t target, int32_t* out) {
    st_ISG_MEMCARD_DATA* mc = activeCard(s);
    // Only the active card is formatted, and only while the target still names its slot.
    if (!mc || targetSlot(target) != s->slot || mc->damaged) return 0;
    if (out) *out = 1;
    int32_t chan = s->slot;
    checkDisc();
    int32_t r = noBusy([&] { return CARDFormat(chan); });
    if (r == CARD_READY) {
        uint32_t sector = 0;
        if (noBusy([&] { return CARDGetSectorSize(chan, &sector); }) == CARD_READY) mc->sectorSize = sector;
        return 1;
    }
    if (r == CARD_IO_ERROR) {
        mc->damaged = 1;
        if (out) *out = 0;
        return 0;
    }
    // A missing card returns -1, which is also non-zero, so callers must compare with 1 to detect
    // success.
    if (r == CARD_NO_CARD) {
        if (out) *out = -1;
        return -1;
    }
    return 0;
}

int32_t iSGCheckMemoryCard(st_ISGSESSION*, int32_t slot) {
    if (slot < 0 || slot >= CARD_SLOTS) return 0;
    return noBusy([&] { return CARDProbeEx(slot, nullptr, nullptr); }) == CARD_READY ? 1 : 0;
}

// The kind of device is learned by trying to mount it. Each successful mount is undone at once,
// because the work area is freed on return. Returns the first slot holding a wrong device, or -1.
int32_t iSGCheckForWrongDevice() {
    int32_t found = -1;
    std::vector<uint8_t> work(CARD_WORK_AREA_SIZE);
    for (int32_t slot = 0; slot < CARD_SLOTS && found < 0; ++slot) {
        if (sSession.mcdata[slot].mounted) continue;  // a card the session holds is no wrong device
        int32_t r = noBusy([&] { return CARDMount(slot, work.data(), nullptr); });
        if (r == CARD_READY || r == CARD_BROKEN || r == CARD_ENCODING) noBusy([&] { return CARDUnmount(slot); });
        else if (r == CARD_WRONG_DEVICE) found = slot;
    }
    return found;
}

st_ISGSESSION* iSGAutoSave_Connect(int32_t target, void* userData, iSGChangeCallback callback) {
    st_ISGSESSION* s = iSGSessionBegin(userData, callback, 0);
    if (!iSGTgtSetActive(s, target)) {
        // Ending the session drops the caller's callback and user data, so nothing is reported to
        // a caller that got null.
        iSGSessionEnd(s);
        return nullptr;
    }
    return s;
}

void iSGAutoSave_Disconnect(st_ISGSESSION* session) { iSGSessionEnd(session); }
