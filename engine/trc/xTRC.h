#pragma once
// Engine side of the disc-error layer: the records of controller and disc
// states, the reset of a stalled game, and the memory-card space messages.

#include <cstdint>

enum _tagTRCState : int32_t {
    TRC_Unknown = 0,    // not yet reported
    TRC_PadMissing = 1,  // removed
    TRC_PadInserted = 2, // connected
};

struct _tagTRCPadInfo {
    int32_t id;  // port 0 to 3
    _tagTRCState state;
};

struct _tagTRCDiskInfo {
    int32_t state;
    int32_t second;
};

extern _tagTRCPadInfo gTrcPad[4];
extern _tagTRCDiskInfo gTrcDisk;

// Clears the records and numbers the ports 0 to 3.
void xTRCInit();
// Accepts a controller state report; nothing acts on it.
void xTRCPad(int32_t port, _tagTRCState state);
// Records a disc state reported by the file layer.
void xTRCDisk(int32_t state);
// Clears the pending controller message and the controller-removed flag, so
// the controller check runs again; a stalled game goes back to play.
void xTRCReset();
// Draws the pending controller message, if any (the game posts none).
void xTRCRender();

// Blocks needed and free last handed to the memory-card no-space message.
extern int32_t bad_card_needed;
extern int32_t bad_card_available;

// The text of the no-space message for blocks needed, blocks free and files
// needed (-1: the save cannot be made at all).
const char* xTRCMemCardNoSpaceText(int32_t needed, int32_t available, int32_t files);
// Draws the no-space message (or, without drawText, its dark backdrop).
void render_mem_card_no_space(int32_t needed, int32_t available, int32_t files, bool drawText);
// Draws text over the screen in the message style (or its backdrop).
void RenderText(const char* text, bool drawText);
