/*
 * Creates and frees 32-bit images and fills them with the decoded texels of a raster. An image
 * starts as a bare header, and RwImageAllocatePixels must give it a buffer before
 * RwImageSetFromRaster can write to it. The rwIMAGEALLOCATED flag records that the image owns its
 * buffer and decides whether freeing deletes it.
 */
#include "sdk/rw/rw_image.h"

#include <cstring>
#include <vector>

#include "sdk/gx/gx_texconv.h"

RwImage* RwImageCreate(RwInt32 width, RwInt32 height, RwInt32 depth) {
    // At the 4096 limit the stride is 16384 bytes and the buffer 67108864, so both fit in 32 bits.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || depth != 32) return nullptr;
    RwImage* image = new RwImage{};
    image->width = width;
    image->height = height;
    image->depth = depth;
    return image;
}

RwBool RwImageDestroy(RwImage* image) {
    if (!image) return 0;
    RwImageFreePixels(image);
    delete image;
    return 1;
}

RwImage* RwImageAllocatePixels(RwImage* image) {
    if (!image) return nullptr;
    // Freeing first lets a second call replace the buffer without leaking the old one. The new
    // pixels start as zeros, transparent black.
    RwImageFreePixels(image);
    image->stride = image->width * 4;
    image->cpPixels = new RwUInt8[static_cast<size_t>(image->stride) * image->height]();
    image->flags |= rwIMAGEALLOCATED;
    return image;
}

RwImage* RwImageFreePixels(RwImage* image) {
    if (!image) return nullptr;
    // Pixels set from outside lack the flag and are only let go, not deleted.
    if (image->flags & rwIMAGEALLOCATED) delete[] image->cpPixels;
    image->cpPixels = nullptr;
    image->flags &= ~rwIMAGEALLOCATED;
    return image;
}

RwImage* RwImageSetFromRaster(RwImage* image, RwRaster* raster) {
    if (!image || !raster || !image->cpPixels || !raster->ext.present) return nullptr;
    if (image->width != raster->width || image->height != raster->height) return nullptr;
    const u32 w = static_cast<u32>(raster->width), h = static_cast<u32>(raster->height);
    // Bytes after the base level are allowed, since only the base level is decoded.
    if (raster->texels.size() < gxtex::levelSize(raster->ext.gxFormat, w, h)) return nullptr;
    std::vector<u32> rgba(size_t(w) * h);
    if (!gxtex::decode(raster->texels.data(), w, h, raster->ext.gxFormat, raster->palette.data(),
                       raster->ext.tlutFormat, static_cast<u32>(raster->palette.size()), rgba.data()))
        return nullptr;
    for (u32 y = 0; y < h; ++y) {
        RwUInt8* row = image->cpPixels + size_t(y) * image->stride;
        for (u32 x = 0; x < w; ++x) {
            const u32 p = rgba[size_t(y) * w + x];  // r | g << 8 | b << 16 | a << 24
            // Splitting by shifts fixes the order in memory whatever the byte order of the host:
            // 0x80402010 is stored as 10 20 40 80.
            row[4 * x] = static_cast<RwUInt8>(p);
            row[4 * x + 1] = static_cast<RwUInt8>(p >> 8);
            row[4 * x + 2] = static_cast<RwUInt8>(p >> 16);
            row[4 * x + 3] = static_cast<RwUInt8>(p >> 24);
        }
    }
    return image;
}

// These getters read the header without a null check, so the caller must pass a real image.
RwInt32 RwImageGetWidth(const RwImage* image) { return image->width; }
RwInt32 RwImageGetHeight(const RwImage* image) { return image->height; }
RwInt32 RwImageGetDepth(const RwImage* image) { return image->depth; }
RwInt32 RwImageGetStride(const RwImage* image) { return image->stride; }
RwUInt8* RwImageGetPixels(const RwImage* image) { return image->cpPixels; }

RwRGBA RwImageGetPixel(const RwImage* image, RwInt32 x, RwInt32 y) {
    if (!image || !image->cpPixels || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return RwRGBA{0, 0, 0, 0};
    const RwUInt8* p = image->cpPixels + size_t(y) * image->stride + size_t(x) * 4;
    return RwRGBA{p[0], p[1], p[2], p[3]};
}
