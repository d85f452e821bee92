// Copies out of the embedded frame buffer: to a display buffer (RGB565, one
// host-order u16 per pixel, with the vertical filter and line doubling) and to
// textures in any encodable format, optionally halved for a mipmap level.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/gx/gx_host.h"
#include "sdk/host/host_video.h"
#include "sdk/gx/gx_state.h"
#include "sdk/gx/gx_texconv.h"

namespace {

using gxi::kEfbHeight;
using gxi::kEfbWidth;

void clearRect(int left, int top, int w, int h) {
    const auto& s = gxi::state();
    u32 c = u32(s.clearColor.r) | u32(s.clearColor.g) << 8 | u32(s.clearColor.b) << 16 | u32(s.clearColor.a) << 24;
    const int x0 = std::max(left, 0), x1 = std::min(left + w, kEfbWidth);
    if (x0 >= x1) return;
    for (int y = std::max(top, 0); y < std::min(top + h, kEfbHeight); ++y) {
        std::fill_n(gxi::efbColor() + size_t(y) * kEfbWidth + x0, x1 - x0, c);
        std::fill_n(gxi::efbDepth() + size_t(y) * kEfbWidth + x0, x1 - x0, s.clearZ);
    }
}

inline u32 efbAt(int x, int y) {
    x = std::clamp(x, 0, kEfbWidth - 1);
    y = std::clamp(y, 0, kEfbHeight - 1);
    return gxi::efbColor()[size_t(y) * kEfbWidth + x];
}

u32 depthAsColor(int x, int y) {
    x = std::clamp(x, 0, kEfbWidth - 1);
    y = std::clamp(y, 0, kEfbHeight - 1);
    u32 z = gxi::efbDepth()[size_t(y) * kEfbWidth + x];
    // Depth copies keep the top byte where intensity is read.
    u32 hi = z >> 16;
    return hi | hi << 8 | hi << 16 | 0xFF000000u;
}

}  // namespace

void GXCopyDisp(void* dest, GXBool clear) {
    const auto& s = gxi::state();
    if (!dest) return;
    gxi::flushRaster();
    const int left = s.dispSrcLeft, top = s.dispSrcTop, w = s.dispSrcW, h = s.dispSrcH;
    const u32 outLines = static_cast<u32>(h * s.dispYScale);
    const int stride = std::max<int>(s.dispDstW, w);
    int above = 0, centre = 64, below = 0;
    if (s.vfEnable) {
        above = s.vfilter[0] + s.vfilter[1];
        centre = s.vfilter[2] + s.vfilter[3] + s.vfilter[4];
        below = s.vfilter[5] + s.vfilter[6];
    }
    u8* out = static_cast<u8*>(dest);
    const bool plain = above == 0 && below == 0 && centre == 64;
    std::vector<u32> pa(w), pc(w), pb(w);
    auto fetchRow = [&](int y, std::vector<u32>& row) {
        for (int x = 0; x < w; ++x) row[x] = efbAt(left + x, y);
    };
    for (u32 oy = 0; oy < outLines; ++oy) {
        int sy = top + static_cast<int>(oy / s.dispYScale);
        int ya = std::max(sy - 1, int(top)), yb = std::min(sy + 1, top + h - 1);
        fetchRow(sy, pc);
        u8* dst = out + size_t(oy) * stride * 2;
        if (plain) {
            for (int x = 0; x < w; ++x) {
                u16 px = gxtex::packRGB565(pc[x]);
                std::memcpy(dst + 2 * x, &px, 2);
            }
            continue;
        }
        fetchRow(ya, pa);
        fetchRow(yb, pb);
        for (int x = 0; x < w; ++x) {
            u32 rgba = 0;
            for (int i = 0; i < 3; ++i) {
                u32 v = (((pa[x] >> (8 * i)) & 255) * above + ((pc[x] >> (8 * i)) & 255) * centre +
                         ((pb[x] >> (8 * i)) & 255) * below + 32) >> 6;
                rgba |= std::min<u32>(v, 255) << (8 * i);
            }
            u16 px = gxtex::packRGB565(rgba);
            std::memcpy(dst + 2 * x, &px, 2);
        }
    }
    hostVideoNoteDisplayBuffer(dest, static_cast<u32>(w), outLines, static_cast<u32>(stride));
    if (clear) clearRect(left, top, w, h);
}

void GXCopyTex(void* dest, GXBool clear) {
    const auto& s = gxi::state();
    if (!dest) return;
    gxi::flushRaster();
    const int left = s.texSrcLeft, top = s.texSrcTop;
    const u32 w = s.texDstW, h = s.texDstH;
    if (w == 0 || h == 0) return;
    const bool depth = s.texDstFmt == GX_TF_Z8 || s.texDstFmt == GX_TF_Z16 || s.texDstFmt == GX_TF_Z24X8;
    std::vector<u32> img(size_t(w) * h);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            int sx = left + int(s.texDstMip ? 2 * x : x), sy = top + int(s.texDstMip ? 2 * y : y);
            u32 p;
            if (!s.texDstMip) {
                p = depth ? depthAsColor(sx, sy) : efbAt(sx, sy);
            } else {
                u32 q[4] = {efbAt(sx, sy), efbAt(sx + 1, sy), efbAt(sx, sy + 1), efbAt(sx + 1, sy + 1)};
                if (depth) q[0] = depthAsColor(sx, sy), q[1] = depthAsColor(sx + 1, sy), q[2] = depthAsColor(sx, sy + 1),
                           q[3] = depthAsColor(sx + 1, sy + 1);
                p = 0;
                for (int i = 0; i < 4; ++i) {
                    u32 sum = 0;
                    for (u32 v : q) sum += (v >> (8 * i)) & 255;
                    p |= ((sum + 2) / 4) << (8 * i);
                }
            }
            img[size_t(y) * w + x] = p;
        }
    if (s.texDstFmt == GX_TF_Z24X8) {
        // Keep the full depth in the three colour bytes.
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                int sx = std::clamp(left + int(s.texDstMip ? 2 * x : x), 0, kEfbWidth - 1);
                int sy = std::clamp(top + int(s.texDstMip ? 2 * y : y), 0, kEfbHeight - 1);
                u32 z = gxi::efbDepth()[size_t(sy) * kEfbWidth + sx];
                img[size_t(y) * w + x] = (z >> 16) | ((z >> 8) & 255) << 8 | (z & 255) << 16;
            }
    }
    size_t bytes = gxtex::encode(img.data(), w, h, s.texDstFmt, dest);
    if (bytes) gxi::invalidateTexturesAt(dest, bytes);
    if (clear) {
        int sw = int(s.texDstMip ? 2 * w : w), sh = int(s.texDstMip ? 2 * h : h);
        clearRect(left, top, std::min<int>(sw, s.texSrcW ? s.texSrcW : sw), std::min<int>(sh, s.texSrcH ? s.texSrcH : sh));
    }
}

u32 gxHostEfbPixel(int x, int y) {
    gxi::flushRaster();
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return 0;
    return gxi::efbColor()[size_t(y) * kEfbWidth + x];
}

u32 gxHostEfbDepth(int x, int y) {
    gxi::flushRaster();
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return 0;
    return gxi::efbDepth()[size_t(y) * kEfbWidth + x];
}

void gxHostReset() { gxi::resetState(); }
void gxHostSetRasterThreads(int n) { gxi::setRasterThreads(n); }

void gxHostClearEfb(int left, int top, int width, int height, GXColor color, u32 depth, bool clearColor,
                    bool clearDepth) {
    gxi::flushRaster();
    const u32 c = u32(color.r) | u32(color.g) << 8 | u32(color.b) << 16 | u32(color.a) << 24;
    const int x0 = std::max(left, 0), x1 = std::min(left + width, kEfbWidth);
    for (int y = std::max(top, 0); y < std::min(top + height, kEfbHeight) && x0 < x1; ++y) {
        if (clearColor) std::fill_n(gxi::efbColor() + size_t(y) * kEfbWidth + x0, x1 - x0, c);
        if (clearDepth) std::fill_n(gxi::efbDepth() + size_t(y) * kEfbWidth + x0, x1 - x0, depth & 0xFFFFFF);
    }
}
