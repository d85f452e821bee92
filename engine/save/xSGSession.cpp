// The save session: opening, clients, setup, processing, wrap-up and status.
#include "engine/memory/xMemMgr.h"
#include "engine/save/xSGImage.h"
#include "engine/save/xSGInternal.h"
#include "engine/util/xUtil.h"
#include "sdk/os/os.h"

#include <cstring>
#include <vector>

namespace {

// Counts nested starts: the first brings the lower layers up, and the shutdown that returns it to
// zero takes them down.
int sStartCount = 0;
st_XSAVEGAME_DATA sSession;

// Fills the total, checksum, size and used fields until saveProcess knows their values and patches
// them in.
constexpr uint32_t kPlaceholder = 0x33333333;
// Upper limit for an image in bytes; it also keeps checked sizes within int32_t.
constexpr int32_t kMaxImage = 16 * 1024 * 1024;
constexpr char kLeaderMarker[] = "WXSAVE LEADER FORMAT 1";
// Ties the marker to the literal 22 that leaderWrite copies.
static_assert(sizeof kLeaderMarker - 1 == 22);

// True for the one session while it is open and has not failed. The failed flag is sticky: nothing
// clears it before xSGDone resets the record, so later steps refuse to run.
bool usable(const st_XSAVEGAME_DATA* xsg) {
    return xsg == &sSession && (xsg->flags & XSG_FLAG_OPEN) && !(xsg->flags & XSG_FLAG_FAILED);
}

void failSession(st_XSAVEGAME_DATA* xsg) { xsg->flags |= XSG_FLAG_FAILED; }

// Called by the card layer during a session; a card pulled or swapped means the autosave cache no
// longer describes what is in the slot.
void onCardChange(void*, en_CHGCODE code) {
    if (code == ISG_CHG_TARGET_REMOVED || code == ISG_CHG_TARGET_CHANGED) xSGAutoSave_GetCache()->MarkInvalid();
}

// Appends bytes to the image. `client` counts them as its data; filler and
// block headers pass null.
bool emit(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_CLIENT* client, const void* data, int32_t bytes) {
    // Two limits apply: the image sized by xSGSetup and, for client data, the block size that
    // client announced. The sums are 64-bit so they can't overflow, and a refused write copies
    // nothing.
    if (bytes < 0 || int64_t(xsg->counted) + bytes > xsg->imageLength ||
        (client && int64_t(client->written) + bytes > client->blockSize)) {
        failSession(xsg);
        return false;
    }
    std::memcpy(xsg->image + xsg->writeCursor, data, size_t(bytes));
    xsg->writeCursor += bytes;
    xsg->counted += bytes;
    if (client) client->written += bytes;
    return true;
}

bool emit32(st_XSAVEGAME_DATA* xsg, uint32_t v) {
    uint8_t b[4];
    xSGWrite32(b, v);
    return emit(xsg, nullptr, b, 4);
}

// The leader has a fixed block size, whatever the label holds.
int32_t leaderSize(void*, st_XSAVEGAME_DATA*, int32_t* firstSize, int32_t* blockSize) {
    *firstSize = XSG_LEADER_SIZE;
    *blockSize = XSG_LEADER_SIZE;
    return 1;
}

// Record layout: label at 0, progress at 64, the value's two halves at 72 and 76, thumbnail at 80,
// marker at 88 to 109. The gaps stay zero. xSGLeaderParse and leaderRead depend on these offsets.
int32_t leaderWrite(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx) {
    uint8_t rec[XSG_LEADER_USED] = {};
    std::memcpy(rec, xsg->label, XSG_LABEL_SIZE);
    xSGWrite32(rec + 64, uint32_t(xsg->progress));
    xSGWrite32(rec + 72, xsg->valueHigh);
    xSGWrite32(rec + 76, xsg->valueLow);
    rec[80] = xsg->thumbIndex;
    std::memcpy(rec + 88, kLeaderMarker, 22);
    return xSGWriteData(xsg, ctx, rec, 1, XSG_LEADER_USED) == XSG_LEADER_USED;
}

// Restores label and progress into the session. A record shorter than 110 bytes is accepted, and
// its missing part reads as zero. loadWrapup skips empty blocks, so n is at least 1 here.
int32_t leaderRead(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t, int32_t used) {
    uint8_t rec[XSG_LEADER_USED] = {};
    int32_t n = used < XSG_LEADER_USED ? used : XSG_LEADER_USED;
    if (xSGReadData(xsg, ctx, rec, 1, n) != n) return 0;
    std::memcpy(xsg->label, rec, XSG_LABEL_SIZE);
    xsg->label[XSG_LABEL_SIZE - 1] = 0;
    xsg->progress = int32_t(xSGRead32(rec + 64));
    return 1;
}

// Hands out the next entry of the session's own array, so the pointer stays good until the record
// is reset. A refused client fails the session, which stops a save or load from going on without
// it.
st_XSAVEGAME_CLIENT* addClient(st_XSAVEGAME_DATA* xsg, uint32_t tag, void* userData) {
    if (!usable(xsg) || xsg->clientCount >= XSG_MAX_CLIENTS) {
        if (xsg == &sSession) failSession(xsg);
        return nullptr;
    }
    st_XSAVEGAME_CLIENT* c = &xsg->clients[xsg->clientCount++];
    *c = st_XSAVEGAME_CLIENT{};
    // The entry was cleared first, so callbacks the caller doesn't set stay null; readClientFor
    // and xSGSetup test for that.
    c->tag = tag;
    c->userData = userData;
    return c;
}

const char* slotName(int32_t slot) { return iSGMakeName(ISG_NAME_GAMEFILE, nullptr, slot); }

// Writes the header with placeholders, then a header and data for each client in order of
// registration, patches the real values in and stores the file. The results of emit32 are ignored
// because a failed write marks the session, which the usable() tests pick up.
int32_t saveProcess(st_XSAVEGAME_DATA* xsg) {
    emit32(xsg, XSG_TAG_GDAT);
    emit32(xsg, 1);
    // The positions are kept because the total and checksum are known only after the last block.
    xsg->totalPos = xsg->writeCursor;
    emit32(xsg, kPlaceholder);
    xsg->crcPos = xsg->writeCursor;
    emit32(xsg, kPlaceholder);
    for (int32_t i = 0; i < xsg->clientCount && usable(xsg); ++i) {
        st_XSAVEGAME_CLIENT* c = &xsg->clients[i];
        emit32(xsg, c->tag);
        c->sizePos = xsg->writeCursor;
        emit32(xsg, kPlaceholder);
        c->usedPos = xsg->writeCursor;
        emit32(xsg, kPlaceholder);
        // Reset before the callback, since emit measures the block's limit from this count.
        c->written = 0;
        bool wrote = usable(xsg) && c->writeCallback(c->userData, xsg, c);
        if (!usable(xsg)) break;  // the client wrote past its block
        static const uint8_t filler = XSG_FILLER;
        // Pads the block to its announced size so that the image comes out at the length computed
        // in setup. The filler is not counted as client data: the leader writes 110 bytes and gets
        // 146 of filler, giving used 110 and size 256.
        for (int32_t k = c->written; k < c->blockSize && usable(xsg); ++k) emit(xsg, nullptr, &filler, 1);
        // A client that reports failure stops the whole save before any file is written.
        if (!wrote) {
            failSession(xsg);
            break;
        }
        // Patched straight into the image, since emit can only append.
        xSGWrite32(xsg->image + c->sizePos, uint32_t(c->blockSize));
        xSGWrite32(xsg->image + c->usedPos, uint32_t(c->written));
    }
    if (!usable(xsg)) return 0;
    // Must follow the patching of the block headers, which the checksum covers. The total and the
    // checksum itself lie in the first 16 bytes, outside it, and can be filled in afterwards.
    uint32_t crc = xUtil_crc_update(xUtil_crc_init(), reinterpret_cast<const char*>(xsg->image + XSG_HEADER_SIZE),
                                    xsg->imageLength - XSG_HEADER_SIZE);
    xsg->writeCrc = crc;
    xSGWrite32(xsg->image + xsg->totalPos, uint32_t(xsg->counted));
    xSGWrite32(xsg->image + xsg->crcPos, crc);
    char stamp[32];
    iSGMakeTimeStamp(stamp);
    if (!iSGSaveFile(xsg->isg, slotName(xsg->slot), xsg->image, xsg->counted, 0, stamp)) {
        failSession(xsg);
        return 0;
    }
    // Set only once the file is stored; xSGWrapup fails a session without it.
    xsg->flags |= XSG_FLAG_PROCESSED;
    return 1;
}

// Finds the first client that can read this tag. With two clients of the same tag the second gets
// no block. The catch-all is kept outside this array and never matches here.
st_XSAVEGAME_CLIENT* readClientFor(st_XSAVEGAME_DATA* xsg, uint32_t tag) {
    for (int32_t i = 0; i < xsg->clientCount; ++i)
        if (xsg->clients[i].readCallback && xsg->clients[i].tag == tag) return &xsg->clients[i];
    return nullptr;
}

// Points a client at its block. The bytes left are the used count, not the size, so reads through
// the client record stop before the filler.
void bind(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_CLIENT* c, const xSGImageBlock& b) {
    c->found = 1;
    c->used = b.used;
    c->size = b.size;
    c->start = b.start;
    c->cursor = b.start;
    c->readBytes = 0;
    c->left = b.used;
    xsg->readCursor = b.start;
}

// A callback result of zero means the reader failed, and loadWrapup then undoes the load.
bool deliver(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_CLIENT* c, uint32_t tag) {
    return c->readCallback(c->userData, xsg, c, tag, c->used) != 0;
}

// Copies are in guard order, which putBackGuarded relies on to match them up.
std::vector<std::vector<uint8_t>> keepGuarded(const st_XSAVEGAME_DATA* xsg) {
    std::vector<std::vector<uint8_t>> kept(size_t(xsg->guardCount));
    for (int32_t i = 0; i < xsg->guardCount; ++i) {
        const auto* p = static_cast<const uint8_t*>(xsg->guards[i].state);
        kept[size_t(i)].assign(p, p + xsg->guards[i].bytes);
    }
    return kept;
}

// All copies were taken before the first reader ran, so guards that overlap hold the same old
// bytes and the order of restoring doesn't matter.
void putBackGuarded(st_XSAVEGAME_DATA* xsg, const std::vector<std::vector<uint8_t>>& kept) {
    for (int32_t i = 0; i < xsg->guardCount; ++i)
        std::memcpy(xsg->guards[i].state, kept[size_t(i)].data(), kept[size_t(i)].size());
}

// Every block is checked and claimed before any client sees one; the version
// block goes first, so a foreign or damaged file changes nothing.
int32_t loadWrapup(st_XSAVEGAME_DATA* xsg) {
    std::vector<xSGImageBlock> blocks;
    const char* why = nullptr;
    // Reads the header fields only if they are there; a shorter file is turned down by the check
    // below.
    if (xsg->readLength >= XSG_HEADER_SIZE) {
        xsg->storedTotal = int32_t(xSGRead32(xsg->readBuffer + 8));
        xsg->storedCrc = xSGRead32(xsg->readBuffer + 12);
    }
    // Results of this function: -1 for a file that is refused before any reader runs, 0 when a
    // reader failed and the state was put back, 1 when loaded.
    if (xSGImageCheck(xsg->readBuffer, size_t(xsg->readLength), &blocks, &why) < 0) {
        OSReport("save file in slot %d is damaged: %s\n", int(xsg->slot), why);
        failSession(xsg);
        return -1;
    }
    xsg->readCrc = xsg->storedCrc;
    std::vector<xSGImageBlock> strays;
    // Claims blocks without delivering them. A block with no reader is skipped, or kept for the
    // catch-all if there is one, so an unknown tag doesn't fail the load.
    for (const xSGImageBlock& b : blocks) {
        st_XSAVEGAME_CLIENT* c = readClientFor(xsg, b.tag);
        // Only claimed tags are tested for repeats; strays that share a tag are each delivered.
        if (c && c->found) {
            OSReport("save file in slot %d is damaged: a block appears twice\n", int(xsg->slot));
            failSession(xsg);
            return -1;
        }
        if (c) bind(xsg, c, b);
        else if (xsg->hasCatchAll) strays.push_back(b);
    }
    st_XSAVEGAME_CLIENT* version = readClientFor(xsg, XSG_TAG_SVID);
    // Applies only if a version reader is registered. Then a missing block, one with fewer than 4
    // used bytes or another version number refuses the file.
    if (version && (!version->found || version->used < 4 ||
                    xSGRead32(xsg->readBuffer + version->start) != XSG_SAVE_VERSION)) {
        OSReport("save file in slot %d is of another version\n", int(xsg->slot));
        failSession(xsg);
        return -1;
    }
    // From here on readers change live state: a reader that fails puts every
    // guarded byte back, so the earlier readers' blocks are undone as well.
    std::vector<std::vector<uint8_t>> kept = keepGuarded(xsg);
    auto undo = [&] {
        putBackGuarded(xsg, kept);
        OSReport("save file in slot %d was not loaded: a reader failed\n", int(xsg->slot));
        failSession(xsg);
        return 0;
    };
    if (version && !deliver(xsg, version, version->tag)) return undo();
    for (const xSGImageBlock& b : strays) {
        // The catch-all has one record, so it is bound anew for each stray just before delivery.
        bind(xsg, &xsg->catchAll, b);
        if (!deliver(xsg, &xsg->catchAll, b.tag)) return undo();
    }
    for (int32_t i = 0; i < xsg->clientCount; ++i) {
        st_XSAVEGAME_CLIENT* c = &xsg->clients[i];
        // The version block has been delivered already. A client whose block is absent or empty
        // isn't called, and that doesn't count as a failure, so such a reader keeps its current
        // state.
        if (c == version || !c->readCallback || !c->found || c->used <= 0) continue;
        if (!deliver(xsg, c, c->tag)) return undo();
    }
    return 1;
}

}  // namespace

namespace xsg_detail {

st_XSAVEGAME_DATA& session() { return sSession; }
// Unlike usable(), stays true after a failure, so that status and card queries still work on a
// failed session.
bool open(const st_XSAVEGAME_DATA* xsg) { return xsg == &sSession && (xsg->flags & XSG_FLAG_OPEN); }

}  // namespace xsg_detail

// Returns the nesting count. The lower layers and the session record are set up on the first call
// only, but the autosave cache is reset on each one.
int32_t xSGStartup() {
    if (sStartCount++ == 0) {
        xUtilStartup();
        iSGStartup();
        sSession = st_XSAVEGAME_DATA{};
    }
    xSGAutoSave_Startup();
    return sStartCount;
}

// A call without a matching start leaves the count at zero and shuts nothing down.
int32_t xSGShutdown() {
    if (sStartCount > 0 && --sStartCount == 0) {
        iSGShutdown();
        xUtilShutdown();
    }
    return sStartCount;
}

// Returns null while a session is open, even a failed one; xSGDone must close it first.
st_XSAVEGAME_DATA* xSGInit(en_SAVEGAME_MODE mode) {
    st_XSAVEGAME_DATA* xsg = &sSession;
    if (xsg->flags & XSG_FLAG_OPEN) return nullptr;
    *xsg = st_XSAVEGAME_DATA{};
    xsg->mode = mode;
    // A load needs xSGGameSet to choose a slot before its xSGSetup, which refuses -1. A save gets
    // its slot from xSGSetup.
    xsg->slot = -1;
    xsg->writeCrc = xUtil_crc_init();
    xsg->readCrc = xUtil_crc_init();
    xsg->counting = 1;
    xsg->flags = XSG_FLAG_OPEN;
    xSGAutoSave_GetCache()->watch = nullptr;  // the card layer's one session record is taken over
    xsg->isg = iSGSessionBegin(xsg, onCardChange, 0);
    // The leader is registered first and so becomes the first block, right behind the image
    // header, where xSGLeaderParse expects it.
    if (mode == XSG_MODE_LOAD) xSGAddLoadClient(xsg, XSG_TAG_LEDR, nullptr, leaderRead);
    else xSGAddSaveClient(xsg, XSG_TAG_LEDR, nullptr, leaderSize, leaderWrite);
    xsg_detail::clearLeaders();
    return xsg;
}

// Closes the session in whatever state it is, failed or not, and releases its buffers. Returns 1
// if it was open; a second call finds the cleared record and returns 0.
int32_t xSGDone(st_XSAVEGAME_DATA* xsg) {
    if (xsg != &sSession) return 0;
    int32_t wasOpen = (xsg->flags & XSG_FLAG_OPEN) ? 1 : 0;
    if (wasOpen) iSGSessionEnd(xsg->isg);
    if (xsg->image) xMemPopTemp(xsg->image);
    if (xsg->readBuffer) xMemPopTemp(xsg->readBuffer);
    *xsg = st_XSAVEGAME_DATA{};
    xsg_detail::clearLeaders();
    return wasOpen;
}

int32_t xSGAddSaveClient(st_XSAVEGAME_DATA* xsg, uint32_t tag, void* userData, xSGInfoCallback sizeCallback,
                         xSGWriteCallback writeCallback) {
    st_XSAVEGAME_CLIENT* c = addClient(xsg, tag, userData);
    if (!c) return 0;
    c->sizeCallback = sizeCallback;
    c->writeCallback = writeCallback;
    xsg->flags |= XSG_FLAG_WRITE_CLIENT;
    return 1;
}

int32_t xSGAddLoadClient(st_XSAVEGAME_DATA* xsg, uint32_t tag, void* userData, xSGReadCallback readCallback) {
    if (tag == 0) {
        if (!usable(xsg)) {
            if (xsg == &sSession) failSession(xsg);
            return 0;
        }
        // The first catch-all stays in place; a later one is dropped but still reports success.
        if (xsg->hasCatchAll) return 1;
        xsg->catchAll = st_XSAVEGAME_CLIENT{};
        xsg->catchAll.userData = userData;
        xsg->catchAll.readCallback = readCallback;
        xsg->hasCatchAll = 1;
        xsg->flags |= XSG_FLAG_READ_CLIENT;
        return 1;
    }
    st_XSAVEGAME_CLIENT* c = addClient(xsg, tag, userData);
    if (!c) return 0;
    c->readCallback = readCallback;
    xsg->flags |= XSG_FLAG_READ_CLIENT;
    return 1;
}

// The caller's memory must stay valid until xSGWrapup, which reads it and may write it back. Any
// refusal other than for zero bytes fails the session, so a load can't run with state it could not
// restore.
int32_t xSGAddLoadGuard(st_XSAVEGAME_DATA* xsg, void* state, int32_t bytes) {
    if (usable(xsg) && bytes == 0) return 1;
    if (!usable(xsg) || bytes < 0 || !state || xsg->guardCount >= XSG_MAX_GUARDS) {
        if (xsg == &sSession) failSession(xsg);
        return 0;
    }
    xsg->guards[xsg->guardCount++] = st_XSAVEGAME_GUARD{state, bytes};
    return 1;
}

// Prepares a save: stores the leader's values, asks each client for its size and allocates the
// image. All save clients must be registered before this call, because the image has room only for
// those counted here.
int32_t xSGSetup(st_XSAVEGAME_DATA* xsg, int32_t slot, const char* label, int32_t progress, int64_t value,
                 int32_t thumbIndex) {
    if (!usable(xsg) || xsg->mode != XSG_MODE_SAVE) return 0;
    if (slot < 0 || slot >= ISG_GAME_SLOTS) {
        failSession(xsg);
        return 0;
    }
    xsg->slot = slot;
    std::memset(xsg->label, 0, sizeof xsg->label);
    // At most 63 characters are copied over the cleared array, so a longer label is cut and still
    // terminated.
    if (label) std::strncpy(xsg->label, label, XSG_LABEL_SIZE - 1);
    xsg->progress = progress;
    // Splits the value into two words: 0x100000002 gives high 1 and low 2.
    xsg->valueHigh = uint32_t(uint64_t(value) >> 32);
    xsg->valueLow = uint32_t(uint64_t(value));
    // An index of -1 is stored as 255, which xSGLeaderParse turns back into -1.
    xsg->thumbIndex = uint8_t(thumbIndex);
    int64_t first = 0, blocks = 0;
    for (int32_t i = 0; i < xsg->clientCount; ++i) {
        st_XSAVEGAME_CLIENT* c = &xsg->clients[i];
        c->firstSize = c->blockSize = 0;
        // A client without both callbacks, or one whose size callback returns 0 or gives a
        // negative size, fails the setup.
        if (!c->sizeCallback || !c->writeCallback || !c->sizeCallback(c->userData, xsg, &c->firstSize, &c->blockSize) ||
            c->firstSize < 0 || c->blockSize < 0) {
            failSession(xsg);
            return 0;
        }
        first += c->firstSize;
        blocks += c->blockSize;
    }
    // With the leader and one client of 100 bytes: 256 + 100 for the blocks, 24 for two block
    // headers and 16 for the image header make 396. The sum is 64-bit, so the limit below is
    // tested on the true total.
    int64_t total = blocks + int64_t(XSG_BLOCK_HEADER_SIZE) * xsg->clientCount + XSG_HEADER_SIZE;
    if (first <= 0 || total > kMaxImage) {
        failSession(xsg);
        return 0;
    }
    xsg->firstSum = int32_t(first);
    xsg->blockSum = int32_t(blocks);
    xsg->headerSum = XSG_BLOCK_HEADER_SIZE * xsg->clientCount;
    xsg->image = static_cast<uint8_t*>(xMemPushTemp(uint32_t(total)));
    if (!xsg->image) {
        failSession(xsg);
        return 0;
    }
    std::memset(xsg->image, 0, size_t(total));
    xsg->imageLength = int32_t(total);
    xsg->writeCursor = 0;
    xsg->flags |= XSG_FLAG_SETUP;
    return 1;
}

// Prepares a load: allocates a buffer for the whole file in the chosen slot. A bad slot gives size
// -1 and fails the same way as an empty or oversized file.
int32_t xSGSetup(st_XSAVEGAME_DATA* xsg) {
    if (!usable(xsg) || xsg->mode != XSG_MODE_LOAD) return 0;
    int32_t size = xsg->slot >= 0 && xsg->slot < ISG_GAME_SLOTS ? iSGFileSize(xsg->isg, slotName(xsg->slot)) : -1;
    if (size <= 0 || size > kMaxImage) {
        failSession(xsg);
        return 0;
    }
    xsg->readBuffer = static_cast<uint8_t*>(xMemPushTemp(uint32_t(size)));
    if (!xsg->readBuffer) {
        failSession(xsg);
        return 0;
    }
    std::memset(xsg->readBuffer, 0, size_t(size));
    xsg->readLength = size;
    xsg->readLeft = size;
    xsg->flags |= XSG_FLAG_SETUP;
    return 1;
}

// Does the card transfer, after xSGSetup. A load only fills the buffer here; its readers run in
// xSGWrapup.
int32_t xSGProcess(st_XSAVEGAME_DATA* xsg) {
    if (!usable(xsg) || !(xsg->flags & XSG_FLAG_SETUP)) return 0;
    if (xsg->mode == XSG_MODE_SAVE) return saveProcess(xsg);
    if (!iSGLoadFile(xsg->isg, slotName(xsg->slot), xsg->readBuffer, 0, xsg->readLength)) {
        failSession(xsg);
        return 0;
    }
    xsg->flags |= XSG_FLAG_PROCESSED;
    return 1;
}

// Last step before xSGDone. A save was finished by xSGProcess and just returns 1; a load is
// checked and delivered here and may return 1, 0 or -1.
int32_t xSGWrapup(st_XSAVEGAME_DATA* xsg) {
    if (!usable(xsg)) return 0;
    if (!(xsg->flags & XSG_FLAG_PROCESSED)) {
        failSession(xsg);
        return 0;
    }
    return xsg->mode == XSG_MODE_LOAD ? loadWrapup(xsg) : 1;
}

// Translates the card layer's state. `reason` is written only for a failure with an error code, so
// the caller should preset it, while `message` is emptied on each call.
en_XSGASYNC_STATUS xSGAsyncStatus(st_XSAVEGAME_DATA* xsg, int32_t, en_XSGASYNC_ERR* reason, char* message) {
    if (message) message[0] = 0;
    if (!xsg_detail::open(xsg)) return XSG_ASTAT_UNKNOWN;
    switch (iSGPollStatus(xsg->isg)) {
        case 0: return XSG_ASTAT_NOOP;
        case 1: return XSG_ASTAT_DONE;
        case -1: break;
        default: return XSG_ASTAT_UNKNOWN;
    }
    en_ASYNC_OPERR code = iSGOpError(xsg->isg, message);
    if (reason && code != ISG_ERR_NONE) {
        switch (code) {
            case ISG_ERR_NO_CARD: *reason = XSG_ASTAT_NOCARD; break;
            case ISG_ERR_NO_ROOM:
            case ISG_ERR_SAVE_SPACE: *reason = XSG_ASTAT_NOSPACE; break;
            case ISG_ERR_DAMAGED: *reason = XSG_ASTAT_DAMAGED; break;
            case ISG_ERR_SAVE_WRITE: *reason = XSG_ASTAT_WRITE; break;
            default: *reason = XSG_ASTAT_OTHER; break;
        }
    }
    return XSG_ASTAT_FAILED;
}

// ---- data access ----

int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const void* data, int32_t elesize,
                     int32_t n) {
    // Returns n or 0, never a partial count. Bad arguments return 0 without failing the session,
    // but data that doesn't fit fails it.
    if (!usable(xsg) || !xsg->image || !data || elesize <= 0 || n <= 0) return 0;
    int64_t bytes = int64_t(elesize) * n;
    if (bytes > kMaxImage) {
        failSession(xsg);
        return 0;
    }
    return emit(xsg, ctx, data, int32_t(bytes)) ? n : 0;
}

// Returns n or 0 and moves the cursors only on success. A refused read doesn't fail the session;
// the reader must return 0 for that.
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, void* data, int32_t elesize, int32_t n) {
    if (!xsg_detail::open(xsg) || !xsg->readBuffer || !data || elesize <= 0 || n <= 0) return 0;
    int64_t bytes = int64_t(elesize) * n;
    // With a client record, reading is limited to the used bytes that bind() set.
    if (ctx) {
        if (ctx->left < bytes) return 0;
        std::memcpy(data, xsg->readBuffer + ctx->cursor, size_t(bytes));
        ctx->cursor += int32_t(bytes);
        ctx->readBytes += int32_t(bytes);
        ctx->left -= int32_t(bytes);
        xsg->readCursor += int32_t(bytes);
        return n;
    }
    // Without one, reading goes on from the session's cursor and is limited by the whole file.
    if (xsg->readCursor < 0 || bytes > xsg->readLength - xsg->readCursor) return 0;
    std::memcpy(data, xsg->readBuffer + xsg->readCursor, size_t(bytes));
    xsg->readCursor += int32_t(bytes);
    return n;
}

namespace {

// Converts the array in a scratch buffer and writes it in one call, so it goes out whole or not at
// all. T must be four bytes wide; the bit pattern is copied, so 1.0f is stored as 3F 80 00 00.
template <typename T>
int32_t writeWords(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const T* data, int32_t n) {
    // Arguments that can't be converted go on unchanged, so that the general call rejects them by
    // its own rules before reading any data.
    if (!data || n <= 0 || n > kMaxImage / 4) return xSGWriteData(xsg, ctx, data, 4, n);
    std::vector<uint8_t> bytes(size_t(n) * 4);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, &data[i], 4);
        xSGWrite32(&bytes[size_t(i) * 4], w);
    }
    return xSGWriteData(xsg, ctx, bytes.data(), 4, n);
}

// Reverse of writeWords. The destination is written only after the full read succeeded, so a
// failure leaves it as it was.
template <typename T>
int32_t readWords(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, T* data, int32_t n) {
    if (!data || n <= 0 || n > kMaxImage / 4) return 0;
    std::vector<uint8_t> bytes(size_t(n) * 4);
    if (xSGReadData(xsg, ctx, bytes.data(), 4, n) != n) return 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t w = xSGRead32(&bytes[size_t(i) * 4]);
        std::memcpy(&data[i], &w, 4);
    }
    return n;
}

}  // namespace

int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const char* data, int32_t n) {
    return xSGWriteData(xsg, ctx, static_cast<const void*>(data), 1, n);
}
int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const int32_t* data, int32_t n) {
    return writeWords(xsg, ctx, data, n);
}
int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const uint32_t* data, int32_t n) {
    return writeWords(xsg, ctx, data, n);
}
int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const float* data, int32_t n) {
    return writeWords(xsg, ctx, data, n);
}
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, char* data, int32_t n) {
    return xSGReadData(xsg, ctx, static_cast<void*>(data), 1, n);
}
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, int32_t* data, int32_t n) {
    return readWords(xsg, ctx, data, n);
}
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t* data, int32_t n) {
    return readWords(xsg, ctx, data, n);
}
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, float* data, int32_t n) {
    return readWords(xsg, ctx, data, n);
}

// Length including the terminator, rounded up to even: "abc" gives 4, "abcd" gives 5 and so 6, and
// null gives 2.
int32_t xSGWriteStrLen(const char* text) {
    int32_t n = text ? int32_t(std::strlen(text)) + 1 : 1;
    return n + (n & 1);
}
