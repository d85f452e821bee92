// The boot check's test of the memory cards, and what it found for the
// texts that name the bad card and its damaged files.
#include <cstring>

#include "engine/save/xSaveGame.h"
#include "game/shell/zMenu.h"
#include "platform/memcard/iSaveGame.h"

namespace {

// A save file's size, as the room test asks for it.
constexpr int32_t kSaveFileSize = 0xCC00;

// The slot last tested, or -1. This and the damaged names outlive the test, so the getters answer
// for the latest call of zMenuCardCheckStartup.
int32_t card = -1;
char corruptFiles[3][64];
int32_t corruptFileCount = 0;

// The same code in all three values is the sign by which the boot check tells a problem from a
// real shortage.
void setAll(int32_t* a, int32_t* b, int32_t* c, int32_t code) { *a = *b = *c = code; }

}  // namespace

int32_t zMenuCardCheckStartup(int32_t* needed, int32_t* available, int32_t* files) {
    int32_t noRoom = 0;
    card = -1;
    corruptFileCount = 0;
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
    if (!xsg) return 1;
    const int32_t count = xSGTgtCount(xsg, nullptr);
    bool test = true;
    // The three values are left as they were here, so the caller should clear them before each
    // test.
    if (count < 0 || count >= 3) {
        noRoom = 1;
        test = false;
    } else if (count == 0) {
        const int32_t wrong = iSGCheckForWrongDevice();
        if (wrong >= 0) {
            setAll(needed, available, files, -2);
            card = wrong;
        } else {
            setAll(needed, available, files, -3);
        }
        // A lone card in slot 1 may mean that slot 0 holds some other device, which is reported
        // ahead of testing the card.
        test = false;
    } else if (count == 1 && xSGTgtPhysSlotIdx(xsg, 0) == 1) {
        const int32_t wrong = iSGCheckForWrongDevice();
        if (wrong >= 0) {
            setAll(needed, available, files, -2);
            card = wrong;
            test = false;
        }
    }
    if (test) {
        // Only the first target is tested, even with two cards in. The slot is recorded for a fit
        // card too, so zMenuGetBadCard means something only when a problem was named.
        card = xSGTgtPhysSlotIdx(xsg, 0);
        xSGTgtSelect(xsg, 0);
        int32_t other = 0;
        const int32_t format = xSGTgtIsFormat(xsg, 0, &other);
        // Zero is an unformatted card, a negative value a damaged one, and only a positive value
        // goes on to the files and the room.
        if (format == 0) {
            setAll(needed, available, files, -1);
        } else if (format < 0) {
            setAll(needed, available, files, -5);
        } else {
            std::memset(corruptFiles, 0, sizeof corruptFiles);
            corruptFileCount = xSGCheckForCorruptFiles(xsg, corruptFiles);
            if (corruptFileCount < 0) corruptFileCount = 0;
            // There is space for three names, and the getter copies by this count.
            if (corruptFileCount > 3) corruptFileCount = 3;
            if (corruptFileCount > 0) {
                setAll(needed, available, files, -4);
            } else if (!xSGTgtHaveRoomStartup(xsg, 0, kSaveFileSize, -1, needed, available, files)) {
                noRoom = 1;
            }
        }
    }
    xSGDone(xsg);
    return noRoom;
}

int zMenuGetBadCard() { return card + 1; }

int zMenuGetCorruptFiles(char (*names)[64], int max) {
    const int n = corruptFileCount < max ? corruptFileCount : max;
    for (int i = 0; i < n; ++i) std::memcpy(names[i], corruptFiles[i], 64);
    return n;
}
