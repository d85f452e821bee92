#include "engine/pad/xPad.h"

int xPadInit() { return 1; }

void xPadKill() {}

namespace {
_tagxPad sPads[4];
}  // namespace

_tagxPad* xPadEnable(int32_t port) {
    if (port != 0) return nullptr;
    sPads[0].port = 0;
    sPads[0].state = 2;
    return &sPads[0];
}

void xPadRumbleEnable(int32_t, int32_t) {}

void xPadUpdate(int32_t port, float) {
    if (port < 0 || port >= 4) return;
    _tagxPad& pad = sPads[port];
    pad.released = pad.on;
    pad.on = 0;
    pad.pressed = 0;
}

void xPadNormalizeAnalog(_tagxPad&, int32_t, int32_t) {}

void xPadDestroyRumbleChain(int32_t) {}
