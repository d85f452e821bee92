/*
 * Holds the television format and a copy of the last configured mode; configuring with null keeps
 * the earlier mode.
 */
#include "sdk/vi/vi_tv.h"

namespace {
u32 sTvFormat = VI_NTSC;
GXRenderModeObj sMode;
bool sConfigured = false;
}  // namespace

u32 VIGetTvFormat() { return sTvFormat; }

void VIConfigure(const GXRenderModeObj* mode) {
    if (!mode) return;
    sMode = *mode;
    sConfigured = true;
}

const GXRenderModeObj* VIGetConfiguredMode() { return sConfigured ? &sMode : nullptr; }
void VIHostSetTvFormat(u32 format) { sTvFormat = format; }
