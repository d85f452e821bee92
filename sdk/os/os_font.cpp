/*
 * Unpacks a font image into a caller's buffer and answers where each character sits on its sheet
 * and how wide it is. OSHostSetFontRom must supply the image first, then OSInitFont checks it and
 * lays out header, width table and sheet in the buffer. The lookups read that buffer through sFont
 * and return their input pointer unchanged until a font has been set up.
 */
#include "sdk/os/os_font.h"

#include <cstring>

#include "sdk/os/os.h"

namespace {

// Not copied, so the image must stay in place until OSInitFont has run.
const u8* sRom = nullptr;
u32 sRomSize = 0;
// Points into the caller's buffer, which must stay alive as long as the lookups are used.
OSFontHeader* sFont = nullptr;

// A 4-byte mark and seven 16-bit fields, 18 bytes in all.
constexpr u32 kRomHeader = 4 + 7 * 2;
constexpr u16 kI4Format = 0;

// Low byte first: 0x34 0x12 reads as 0x1234.
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }

const u8* fontWidths() { return reinterpret_cast<const u8*>(sFont) + sFont->widthTable; }

// Index of the character in the font, the invalid character when outside.
u32 charIndex(u8 c) {
    // With firstChar 32 and lastChar 126, code 65 gives 33, while 200 is replaced by invalChar,
    // which OSInitFont sets to firstChar, and gives 0.
    u16 code = c;
    if (code < sFont->firstChar || code > sFont->lastChar) code = sFont->invalChar;
    return code - sFont->firstChar;
}

}  // namespace

u16 OSGetFontEncode() { return OS_FONT_ENCODE_ANSI; }
u8 OSGetLanguage() { return OS_LANG_GERMAN; }

void OSHostSetFontRom(const u8* data, u32 size) {
    sRom = data;
    sRomSize = size;
}

// fontData must have room for OS_FONT_SIZE_ANSI bytes. The header is built in a local and
// everything is checked before the first write, so a failed call leaves the buffer and any earlier
// font as they were.
BOOL OSInitFont(OSFontHeader* fontData) {
    if (!fontData) return FALSE;
    if (!sRom || sRomSize < kRomHeader || std::memcmp(sRom, "FNT1", 4) != 0) {
        OSReport("font: no font image\n");
        return FALSE;
    }
    const u8* p = sRom + 4;
    OSFontHeader h{};
    h.cellWidth = le16(p);
    h.cellHeight = le16(p + 2);
    h.sheetColumn = le16(p + 4);
    h.sheetRow = le16(p + 6);
    h.firstChar = le16(p + 8);
    h.lastChar = le16(p + 10);
    h.ascent = le16(p + 12);
    const u32 chars = h.lastChar >= h.firstChar ? u32(h.lastChar - h.firstChar + 1) : 0;
    // In 32 bits unsigned: the product of two large 16-bit fields does not fit an int.
    h.sheetWidth = u16(u32(h.cellWidth) * h.sheetColumn);
    h.sheetHeight = u16(u32(h.cellHeight) * h.sheetRow);
    h.sheetFormat = kI4Format;
    // Two pixels share a byte at 4 bits each.
    h.sheetSize = u32(h.sheetWidth) * h.sheetHeight / 2;
    h.descent = u16(h.cellHeight > h.ascent ? h.cellHeight - h.ascent : 0);
    h.invalChar = u16(h.firstChar);
    h.widthTable = sizeof(OSFontHeader);
    // The sheet starts at the next 32-byte border after the widths, which take one byte per
    // character.
    h.sheetImage = (h.widthTable + chars + 31) & ~31u;
    // The products are tested again in 32 bits: below 1024 they surely fitted the 16-bit sheet
    // fields above. The sheet must also have a cell for every character.
    const bool shapeOk = chars > 0 && h.cellWidth > 0 && h.cellHeight > 0 && h.sheetWidth % 8 == 0 &&
                         h.sheetHeight % 8 == 0 && u32(h.sheetColumn) * h.sheetRow >= chars &&
                         u32(h.cellWidth) * h.sheetColumn < 1024 && u32(h.cellHeight) * h.sheetRow < 1024;
    // The image must be exactly header, widths and sheet, so the copies below stay inside it.
    if (!shapeOk || sRomSize != kRomHeader + chars + h.sheetSize ||
        h.sheetImage + h.sheetSize > OS_FONT_SIZE_ANSI) {
        OSReport("font: malformed font image\n");
        return FALSE;
    }
    u8* base = reinterpret_cast<u8*>(fontData);
    std::memcpy(base, &h, sizeof h);
    std::memcpy(base + h.widthTable, sRom + kRomHeader, chars);
    std::memcpy(base + h.sheetImage, sRom + kRomHeader + chars, h.sheetSize);
    sFont = fontData;
    return TRUE;
}

const char* OSGetFontWidth(const char* string, s32* width) {
    if (!sFont || !string) return string;
    if (width) *width = fontWidths()[charIndex(u8(*string))];
    // At the end of the string the pointer stays put, so a loop can stop when it no longer moves.
    return *string ? string + 1 : string;
}

const char* OSGetFontTexture(const char* string, void** image, s32* x, s32* y, s32* width) {
    if (!sFont || !string) return string;
    const u32 i = charIndex(u8(*string));
    if (image) *image = reinterpret_cast<u8*>(sFont) + sFont->sheetImage;
    // Cells run left to right, then down. With 16 columns and 24x24 cells, index 35 is column 3 of
    // row 2, at x = 72 and y = 48.
    if (x) *x = s32(i % sFont->sheetColumn) * sFont->cellWidth;
    if (y) *y = s32(i / sFont->sheetColumn) * sFont->cellHeight;
    if (width) *width = fontWidths()[i];
    return *string ? string + 1 : string;
}
