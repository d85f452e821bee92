/*
 * Sets the frame buffer's write mask through GX and shifts the picture through VI; the frame hooks
 * do nothing.
 */
#include "platform/draw/iDraw.h"

#include "sdk/gx/gx.h"
#include "sdk/vi/vi.h"
#include "sdk/vi/vi_tv.h"

void iDrawSetFBMSK(uint32_t mask) {
    GXSetColorUpdate((mask & 0x00FFFFFFu) == 0 ? GX_TRUE : GX_FALSE);
    if (mask < 0x1000000u)
        GXSetAlphaUpdate(GX_TRUE);
    else if (mask >= 0xFF000000u)
        GXSetAlphaUpdate(GX_FALSE);
}

namespace {
int clampOrigin(float v, int hi) {
    // Written as a negation so that NaN also gives 0.
    if (!(v > 0.0f)) return 0;
    return v >= static_cast<float>(hi) ? hi : static_cast<int>(v);
}
}  // namespace

void iDrawSetDisplayOffset(float x, float y) {
    const GXRenderModeObj* current = VIGetConfiguredMode();
    GXRenderModeObj mode = current ? *current : GXPal528IntDf;
    // x = 0.05 gives 72; x = 0.1 would give 104 and stops at 80.
    mode.viXOrigin = static_cast<u16>(clampOrigin(x * 640.0f + 40.0f, 80));
    mode.viYOrigin = static_cast<u16>(clampOrigin(y * 528.0f + 23.0f, 551));
    VIConfigure(&mode);
    VIFlush();
}

void iDrawBegin() {}
void iDrawEnd() {}
