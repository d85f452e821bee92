// The game's save files: size, dates, saving, loading and reading the start
// of a save.
#include "platform/memcard/iSGInternal.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/os/os.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

using namespace isg_detail;

const char* const iSGSubtitle = "Storm over Quillane Deep";
const char* const iSGSignature = "Quillane Deep save data, kept by Wexley";
// buildHeaderArea copies exactly ISG_SIGNATURE_LENGTH bytes, so a signature of another length
// would be cut short or read past its end.
static_assert(std::string_view("Quillane Deep save data, kept by Wexley").size() == ISG_SIGNATURE_LENGTH);

namespace {

constexpr uint8_t kAttributes = 4;
constexpr uint16_t kEightFrames = 0xAAAA;  // format RGB5A3 and speed code 2 for every frame

// `to` must not be zero. With 8192, 10000 becomes 16384, while 8192 and 0 stay as they are.
uint32_t roundUp(uint32_t n, uint32_t to) { return (n + to - 1) / to * to; }

// Returns 0 so that callers can record a failure and return in one statement. `s` must not be
// null. A failure without a code becomes ISG_ERR_UNKNOWN, so a failed operation is not reported as
// "No current error".
int32_t fail(st_ISGSESSION* s, en_ASYNC_OPERR error) {
    s->status = -1;
    s->lastError = error == ISG_ERR_NONE ? ISG_ERR_UNKNOWN : error;
    return 0;
}

// Turns a failed CARDCreate into an error code and marks the card damaged on the two results that
// call for it. Results from CARD_NO_PERMISSION up to 0 that have no case of their own give
// ISG_ERR_NONE, which fail() later turns into ISG_ERR_UNKNOWN.
en_ASYNC_OPERR createError(st_ISG_MEMCARD_DATA* mc, int32_t r) {
    switch (r) {
        case CARD_NO_SPACE:
        case CARD_NO_ENTRY: return ISG_ERR_NO_ROOM;
        case CARD_BROKEN:
        case CARD_IO_ERROR: mc->damaged = 1; return ISG_ERR_DAMAGED;
        case CARD_NO_FILE: return ISG_ERR_GENERAL;
        case CARD_NO_CARD:
        case CARD_WRONG_DEVICE: return ISG_ERR_NO_CARD;
        default: return r < CARD_NO_PERMISSION || r > 0 ? ISG_ERR_GENERAL : ISG_ERR_NONE;
    }
}

// The card's answer when a file could not be had, as an error code.
en_ASYNC_OPERR accessError(st_ISG_MEMCARD_DATA* mc, int32_t r) {
    // Only an I/O error sets `damaged`; that flag makes later saves, loads and room checks on this
    // mount refuse at once.
    if (r == CARD_NO_CARD) return ISG_ERR_NO_CARD;
    if (r == CARD_IO_ERROR) {
        mc->damaged = 1;
        return ISG_ERR_DAMAGED;
    }
    return ISG_ERR_GENERAL;
}

// Copies at most 31 characters and writes no terminator for longer text, so the line must already
// be zeroed. A null text leaves it blank.
void copyLine(uint8_t* at, const char* text) {
    if (text) std::strncpy(reinterpret_cast<char*>(at), text, ISG_COMMENT_LINE - 1);
}

// `area` must be zero-filled and hold at least ISG_HEADER_USED bytes. The comment lines sit at 0
// and 32, the banner at 64 and the icons from 6208; the eighth frame ends at 22592, short of the
// signature at 23104. fileKosher looks for the subtitle and signature at these same offsets.
void buildHeaderArea(uint8_t* area, const char* secondComment) {
    copyLine(area, iSGSubtitle);
    copyLine(area + ISG_COMMENT_LINE, secondComment);
    std::memcpy(area + ISG_BANNER_OFFSET, bannerArt(), ISG_BANNER_BYTES);
    for (int i = 0; i < ISG_ICON_FRAMES; ++i)
        std::memcpy(area + ISG_ICON_OFFSET + i * ISG_ICON_BYTES, iconArt(i), ISG_ICON_BYTES);
    std::memcpy(area + ISG_SIGNATURE_OFFSET, iSGSignature, ISG_SIGNATURE_LENGTH);
}

// Any refusal by openOwned, whatever its cause, is reported as CARD_NO_FILE.
int32_t fileState(st_ISG_MEMCARD_DATA* mc, const char* name) {
    CARDFileInfo info;
    if (!openOwned(mc, name, &info)) return CARD_NO_FILE;
    noBusy([&] { return CARDClose(&info); });
    return CARD_READY;
}

// Reads `length` bytes of a save's data part, through a bounce buffer when
// the destination or the length does not suit the card.
int32_t readData(st_ISGSESSION* s, const char* name, void* buffer, int32_t length, bool whole, int32_t capacity) {
    st_ISG_MEMCARD_DATA* mc = activeCard(s);
    if (!mc) return fail(s, ISG_ERR_NO_CARD);
    if (mc->damaged) return fail(s, ISG_ERR_DAMAGED);
    CARDFileInfo info;
    if (!buffer || !openOwned(mc, name, &info)) return fail(s, ISG_ERR_GENERAL);
    uint32_t header = iSGHeaderAreaSize(mc->sectorSize);
    // Signed 64-bit arithmetic lets a file shorter than its header area come out negative and fail
    // the test below instead of wrapping to a huge size.
    int64_t dataPart = int64_t(info.length) - header;
    if (whole) length = int32_t(dataPart);
    // For a whole read `length` has just been replaced by the real data size, so this compares the
    // file's actual size with `capacity`. A negative capacity means no limit.
    bool ok = dataPart > 0 && length > 0 && length <= dataPart && (capacity < 0 || length <= capacity);
    if (ok) {
        // A direct read needs a 32-byte aligned buffer and whole sectors. Otherwise the read is
        // rounded up to CARD_READ_UNIT in the bounce buffer and only `length` bytes are copied
        // out, so the rounding never reaches the caller's memory.
        bool aligned = reinterpret_cast<uintptr_t>(buffer) % 32 == 0 && uint32_t(length) % mc->sectorSize == 0;
        if (aligned) {
            ok = readAt(mc, &info, buffer, length, int32_t(header));
        } else {
            std::vector<uint8_t> bounce(roundUp(uint32_t(length), CARD_READ_UNIT));
            ok = readAt(mc, &info, bounce.data(), int32_t(bounce.size()), int32_t(header));
            if (ok) std::memcpy(buffer, bounce.data(), size_t(length));
        }
    }
    noBusy([&] { return CARDClose(&info); });
    if (!ok) return fail(s, mc->damaged ? ISG_ERR_DAMAGED : ISG_ERR_GENERAL);
    s->status = 1;
    return 1;
}

// `out` must have room for 32 bytes. The calendar's month counts from 0, hence the +1: January
// prints as 01.
void formatStamp(char* out, OSTime ticks) {
    OSCalendarTime t;
    OSTicksToCalendarTime(ticks, &t);
    std::snprintf(out, 32, "%02d.%02d.%04d %02d:%02d:%02d", t.mday, t.mon + 1, t.year, t.hour, t.min, t.sec);
}

}  // namespace

// There is no directory to select; the name is ignored and the answer is whether at least one of
// the three saves can be opened.
int32_t iSGSelectGameDir(st_ISGSESSION* s, const char*) {
    st_ISG_MEMCARD_DATA* mc = activeCard(s);
    if (!mc) return 0;
    for (int32_t n = 0; n < ISG_GAME_SLOTS; ++n)
        if (fileState(mc, iSGMakeName(ISG_NAME_GAMEFILE, nullptr, n)) == CARD_READY) return 1;
    return 0;
}

int32_t iSGSetupGameDir(st_ISGSESSION*, const char*, int32_t) { return 1; }

// Gives the size of the data part including its sector padding, not the length passed to
// iSGSaveFile: 10000 bytes saved on 8192-byte sectors come back as 16384. Returns -1 when the file
// cannot be opened.
int32_t iSGFileSize(st_ISGSESSION* s, const char* name) {
    st_ISG_MEMCARD_DATA* mc = activeCard(s);
    CARDFileInfo info;
    if (!mc || !name || !openOwned(mc, name, &info)) return -1;
    noBusy([&] { return CARDClose(&info); });
    return int32_t(info.length) - int32_t(iSGHeaderAreaSize(mc->sectorSize));
}

// The text lives in one static buffer that the next call overwrites. On failure it holds a
// placeholder and the numeric outputs are left untouched, so callers must preset them.
char* iSGFileModDate(st_ISGSESSION* s, const char* name, int32_t* sec, int32_t* min, int32_t* hour, int32_t* day,
                     int32_t* month, int32_t* year) {
    static char text[32];
    st_ISG_MEMCARD_DATA* mc = activeCard(s);
    CARDFileInfo info;
    if (!mc || !name || !openOwned(mc, name, &info)) {
        std::snprintf(text, sizeof text, "%s", "<Unknown Modification>");
        return text;
    }
    noBusy([&] { return CARDClose(&info); });
    // The card keeps seconds, while the calendar functions take ticks. The cast comes first so
    // that the product is computed in OSTime's width.
    OSTime ticks = OSTime(mc->lastStat.time) * OS_TIMER_CLOCK;
    formatStamp(text, ticks);
    OSCalendarTime t;
    OSTicksToCalendarTime(ticks, &t);
    if (sec) *sec = t.sec;
    if (min) *min = t.min;
    if (hour) *hour = t.hour;
    if (day) *day = t.mday;
    if (month) *month = t.mon + 1;
    if (year) *year = t.year;
    return text;
}

char* iSGMakeTimeStamp(char* buffer) {
    if (buffer) formatStamp(buffer, OSGetTime());
    return buffer;
}

// The new save goes under a second name; the old one is replaced only once
// the new copy and its status are on the card, so a pulled card or a failed
// write leaves the last good save in place.
int32_t iSGSaveFile(st_ISGSESSION* s, const char* name, const void* data, int32_t length, int32_t,
                    const char* secondComment) {
    if (!s) return 0;
    // Reset stays disabled until EnableReset near the end. From here on errors must leave through
    // `break`, not `return`, or reset would remain disabled.
    ResetButton::DisableReset();
    en_ASYNC_OPERR error = ISG_ERR_NONE;
    bool ok = false;
    bool created = false;
    char aside[CARD_NAME_MAX];
    st_ISG_MEMCARD_DATA* mc = activeCard(s);
    CARDFileInfo info;
    if (!mc) error = ISG_ERR_NO_CARD;
    else if (mc->damaged) error = ISG_ERR_DAMAGED;
    else if (!data || length <= 0 || !asideName(name, aside)) error = ISG_ERR_GENERAL;
    // Each error path needs its own `break`: createError can return ISG_ERR_NONE, and the loop
    // condition alone would then start a second pass.
    while (error == ISG_ERR_NONE) {  // one pass; `break` ends it
        int32_t chan = mc->chan;
        CARDStat stat;
        int32_t r = noBusy([&] { return CARDOpen(chan, name, &info); });
        // Remembered because the old save is deleted much later, just before the rename, and a
        // first save has nothing to delete.
        bool oldExists = r == CARD_READY;
        if (oldExists) {
            r = noBusy([&] { return CARDGetStatus(chan, info.fileNo, &stat); });
            noBusy([&] { return CARDClose(&info); });
            if (r != CARD_READY || !ownedByGame(stat)) {
                error = r == CARD_READY ? ISG_ERR_GENERAL : accessError(mc, r);  // never replace another program's file
                break;
            }
        } else if (r != CARD_NO_FILE) {
            error = accessError(mc, r);
            break;
        }
        if (!deleteOwned(mc, aside)) {  // what an earlier attempt left
            error = mc->damaged ? ISG_ERR_DAMAGED : ISG_ERR_GENERAL;
            break;
        }
        uint32_t sector = mc->sectorSize;
        uint32_t header = iSGHeaderAreaSize(sector);
        // The header area and the data are each rounded to whole sectors: 10000 bytes on 8192-byte
        // sectors give 24576 + 16384 = 40960.
        uint32_t total = header + roundUp(uint32_t(length), sector);
        int32_t bytesFree = 0, filesFree = 0;
        r = noBusy([&] { return CARDFreeBlocks(chan, &bytesFree, &filesFree); });
        if (r != CARD_READY) {
            error = accessError(mc, r);
            break;
        }
        if (uint32_t(bytesFree) < total || filesFree < 1) {  // no room for the new copy beside the old one
            error = ISG_ERR_SAVE_SPACE;
            break;
        }
        // The zero fill ends the comment lines and pads the last data sector.
        std::vector<uint8_t> image(total, 0);
        buildHeaderArea(image.data(), secondComment);
        std::memcpy(image.data() + header, data, size_t(length));
        checkDisc();
        r = noBusy([&] { return CARDCreate(chan, aside, total, &info); });
        if (r != CARD_READY) {
            error = createError(mc, r);
            break;
        }
        created = true;
        mc->writeOffset = 0;
        if (!writeNext(mc, &info, image.data(), int32_t(total))) {
            error = ISG_ERR_SAVE_WRITE;
            break;
        }
        // Starts from the stored status so that fields not set here keep their values. One icon
        // offset serves the banner and the frames because they lie back to back, and the comment
        // offset is 0 because the subtitle opens the file. fileKosher fails a file with neither a
        // positive icon offset nor a positive comment offset, so the 64 set here matters to it.
        stat = mc->lastStat;
        stat.bannerFormat = CARD_BANNER_RGB5A3;
        stat.iconOffset = ISG_BANNER_OFFSET;
        stat.iconFormats = kEightFrames;
        stat.iconSpeeds = kEightFrames;
        stat.commentOffset = 0;
        if (noBusy([&] { return CARDSetStatus(chan, info.fileNo, &stat); }) != CARD_READY ||
            noBusy([&] { return CARDSetAttributes(chan, info.fileNo, kAttributes); }) != CARD_READY) {
            error = ISG_ERR_SAVE_WRITE;
            break;
        }
        noBusy([&] { return CARDClose(&info); });
        created = false;  // whole from here on: an interruption is finished on the next mount
        // The old save must go before the rename, since its name has to be free. From this point
        // the copy under `aside` may be the only one, which is why `created` is already false and
        // the cleanup below leaves it alone, even if the rename fails.
        if (oldExists && !deleteOwned(mc, name)) {
            error = ISG_ERR_GENERAL;
            break;
        }
        if (noBusy([&] { return CARDRename(chan, aside, name); }) != CARD_READY) {
            error = ISG_ERR_GENERAL;
            break;
        }
        ok = true;
        break;
    }
    // Reached with `created` set only when writing or setting the status failed: the handle is
    // still open and the copy is incomplete. On a damaged card the delete is skipped.
    if (created) {
        noBusy([&] { return CARDClose(&info); });
        if (!mc->damaged) deleteOwned(mc, aside);
    }
    ResetButton::EnableReset();
    checkDisc();
    if (!ok) return fail(s, error);
    s->status = 1;
    s->lastError = ISG_ERR_NONE;
    return 1;
}

// The 0 passed as length is a placeholder that readData replaces with the size of the data part.
// The buffer must hold the sector padding too, so size it from iSGFileSize.
int32_t iSGLoadFile(st_ISGSESSION* s, const char* name, void* buffer, int32_t, int32_t capacity) {
    if (!s) return 0;
    return readData(s, name, buffer, 0, true, capacity);
}

// Reads from the start of the data, just after the header area. No capacity is checked here:
// `buffer` must hold `length` bytes, and a length beyond the data part fails.
int32_t iSGReadLeader(st_ISGSESSION* s, const char* name, void* buffer, int32_t length, int32_t) {
    if (!s) return 0;
    return readData(s, name, buffer, length, false, -1);
}
