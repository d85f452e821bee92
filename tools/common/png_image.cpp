/*
 * Decodes a PNG through libpng's simplified API: begin reads the header, the size limits are
 * checked, then finish decodes into a byte buffer that is packed into 32-bit texels.
 */
#include "tools/common/png_image.h"

#include <png.h>

#include "tools/common/tool_files.h"

namespace toolpng {

bool ReadRgba(const std::string& path, uint32_t maxSide, uint32_t* width, uint32_t* height,
              std::vector<uint32_t>* texels, std::string* why) {
    constexpr uint64_t kMaxPngBytes = 64u << 20;
    std::vector<uint8_t> bytes;
    if (!toolfiles::ReadInput(path, kMaxPngBytes, &bytes, why)) return false;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
        *why = path + ": not a PNG file (" + img.message + ")";
        return false;
    }
    if (img.width == 0 || img.height == 0 || img.width > maxSide || img.height > maxSide) {
        *why = path + ": " + std::to_string(img.width) + "x" + std::to_string(img.height) +
               " pixels; a texture is 1 to " + std::to_string(maxSide) + " on a side";
        // After a successful begin, libpng holds state that finish would release; leaving before
        // finish means it has to be freed here.
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        *why = path + ": " + img.message;
        return false;
    }
    *width = img.width;
    *height = img.height;
    texels->resize(size_t(img.width) * img.height);
    // Shifts make the packing independent of the machine's byte order: the bytes 10 20 30 FF give
    // 0xFF302010.
    for (size_t i = 0; i < texels->size(); ++i)
        (*texels)[i] = uint32_t(rgba[i * 4]) | uint32_t(rgba[i * 4 + 1]) << 8 | uint32_t(rgba[i * 4 + 2]) << 16 |
                       uint32_t(rgba[i * 4 + 3]) << 24;
    return true;
}

}  // namespace toolpng
