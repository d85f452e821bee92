#pragma once
// Engine side of the disc-error layer.

#include <cstdint>

// Records a disc state reported by the file layer.
void xTRCDisk(int32_t state);

// Blocks needed and free last handed to the memory-card no-space message.
extern int32_t bad_card_needed;
extern int32_t bad_card_available;

// Controller check state of one port: 2 once a controller is confirmed.
struct _tagTRCPadInfo {
    int32_t id;
    int32_t state;
};
extern _tagTRCPadInfo gTrcPad[4];

// Clears the records and numbers the ports 0 to 3.
void xTRCInit();
// A controller state report; nothing is done with it.
void xTRCPad(int32_t port, int32_t state);
// Validates the controllers again after an error or a refused pause.
void xTRCReset();
// Draws a text laid out in a screen-wide box (with a dark backing when
// `drawText` is false), inside the caller's camera update.
void RenderText(const char* text, bool drawText);
