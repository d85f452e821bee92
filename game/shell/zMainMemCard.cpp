// The boot memory-card check: reports a missing, foreign, damaged or
// unformatted card, formats or cleans one when asked, and warns when there is
// no room for a save; it ends when the card is fit or the player goes on
// without saving.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/pad/xPad.h"
#include "engine/trc/xTRC.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMain.h"
#include "game/shell/zMenu.h"
#include "platform/camera/iCamera.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/card/card.h"
#include "sdk/os/os_reset.h"
#include "sdk/rw/rw_camera.h"

namespace {

// Each mask is one bit of a pad's pressed word, so several buttons can be down in the same pass
// and the order of the tests in the loop decides which one counts.
constexpr uint32_t kPadA = 0x10000;
constexpr uint32_t kPadX = 0x20000;
constexpr uint32_t kPadB = 0x80000;
constexpr int32_t kWorkArea = 40960;

enum Problem { kNone = 0, kNotFormatted = 1, kDamagedCard = 2, kWrongDevice = 3, kNoCard = 4, kDamagedFiles = 5 };

// Indexed by Problem, so the order must follow that enum. The entry for kNone is null, which is
// why the loop draws from this table only when the kind is something else.
const char* const kProblemText[] = {
    nullptr,
    "{i:text_mem_card_no_format}",
    "{i:text_mem_card_damaged_card}",
    "{i:text_mem_card_wrong_device}",
    "{i:text_mem_card_no_card}",
    "{i:text_mem_card_corrupt_file}",
};

// What one pass of the check hands to the next. checkRequested starts at 1 so the first pass tests
// the cards, and later passes work from the stored answer until clearAll asks for a new test.
struct Query {
    int32_t checkRequested = 1;
    int32_t lastResult = 1;
    int32_t kind = kNone;
    int32_t card = -1;
    bool formatting = false;
    bool formatFinished = false;
    int32_t startBytes = 0;
    int32_t needed = 0, available = 0, files = 0;
    // The text last drawn: a pass that draws nothing else shows it again, so
    // every pass is a frame and the pad moves on.
    char shown[96] = {};
};

void clearAll(Query& q) {
    q.kind = kNone;
    q.card = -1;
    q.formatting = false;
    q.formatFinished = false;
    // These must go back to zero, because zMenuCardCheckStartup leaves them untouched on some
    // paths and an old -4 in all three would be read as damaged files again.
    q.needed = q.available = q.files = 0;
    q.checkRequested = 1;
}

void draw(Query& q, const char* text) {
    // A redraw passes q.shown itself, and strncpy must not copy a buffer onto itself, so the
    // pointers are compared and not the strings.
    if (text != q.shown) {
        std::strncpy(q.shown, text, sizeof q.shown - 1);
        q.shown[sizeof q.shown - 1] = 0;
    }
    zMainMemCardRenderText(text, true);
}

// The problem the test's three values name, all three the same code.
int32_t problemOf(const Query& q) {
    // A real shortage has differing values, say 52224 bytes needed, 8192 free and 1 file, and so
    // counts as no problem here; the loop then tells it from a fit card by lastResult.
    if (q.needed != q.available || q.available != q.files) return kNone;
    switch (q.needed) {
    case -1: return kNotFormatted;
    case -5: return kDamagedCard;
    case -2: return kWrongDevice;
    case -4: return kDamagedFiles;
    case -3: return kNoCard;
    default: return kNone;
    }
}

// Handles at most three files in one go. The card must be mounted before the deletes, and the
// caller runs the whole test again afterwards, which finds any damaged files still left.
void deleteDamagedFiles(Query& q, void* work) {
    char names[3][64] = {};
    const int n = zMenuGetCorruptFiles(names, 3);
    CARDMount(q.card, work, nullptr);
    CARDCheckEx(q.card, nullptr);
    for (int i = 0; i < n; ++i) {
        draw(q, "{i:text_mem_card_deleting_file}");
        int32_t r = CARDDelete(q.card, names[i]);
        while (r == CARD_BUSY) r = CARDGetResultCode(q.card);
        if (r != CARD_READY) draw(q, "{i:text_mem_card_delete_failed}");
    }
    CARDUnmount(q.card);
}

}  // namespace

// Scales the bytes written to 0 to 8 marks: 20480 of 40960 gives 4. The product is taken in 64
// bits so it can't overflow, and the limit of 8 keeps the result a valid index into the nine
// characters of marks.
int32_t zMainMemCardProgressMarks(int32_t bytes) {
    if (bytes <= 0) return 0;
    return int32_t(std::min<int64_t>(8, int64_t(bytes) * 8 / kWorkArea));
}

// Draws a single frame with a camera made and destroyed here. With all three values zero it only
// clears the screen, which the check uses to wipe its last message as it leaves.
void zMainMemCardQueryPost(int32_t needed, int32_t available, int32_t files, bool show) {
    RwCamera* cam = iCameraCreate(640, 528, 0);
    RwRGBA clear = {0, 0, 0, 0};
    RwCameraClear(cam, &clear, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RwCameraBeginUpdate(cam);
    if (needed || available || files) render_mem_card_no_space(needed, available, files, show);
    RwCameraEndUpdate(cam);
    RwCameraShowRaster(cam, nullptr, 0);
    iCameraDestroy(cam);
}

void zMainMemCardSpaceQuery() {
    Query q;
    // One work area serves every mount in the loop, for formatting and for deleting, and is freed
    // after the loop, so leave by break and not by return.
    void* work = _rwConsoleHeapAlloc(kWorkArea);
    for (;;) {
        iTRCDisk::CheckDVDAndResetState();
        if (q.checkRequested) {
            q.lastResult = zMenuCardCheckStartup(&q.needed, &q.available, &q.files);
            q.kind = problemOf(q);
            // zMenuGetBadCard counts from 1 with 0 for none, so taking one off gives the slot, or
            // -1 when there is none.
            q.card = q.kind == kNoCard ? -1 : (q.kind != kNone ? zMenuGetBadCard() - 1 : q.card);
        }
        bool drawn = false;
        if (q.formatting) {
            const int32_t r = CARDGetResultCode(q.card);
            char marks[9] = "oooooooo";
            // Cutting the row of eight at the count leaves that many marks, so 3 gives "ooo".
            // Progress is measured from startBytes, the transfer count read just before the format
            // began.
            marks[zMainMemCardProgressMarks(CARDGetXferredBytes(q.card) - q.startBytes)] = 0;
            char text[96];
            std::snprintf(text, sizeof text, "{i:text_mem_card_formatting}{n}[%s]", marks);
            draw(q, text);
            drawn = true;
            if (r == CARD_READY) {
                CARDUnmount(q.card);
                // The new format is not taken on trust: clearing asks for another test, which the
                // next pass runs at once.
                clearAll(q);
                continue;
            }
            if (r != CARD_BUSY) {
                CARDUnmount(q.card);
                q.formatting = false;
                // The kind stays kNotFormatted, and this flag keeps the failure text on screen and
                // turns the X button from formatting into testing again.
                q.formatFinished = true;
                q.card = -1;
                draw(q, r == CARD_NO_CARD ? "{i:text_mem_card_format_failed_yanked}" : "{i:text_mem_card_format_failed}");
            }
        }
        // Both tests are needed, since the startup test also returns 0 when it has named a
        // problem.
        if (q.lastResult == 0 && q.kind == kNone) break;
        q.checkRequested = 0;
        if (!q.formatting && !q.formatFinished && q.kind == kNone) {
            zSceneCardCheckStartup_set(q.needed, q.available, q.files);
            zMainMemCardQueryPost(q.needed, q.available, q.files, true);
            drawn = true;
        } else if (!q.formatting && q.kind != kNone && (q.kind != kNotFormatted || !q.formatFinished)) {
            draw(q, kProblemText[q.kind]);
            drawn = true;
        }
        if (!drawn) draw(q, q.shown);

        xPadUpdate(globals.activePadIndex, 0.02f);
        // With no active pad the player's pad is read, and with neither nothing counts as pressed.
        const uint32_t pressed = globals.activePad ? globals.activePad->pressed : (gPlayerPad ? gPlayerPad->pressed : 0);
        if (pressed & kPadB) {
            draw(q, "{i:text_retry}");
            clearAll(q);
        } else if (pressed & kPadA) {
            break;
        } else if (pressed & kPadX) {
            if (q.kind == kNotFormatted && q.card >= 0 && !q.formatting && !q.formatFinished) {
                CARDMount(q.card, work, nullptr);
                CARDCheckEx(q.card, nullptr);
                q.startBytes = CARDGetXferredBytes(q.card);
                // CARD_READY here means only that the format has started; the passes that follow
                // poll its result and draw the progress.
                q.formatting = CARDFormatAsync(q.card, nullptr) == CARD_READY;
                if (!q.formatting) {
                    CARDUnmount(q.card);
                    q.formatFinished = true;
                    draw(q, "{i:text_mem_card_format_failed}");
                }
            } else if (q.kind == kNotFormatted && q.formatFinished) {
                clearAll(q);
            } else if (q.kind == kDamagedFiles && q.card >= 0) {
                deleteDamagedFiles(q, work);
                clearAll(q);
            } else if (q.kind == kNone) {
                // Only a lack of room reaches this branch, as a fit card has already left the
                // loop. The last argument asks for the console's own menu after the reset.
                OSResetSystem(OS_RESET_HOTRESET, 0, TRUE);
            }
        }
    }
    zMainMemCardQueryPost(0, 0, 0, false);
    _rwConsoleHeapFree(work);
}
