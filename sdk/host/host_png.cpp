/*
 * Encodes packed 8-bit RGB or RGBA rows into a PNG file with libpng, and reports each failure on
 * stderr as well as through the result.
 */
#include "sdk/host/host_png.h"

#include <png.h>

#include <cstdio>

bool hostPngWriteRows(const std::string& path, const uint8_t* rows, uint32_t width, uint32_t height, bool alpha) {
    // The format holds no empty image.
    if (width == 0 || height == 0) {
        std::fprintf(stderr, "video: PNG encoding of %s failed\n", path.c_str());
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "video: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error inside any libpng call below jumps back to this setjmp and runs the clean-up. The
    // variables png, info and f are set before it and not changed after it, so they still hold
    // their values then.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "video: PNG encoding of %s failed\n", path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t(width) * (alpha ? 4 : 3);
    // The size_t casts keep the offset from wrapping at 32 bits.
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rows + size_t(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    if (std::fclose(f) != 0) {
        std::fprintf(stderr, "video: cannot finish %s\n", path.c_str());
        return false;
    }
    return true;
}
