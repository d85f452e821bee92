#pragma once
// Host-side access to the software graphics processor for tests and tools.
#include "sdk/gx/gx_types.h"

constexpr int kGxEfbWidth = 640;
constexpr int kGxEfbHeight = 528;

// Embedded frame buffer pixel as r | g << 8 | b << 16 | a << 24 (0 outside).
u32 gxHostEfbPixel(int x, int y);
// 24-bit depth value (0 outside).
u32 gxHostEfbDepth(int x, int y);
// Back to the state after start-up, with a cleared frame buffer.
void gxHostReset();
// Worker threads of the rasterizer (0 or 1: draw on the caller's thread).
// Pictures are the same for any number.
void gxHostSetRasterThreads(int n);
// The name each worker thread carries (as the system lists a thread's name).
constexpr const char* kGxRasterWorkerName = "gx raster";
// Fills a rectangle of the frame buffer's colour and/or depth.
void gxHostClearEfb(int left, int top, int width, int height, GXColor color, u32 depth, bool clearColor, bool clearDepth);
// Copies a rectangle of the frame buffer's colour and depth out (rows of
// width values each) and back in; the parts outside the frame buffer are
// left out. Lets a renderer draw elsewhere through the frame buffer and put
// back what was there.
void gxHostReadEfb(int left, int top, int width, int height, u32* color, u32* depth);
void gxHostWriteEfb(int left, int top, int width, int height, const u32* color, const u32* depth);
// gxHostWriteEfb held back until anything else reads or writes the pixels
// under it, so that a gxHostReadEfb of the same rectangle into the same
// buffers before then reads only what was drawn there since, and a clear of
// all of it (every plane written) leaves nothing to write. The buffers must
// stay as they are until gxHostSettleEfb, which writes what is still held.
void gxHostWriteEfbLater(int left, int top, int width, int height, const u32* color, const u32* depth);
void gxHostSettleEfb();
