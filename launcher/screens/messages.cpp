// The launcher's texts, in the ROM font's encoding (Windows-1252).
#include "launcher/screens/disc.h"

namespace {

// Byte escapes are closed with a string break so that a following hex
// letter is not taken into them.
const char* const kCoverOpen[] = {"Der Disc-Deckel ist ge\xF6" "ffnet.", "Bitte den Disc-Deckel schlie\xDF" "en,",
                                  "um mit dem Spiel fortzufahren.", ""};
// The bytes 0x93 and 0x94 are the opening and closing double quotation marks of Windows-1252.
const char* const kInsert1[] = {"Bitte legen Sie die", "\x93" "Wexley Reza + Wexley SOQD" "\x94" "-", "Disc 1 ein.", ""};
const char* const kInsert2[] = {"Bitte legen Sie die", "\x93" "Wexley Reza + Wexley SOQD" "\x94" "-", "Disc 2 ein.", ""};
const char* const kUnreadable[] = {"Diese Game Disc kann nicht gelesen werden.", "Bitte lesen Sie",
                                   "die Bedienungsanleitung der", "Konsole, um weitere", "Informationen zu erhalten.",
                                   ""};
const char* const kFatal[] = {"Ein Fehler ist aufgetreten.", "Bitte schalten Sie die", "Konsole aus und lesen",
                              "Sie die Bedienungsanleitung,", "um weitere Informationen zu erhalten.", ""};
const char* const kSwapTo1[] = {"Bitte entfernen Sie die", "\x93" "Wexley Reza + Wexley SOQD" "\x94" "-",
                                "Disc 2 und legen Sie Disc 1 ein.", ""};
const char* const kSwapTo2[] = {"Bitte entfernen Sie die", "\x93" "Wexley Reza + Wexley SOQD" "\x94" "-",
                                "Disc 1 und legen Sie Disc 2 ein.", ""};
const char* const kConfirm[] = {"Best\xE4tigen", ""};
const char* const kChoose[] = {"W\xE4hlen", ""};
const char* const kChooseGame[] = {"W\xE4hlen Sie ein Spiel aus.", ""};
const char* const kCancel[] = {"Abbrechen", ""};
// Holds just the terminator, so a caller that reads the first line or counts lines gets an empty
// text and not a null pointer.
const char* const kNone[] = {""};

}  // namespace

// The disc is the one the player should insert: for type 6 and DISC_SECOND the text says to remove
// disc 1 and insert disc 2. Types 1 to 6 come from DriveStatusToMessage, while 7 to 9 label the
// selection screen. The language is not used, so every language gets the same lines.
const char* const* getMultiDiscMessage(u8, tDISC disc, int type) {
    const bool second = disc == DISC_SECOND;
    switch (type) {
    case 1: return kCoverOpen;
    case 2:
    case 3: return second ? kInsert2 : kInsert1;
    case 4: return kUnreadable;
    case 5: return kFatal;
    case 6: return second ? kSwapTo2 : kSwapTo1;
    case 7: return kConfirm;
    case 8: return kChoose;
    case 9: return kChooseGame;
    case 10: return kCancel;
    default: return kNone;
    }
}

// Accepts a drive status or a command-block status, as both use the same numbering. Status 7 gives
// type 6, the swap text. Idle, busy and cancelled all give 0, so a caller that waits for a command
// has to test for cancellation itself.
int DriveStatusToMessage(s32 status) {
    switch (status) {
    case -1: return 5;
    case 4: return 2;
    case 5: return 1;
    case 6: return 3;
    case 7: return 6;
    case 11: return 4;
    default: return 0;
    }
}
