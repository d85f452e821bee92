/*
 * Records disc states, brings a stalled game back to play and draws messages over the screen.
 * Memory-card figures pass from render_mem_card_no_space through the text choice to RenderText,
 * and the last pair stays readable in two globals.
 */
#include "engine/trc/xTRC.h"

#include "engine/game_services.h"
#include "engine/sound/xSnd.h"

_tagTRCPadInfo gTrcPad[4];
_tagTRCDiskInfo gTrcDisk;

int32_t bad_card_needed = 0;
int32_t bad_card_available = 0;

namespace {

constexpr int kGameModeStall = 8;
constexpr int kGameModeGame = 12;

// The controller message waiting to be drawn; the game posts none.
char sPadMessage[128];

}  // namespace

void xTRCInit() {
    for (int32_t i = 0; i < 4; ++i) gTrcPad[i] = {i, TRC_Unknown};
    gTrcDisk = {};
    sPadMessage[0] = '\0';
}

void xTRCPad(int32_t, _tagTRCState) {}

void xTRCDisk(int32_t state) {
    gTrcDisk.state = state;
    gTrcDisk.second = state == 5 ? 5 : 6;
}

void xTRCReset() {
    sPadMessage[0] = '\0';
    zGlobalsClearPadRemoved();
    // Mode and sound are touched only when the game is stalled; a reset in another mode just
    // clears the message and the flag.
    if (zGameModeGet() == kGameModeStall) {
        zGameModeSwitch(kGameModeGame);
        xSndResume();
    }
}

void xTRCRender() {
    if (!sPadMessage[0]) return;
    // The backdrop goes first so that the text lands on top of it.
    xTRCDrawScreenText(sPadMessage, false, 200);
    xTRCDrawScreenText(sPadMessage, true, 200);
}

const char* xTRCMemCardNoSpaceText(int32_t needed, int32_t available, int32_t files) {
    // With 10 needed and 4 free, files 0 gives the overwrite text and files 2 the no-save text;
    // files -1 gives no-save whatever the space.
    if (files == 0 && available < needed) return "{i:text_mem_card_no_space_overwrite}";
    if (files == -1 || (files != 0 && available < needed)) return "{i:text_mem_card_no_space_no_save}";
    return "{i:text_mem_card_no_space}";
}

void render_mem_card_no_space(int32_t needed, int32_t available, int32_t files, bool drawText) {
    if (available < 0 && files != -1 && needed != -1) available = 0;
    bad_card_needed = needed;
    bad_card_available = available;
    RenderText(xTRCMemCardNoSpaceText(needed, available, files), drawText);
}

void RenderText(const char* text, bool drawText) { xTRCDrawScreenText(text, drawText, 150); }
