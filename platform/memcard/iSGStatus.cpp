// Operation status and the last error's message.
#include "platform/memcard/iSaveGame.h"

#include <cstdio>

namespace {

// Indexed directly by en_ASYNC_OPERR, so the order must follow the enum: entry 6, for example, is
// the text for ISG_ERR_NO_ROOM. A new code needs its message at the same position, and
// ISG_ERR_UNKNOWN must stay last because it is the upper bound in iSGErrorMessage.
const char* const kMessages[] = {
    "No current error",
    "No operation in async queue",
    "Too many async ops queued simultaneously",
    "Init Failed",
    "Unable to access Save Game Directory",
    "Access Error - no card ?!? (eg yanked out)",
    "Access Error - no room on card (file handles free bytes, etc)",
    "Access Error - card is damaged or something bad",
    "Access Error - file being loaded appears to be corrupt (I-Level)",
    "Access Error - general problem",
    "Save Error - Not enough free space to save file",
    "Save Error - during initalization (async queue)",
    "Save Error - during write",
    "Save Error - opening file",
    "Load Error - during initalization (async queue)",
    "Load Error - during read",
    "Load Error - opening file",
    "Target problem (general error)",
    "Target Error - media removed or changed",
    "Target Error - Not ready for I/O (unformatted?)",
    "Operation encountered unknown error",
};

}  // namespace

// Codes outside the table, such as -1 or 21, get the message of ISG_ERR_UNKNOWN.
const char* iSGErrorMessage(int32_t code) {
    if (code < 0 || code > ISG_ERR_UNKNOWN) code = ISG_ERR_UNKNOWN;
    return kMessages[code];
}

int32_t iSGPollStatus(st_ISGSESSION* session) { return session ? session->status : 0; }

// `message` may be null; otherwise it must hold 128 bytes. Reading does not clear the error, and a
// null session reads as ISG_ERR_NONE.
en_ASYNC_OPERR iSGOpError(st_ISGSESSION* session, char* message) {
    en_ASYNC_OPERR code = session ? session->lastError : ISG_ERR_NONE;
    if (message) std::snprintf(message, 128, "%s", iSGErrorMessage(code));
    return code;
}
