#pragma once
// Images: pixels in main memory that the program reads and writes, made from
// or for rasters. Only 32-bit images are made here: four bytes a pixel, red,
// green, blue and alpha, rows top to bottom.
#include "sdk/rw/rw_raster.h"

struct RwImage {
    RwInt32 flags;  // rwIMAGEALLOCATED when the image owns its pixels
    RwInt32 width, height, depth, stride;
    RwUInt8* cpPixels;
    RwRGBA* palette;  // unused by 32-bit images
};

constexpr RwInt32 rwIMAGEALLOCATED = 0x1;

// A header of the given size and depth, without pixels; null for a size that
// is not positive or a depth other than 32.
RwImage* RwImageCreate(RwInt32 width, RwInt32 height, RwInt32 depth);
RwBool RwImageDestroy(RwImage* image);
RwImage* RwImageAllocatePixels(RwImage* image);
RwImage* RwImageFreePixels(RwImage* image);
// Fills the image (allocated, of the raster's size) with the raster's texels
// as 32-bit colours; null when the raster holds no texels the image can take.
RwImage* RwImageSetFromRaster(RwImage* image, RwRaster* raster);

RwInt32 RwImageGetWidth(const RwImage* image);
RwInt32 RwImageGetHeight(const RwImage* image);
RwInt32 RwImageGetDepth(const RwImage* image);
RwInt32 RwImageGetStride(const RwImage* image);
RwUInt8* RwImageGetPixels(const RwImage* image);
// The pixel at (x, y); transparent black outside the image or without pixels.
RwRGBA RwImageGetPixel(const RwImage* image, RwInt32 x, RwInt32 y);
