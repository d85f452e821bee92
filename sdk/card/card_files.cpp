// Card files: the directory calls, status and the transfers that finish
// while the caller polls the result code.
#include "sdk/card/card.h"
#include "sdk/card/card_internal.h"

#include <algorithm>
#include <cstring>

using namespace card_detail;

namespace {

// Art is counted at two bytes a pixel whatever its format, so a banner takes 6144 bytes and an
// icon 2048.
constexpr uint32_t kBannerBytes = 96 * 32 * 2;
constexpr uint32_t kIconBytes = 32 * 32 * 2;
constexpr uint32_t kCommentBytes = 64;

// commit also answers true for an unchanged card, so a read that ends on one writes nothing to the
// host.
int32_t finish(Slot& s) { return commit(s) ? CARD_READY : CARD_IO_ERROR; }

// The open file's record, or null with the code to answer.
CardImageFile* openFile(const CARDFileInfo* info, int32_t& result, Card** card = nullptr) {
    // The range test must come before the number is used as an index. It also refuses an info that
    // CARDClose has marked with -1.
    if (!info || !validChan(info->chan) || info->fileNo < 0 || info->fileNo >= CARD_MAX_FILES) {
        result = CARD_BAD_ARGUMENT;
        return nullptr;
    }
    Card* c = usableCard(info->chan, result);
    if (!c) return nullptr;
    auto& f = c->image.files[info->fileNo];
    if (!f) {
        result = CARD_NO_FILE;
        return nullptr;
    }
    if (card) *card = c;
    return &*f;
}

// Lets calls that take a bare file number share openFile's checks; the two fields set here are the
// ones openFile reads.
CardImageFile* fileByNumber(int32_t chan, int32_t fileNo, int32_t& result) {
    CARDFileInfo info;
    info.chan = chan;
    info.fileNo = fileNo;
    return openFile(&info, result);
}

// CARD_NAME_MAX counts the terminating zero, so the longest name accepted has CARD_NAME_MAX - 1
// characters.
bool nameFits(const char* name, int32_t& result) {
    if (!name || !name[0]) {
        result = CARD_BAD_ARGUMENT;
        return false;
    }
    if (std::strlen(name) >= size_t(CARD_NAME_MAX)) {
        result = CARD_NAME_TOO_LONG;
        return false;
    }
    return true;
}

// Checks a transfer and records it in the slot without moving a byte; polling, or the loop in
// CARDRead, then calls step until it ends. CARD_READY here means accepted, while the slot's own
// result turns to CARD_BUSY. The buffer is kept by pointer, so it must stay valid until the
// transfer ends.
int32_t startTransfer(CARDFileInfo* info, bool write, uint8_t* dst, const uint8_t* src, int32_t length, int32_t offset,
                      CARDCallback callback) {
    int32_t r = CARD_READY;
    Card* c = nullptr;
    CardImageFile* f = openFile(info, r, &c);
    if (!f) return r;
    Slot& s = lib().slots[info->chan];
    // The slot has room for one transfer; a second would overwrite the first.
    if (s.xfer.active) return CARD_BUSY;
    uint32_t grain = write ? c->image.sectorSize : CARD_READ_UNIT;
    // The sign tests come before the casts to unsigned, and the end is summed in 64 bits so it
    // cannot wrap. With 8192-byte sectors, a write of 16384 bytes at offset 8192 ends at 24576 and
    // needs a file of three sectors.
    if ((!dst && !src) || length <= 0 || offset < 0 || uint32_t(length) % grain || uint32_t(offset) % grain ||
        uint64_t(offset) + uint64_t(length) > f->data.size())
        return CARD_BAD_ARGUMENT;
    s.xfer = Transfer{true, write, info->fileNo, dst, src, uint32_t(length), uint32_t(offset), 0, callback};
    s.result = CARD_BUSY;
    return CARD_READY;
}

// Moves one sector of the running transfer.
void step(int32_t chan, Slot& s) {
    Transfer& t = s.xfer;
    Card& c = s.card;
    auto& f = c.image.files[t.fileNo];
    // The transfer names its file by number, so the entry is looked up and tested afresh at each
    // step.
    if (!f || c.image.failing) {
        t = Transfer{};
        s.result = f ? CARD_IO_ERROR : CARD_NO_FILE;
        return;
    }
    // Only a read can end on less than a sector, since write lengths are whole sectors.
    uint32_t n = std::min(c.image.sectorSize, t.length - t.done);
    uint8_t* at = f->data.data() + t.offset + t.done;
    if (t.write) {
        std::memcpy(at, t.src + t.done, n);
        // Marked at each sector, so the part moved by a write that is cut off is still saved when
        // the card is pulled or unmounted.
        c.dirty = true;
    } else {
        std::memcpy(t.dst + t.done, at, n);
    }
    t.done += n;
    s.xferred += int32_t(n);
    if (t.done < t.length) return;
    // Copied out because the record is cleared before the callback runs; the callback then finds
    // the slot idle and may start the next transfer.
    CARDCallback cb = t.callback;
    // Stamped before finish so that the time goes out in the same save as the data.
    if (t.write) f->stat.time = now();
    t = Transfer{};
    s.result = finish(s);
    if (cb) cb(chan, s.result);
}

}  // namespace

// Hands back a file number that later calls look up again through openFile. The length put in info
// is for the caller: startTransfer checks against the file's data instead.
int32_t CARDOpen(int32_t chan, const char* fileName, CARDFileInfo* info) {
    if (enter(chan, "CARDOpen")) return CARD_BUSY;
    int32_t r = CARD_READY;
    Card* c = usableCard(chan, r);
    if (!c) return r;
    if (!fileName || !info) return CARD_BAD_ARGUMENT;
    int n = c->image.find(fileName);
    if (n < 0) return CARD_NO_FILE;
    *info = CARDFileInfo{chan, n, uint32_t(c->image.files[n]->data.size())};
    return CARD_READY;
}

int32_t CARDFastOpen(int32_t chan, int32_t fileNo, CARDFileInfo* info) {
    if (enter(chan, "CARDFastOpen")) return CARD_BUSY;
    int32_t r = CARD_READY;
    CardImageFile* f = fileByNumber(chan, fileNo, r);
    if (!f) return r;
    if (info) *info = CARDFileInfo{chan, fileNo, uint32_t(f->data.size())};
    return CARD_READY;
}

// The order of the tests decides the answer when several apply: name, size, duplicate, free entry,
// then space. A name already present is refused whoever owns the file, since find compares names
// alone.
int32_t CARDCreate(int32_t chan, const char* fileName, uint32_t size, CARDFileInfo* info) {
    if (enter(chan, "CARDCreate")) return CARD_BUSY;
    int32_t r = CARD_READY;
    Card* c = usableCard(chan, r);
    if (!c) return r;
    if (!nameFits(fileName, r)) return r;
    CardImage& img = c->image;
    if (size == 0 || size % img.sectorSize) return CARD_BAD_ARGUMENT;
    if (img.find(fileName) >= 0) return CARD_EXISTS;
    int slot = -1;
    for (int i = 0; i < CARD_MAX_FILES && slot < 0; ++i)
        if (!img.files[i]) slot = i;
    if (slot < 0) return CARD_NO_ENTRY;
    if (size / img.sectorSize > img.blocksFree()) return CARD_NO_SPACE;
    CardImageFile f;
    // The record starts zeroed, so copying at most CARD_NAME_MAX - 1 characters leaves a
    // terminator in place.
    std::strncpy(f.stat.fileName, fileName, CARD_NAME_MAX - 1);
    std::memcpy(f.stat.gameCode, lib().gameCode, 4);
    std::memcpy(f.stat.makerCode, lib().makerCode, 2);
    f.stat.time = now();
    f.stat.iconOffset = CARD_NO_OFFSET;
    f.stat.commentOffset = CARD_NO_OFFSET;
    f.stat.length = size;
    f.data.assign(size, 0);
    img.files[slot] = std::move(f);
    c->dirty = true;
    if (info) *info = CARDFileInfo{chan, slot, size};
    return finish(lib().slots[chan]);
}

// Needs no card in the slot and saves nothing. A transfer already running keeps its own copy of
// the file number and goes on.
int32_t CARDClose(CARDFileInfo* info) {
    if (!info) return CARD_BAD_ARGUMENT;
    if (enter(info->chan, "CARDClose")) return CARD_BUSY;
    if (!validChan(info->chan)) return CARD_BAD_ARGUMENT;
    info->fileNo = -1;
    return CARD_READY;
}

int32_t CARDDelete(int32_t chan, const char* fileName) {
    if (enter(chan, "CARDDelete")) return CARD_BUSY;
    int32_t r = CARD_READY;
    Card* c = usableCard(chan, r);
    if (!c) return r;
    if (!fileName) return CARD_BAD_ARGUMENT;
    int n = c->image.find(fileName);
    if (n < 0) return CARD_NO_FILE;
    Slot& s = lib().slots[chan];
    // Just the file being transferred is held; others can be deleted meanwhile.
    if (s.xfer.active && s.xfer.fileNo == n) return CARD_BUSY;
    c->image.files[n].reset();
    c->dirty = true;
    return finish(s);
}

int32_t CARDRename(int32_t chan, const char* oldName, const char* newName) {
    if (enter(chan, "CARDRename")) return CARD_BUSY;
    int32_t r = CARD_READY;
    Card* c = usableCard(chan, r);
    if (!c) return r;
    // With a null oldName, nameFits is not run and r still says CARD_READY, so that case supplies
    // its own code.
    if (!oldName || !nameFits(newName, r)) return oldName ? r : CARD_BAD_ARGUMENT;
    int n = c->image.find(oldName);
    if (n < 0) return CARD_NO_FILE;
    if (c->image.find(newName) >= 0) return CARD_EXISTS;
    char* name = c->image.files[n]->stat.fileName;
    std::memset(name, 0, CARD_NAME_MAX);
    std::strncpy(name, newName, CARD_NAME_MAX - 1);
    c->dirty = true;
    return finish(lib().slots[chan]);
}

int32_t CARDReadAsync(CARDFileInfo* info, void* buffer, int32_t length, int32_t offset, CARDCallback callback) {
    // A null info still runs the hook, on channel -1, which enter does not count as busy; the call
    // then ends in CARD_BAD_ARGUMENT.
    if (enter(info ? info->chan : -1, "CARDReadAsync")) return CARD_BUSY;
    if (!buffer) return CARD_BAD_ARGUMENT;
    return startTransfer(info, false, static_cast<uint8_t*>(buffer), nullptr, length, offset, callback);
}

int32_t CARDWriteAsync(CARDFileInfo* info, const void* buffer, int32_t length, int32_t offset, CARDCallback callback) {
    if (enter(info ? info->chan : -1, "CARDWriteAsync")) return CARD_BUSY;
    if (!buffer) return CARD_BAD_ARGUMENT;
    return startTransfer(info, true, nullptr, static_cast<const uint8_t*>(buffer), length, offset, callback);
}

int32_t CARDRead(CARDFileInfo* info, void* buffer, int32_t length, int32_t offset) {
    if (enter(info ? info->chan : -1, "CARDRead")) return CARD_BUSY;
    if (!buffer) return CARD_BAD_ARGUMENT;
    int32_t r = startTransfer(info, false, static_cast<uint8_t*>(buffer), nullptr, length, offset, nullptr);
    if (r != CARD_READY) return r;
    Slot& s = lib().slots[info->chan];
    while (s.xfer.active) step(info->chan, s);
    return s.result;
}

// Polling drives the work: a call moves a running transfer by one sector and an asynchronous
// format by one step, then reports the result after that step. A transfer started and not polled
// stands still.
int32_t CARDGetResultCode(int32_t chan) {
    if (enter(chan, "CARDGetResultCode")) return CARD_BUSY;
    if (!validChan(chan)) return CARD_BAD_ARGUMENT;
    Slot& s = lib().slots[chan];
    // A card taken out ends its format.
    if (s.kind != SlotKind::Card) s.formatting = false;
    if (s.kind == SlotKind::Empty) return CARD_NO_CARD;
    if (s.kind == SlotKind::Device) return CARD_WRONG_DEVICE;
    if (s.xfer.active) step(chan, s);
    if (s.formatting) stepFormat(chan, s);
    return s.result;
}

// A running total that step and stepFormat add to; placing a card sets it back to zero, starting a
// transfer does not.
int32_t CARDGetXferredBytes(int32_t chan) {
    if (enter(chan, "CARDGetXferredBytes")) return CARD_BUSY;
    if (!validChan(chan)) return CARD_BAD_ARGUMENT;
    return lib().slots[chan].xferred;
}

int32_t CARDGetStatus(int32_t chan, int32_t fileNo, CARDStat* stat) {
    if (enter(chan, "CARDGetStatus")) return CARD_BUSY;
    int32_t r = CARD_READY;
    CardImageFile* f = fileByNumber(chan, fileNo, r);
    if (!f) return r;
    if (!stat) return CARD_BAD_ARGUMENT;
    *stat = f->stat;
    stat->length = uint32_t(f->data.size());
    return CARD_READY;
}

// Takes over the banner, icon and comment fields and stamps the time; name, owner, attributes and
// length in the caller's stat are ignored. The checks come before the first assignment, so a
// refused call changes nothing.
int32_t CARDSetStatus(int32_t chan, int32_t fileNo, CARDStat* stat) {
    if (enter(chan, "CARDSetStatus")) return CARD_BUSY;
    int32_t r = CARD_READY;
    CardImageFile* f = fileByNumber(chan, fileNo, r);
    if (!f) return r;
    if (!stat) return CARD_BAD_ARGUMENT;
    uint64_t length = f->data.size();
    // In an 8192-byte file the last comment offset accepted is 8128.
    if (stat->commentOffset != CARD_NO_OFFSET && uint64_t(stat->commentOffset) + kCommentBytes > length)
        return CARD_BAD_ARGUMENT;
    if (stat->iconOffset != CARD_NO_OFFSET) {
        uint64_t art = stat->bannerFormat != CARD_BANNER_NONE ? kBannerBytes : 0;
        // Two bits an icon, lowest first, ending at the first CARD_ICON_NONE. A banner and two
        // icons need 6144 + 2 * 2048 = 10240 bytes, so in a 16384-byte file they may start no
        // later than 6144.
        for (int i = 0; i < 8 && ((stat->iconFormats >> (2 * i)) & 3) != CARD_ICON_NONE; ++i) art += kIconBytes;
        if (uint64_t(stat->iconOffset) + art > length) return CARD_BAD_ARGUMENT;
    }
    f->stat.bannerFormat = stat->bannerFormat;
    f->stat.iconOffset = stat->iconOffset;
    f->stat.iconFormats = stat->iconFormats;
    f->stat.iconSpeeds = stat->iconSpeeds;
    f->stat.commentOffset = stat->commentOffset;
    f->stat.time = now();
    Slot& s = lib().slots[chan];
    s.card.dirty = true;
    return finish(s);
}

int32_t CARDSetAttributes(int32_t chan, int32_t fileNo, uint8_t attributes) {
    if (enter(chan, "CARDSetAttributes")) return CARD_BUSY;
    int32_t r = CARD_READY;
    CardImageFile* f = fileByNumber(chan, fileNo, r);
    if (!f) return r;
    f->stat.attributes = attributes;
    Slot& s = lib().slots[chan];
    s.card.dirty = true;
    return finish(s);
}
