/*
 * Keeps a ready-made PAL render mode, and stores the settings and draw-sync callback that the
 * setters replace and the getters hand back.
 */
#include "sdk/gx/gx_misc.h"

GXRenderModeObj GXPal528IntDf = {
    VI_TVMODE_PAL_INT,
    640,
    528,
    528,
    40,
    0,
    640,
    528,
    VI_XFBMODE_DF,
    0,
    0,
    {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
    {4, 8, 12, 16, 12, 8, 4},
};

namespace {

u32 sMisc[4];
GXDrawSyncCallback sDrawSync;

}  // namespace

void GXSetMisc(GXMiscToken token, u32 value) {
    // The token is the index into the four slots, so one out of range is dropped.
    if (token >= GX_MT_NULL && token <= GX_MT_ABORT_WAIT_COPYOUT) sMisc[token] = value;
}

u32 GXGetMisc(GXMiscToken token) {
    // Out of range reads as 0, like a slot never set.
    return token >= GX_MT_NULL && token <= GX_MT_ABORT_WAIT_COPYOUT ? sMisc[token] : 0;
}

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb) {
    // Null on the first call, as statics start zeroed.
    GXDrawSyncCallback old = sDrawSync;
    sDrawSync = cb;
    return old;
}

GXDrawSyncCallback GXGetDrawSyncCallback() { return sDrawSync; }
