#include "engine/trc/xTRC.h"

namespace {
struct {
    int32_t state;
    int32_t second;
} gTrcDisk;
} // namespace

int32_t bad_card_needed = 0;
int32_t bad_card_available = 0;

void xTRCDisk(int32_t state) {
    gTrcDisk.state = state;
    gTrcDisk.second = state == 5 ? 5 : 6;
}

_tagTRCPadInfo gTrcPad[4];

void xTRCInit() {
    for (int32_t i = 0; i < 4; ++i) gTrcPad[i] = {i, 0};
}

void xTRCPad(int32_t, int32_t) {}

void xTRCReset() {}

void RenderText(const char*, bool) {}
