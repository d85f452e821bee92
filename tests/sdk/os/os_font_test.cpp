/*
 * Builds small font images in memory, registers them as the host's font ROM and loads them with
 * OSInitFont. Broken images must be refused with one fixed message, while a sound one must give
 * the right sheet size, cell positions and advances. Loading takes only the destination buffer, so
 * an image has to be registered first and its bytes must still exist when OSInitFont runs.
 */
#include "sdk/os/os_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A font image: cells, sheet columns and rows, characters first..last, one
// advance byte per character, then an I4 sheet of the cells.
std::vector<u8> fontImage(u16 cellW, u16 cellH, u16 cols, u16 rows, u16 first, u16 last, u32 sheetBytes) {
    std::vector<u8> b = {'F', 'N', 'T', '1'};
    for (u16 v : {cellW, cellH, cols, rows, first, last, u16(cellH > 1 ? cellH - 1 : 0)}) {
        b.push_back(u8(v & 0xFF));
        b.push_back(u8(v >> 8));
    }
    // Advances rise by one from 3, so 'A' gets 3 and 'B' gets 4 and a lookup of the wrong
    // character shows. The 32-bit counter lets a last of 0xFFFF end the loop, where a u16 would
    // wrap to 0.
    for (u32 c = first; c <= last; ++c) b.push_back(u8(3 + c - first));
    b.resize(b.size() + sheetBytes, 0x5A);
    return b;
}

struct FontCase {
    const char* what;
    std::vector<u8> image;
};

TEST(OsFont, MalformedImagesAreRefused) {
    // In the last case two 8 x 8 cells at half a byte a pixel need 16 * 8 / 2 = 64 bytes, so 63 is
    // one too few.
    const FontCase cases[] = {
        // The cell products overflow 32-bit signed arithmetic.
        {"huge cells", fontImage(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 'A', 'B', 0)},
        {"sheet wider than the texture allows", fontImage(512, 8, 4, 1, 'A', 'B', 1024 * 8 / 2)},
        {"fewer cells than characters", fontImage(8, 8, 1, 1, 'A', 'B', 32)},
        {"sheet cut short", fontImage(8, 8, 2, 1, 'A', 'B', 63)},
    };
    static std::vector<u8> buffer(OS_FONT_SIZE_ANSI);
    for (const FontCase& c : cases) {
        static std::vector<u8> image;
        image = c.image;
        OSHostSetFontRom(image.data(), u32(image.size()));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(OSInitFont(reinterpret_cast<OSFontHeader*>(buffer.data()))) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "font: malformed font image\n") << c.what;
    }
}

TEST(OsFont, CellsOfAWellFormedImage) {
    static const std::vector<u8> image = fontImage(8, 8, 2, 1, 'A', 'B', 16 * 8 / 2);
    OSHostSetFontRom(image.data(), u32(image.size()));
    static std::vector<u8> buffer(OS_FONT_SIZE_ANSI);
    auto* font = reinterpret_cast<OSFontHeader*>(buffer.data());
    ASSERT_TRUE(OSInitFont(font));
    EXPECT_EQ(font->sheetWidth, 16);
    EXPECT_EQ(font->sheetHeight, 8);
    EXPECT_EQ(font->sheetSize, 64u);
    void* sheet = nullptr;
    s32 x = -1, y = -1, w = -1;
    const char* text = "BZ";
    // 'B' is the second cell of the row, hence x = 1 * 8, and the returned pointer has moved past
    // the one byte used.
    EXPECT_EQ(OSGetFontTexture(text, &sheet, &x, &y, &w), text + 1);
    EXPECT_EQ(sheet, buffer.data() + font->sheetImage);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 4);
    OSGetFontTexture(text + 1, nullptr, &x, &y, &w);  // outside the font: the invalid character, 'A'
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 3);
}

}  // namespace
