#pragma once
// Graphics processor: the render mode record and the settings start-up makes.
#include "sdk/os/os_types.h"

enum GXTvMode { VI_TVMODE_NTSC_INT = 0, VI_TVMODE_PAL_INT = 4 };
enum GXXfbMode { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 };

struct GXRenderModeObj {
    u32 viTVmode;
    u16 fbWidth;
    u16 efbHeight;
    u16 xfbHeight;
    u16 viXOrigin;
    u16 viYOrigin;
    u16 viWidth;
    u16 viHeight;
    u32 xFBmode;
    u8 field_rendering;
    u8 aa;
    u8 sample_pattern[12][2];
    u8 vfilter[7];
};

// 640 x 528, interlaced, double-field frame buffer with the deflicker filter.
extern GXRenderModeObj GXPal528IntDf;

enum GXMiscToken { GX_MT_NULL = 0, GX_MT_XF_FLUSH = 1, GX_MT_DL_SAVE_CONTEXT = 2, GX_MT_ABORT_WAIT_COPYOUT = 3 };
void GXSetMisc(GXMiscToken token, u32 value);
u32 GXGetMisc(GXMiscToken token);

typedef void (*GXDrawSyncCallback)(u16 token);
// Returns the callback it replaces.
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb);
GXDrawSyncCallback GXGetDrawSyncCallback();
