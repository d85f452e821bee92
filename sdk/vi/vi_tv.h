#pragma once
// The television format and the video mode the video interface runs.
#include "sdk/gx/gx_misc.h"

inline constexpr u32 VI_NTSC = 0;
inline constexpr u32 VI_PAL = 1;
inline constexpr u32 VI_MPAL = 2;
inline constexpr u32 VI_EURGB60 = 5;

// The host's television is NTSC unless a test says otherwise.
u32 VIGetTvFormat();
void VIConfigure(const GXRenderModeObj* mode);
// The mode last configured (null before VIConfigure).
const GXRenderModeObj* VIGetConfiguredMode();
void VIHostSetTvFormat(u32 format);
