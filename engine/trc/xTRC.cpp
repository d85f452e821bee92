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
