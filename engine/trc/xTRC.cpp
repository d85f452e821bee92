#include "engine/trc/xTRC.h"

namespace {
struct {
    int32_t state;
    int32_t second;
} gTrcDisk;
} // namespace

void xTRCDisk(int32_t state) {
    gTrcDisk.state = state;
    gTrcDisk.second = state == 5 ? 5 : 6;
}
