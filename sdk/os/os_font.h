#pragma once
// The console's ROM font and language settings. The host has no font ROM of
// its own: the program hands the sdk a font image (our tool's format) with
// OSHostSetFontRom before OSInitFont.
#include "sdk/os/os_types.h"

inline constexpr u16 OS_FONT_ENCODE_ANSI = 0;
inline constexpr u16 OS_FONT_ENCODE_SJIS = 1;
inline constexpr u32 OS_FONT_SIZE_ANSI = 131360;
inline constexpr u32 OS_FONT_SIZE_SJIS = 1183488;

inline constexpr u8 OS_LANG_ENGLISH = 0;
inline constexpr u8 OS_LANG_GERMAN = 1;

// What OSInitFont leaves at the start of the caller's buffer. The sheet holds
// every character in cells of cellWidth x cellHeight, sheetColumn cells a
// row, as a texture of sheetFormat (GX I4); widths holds the advances.
struct OSFontHeader {
    u16 fontType;
    u16 firstChar;
    u16 lastChar;
    u16 invalChar;
    u16 ascent;
    u16 descent;
    u16 cellWidth;
    u16 cellHeight;
    u16 sheetFormat;
    u16 sheetColumn;
    u16 sheetRow;
    u16 sheetWidth;
    u16 sheetHeight;
    u16 pad;
    u32 sheetSize;
    u32 widthTable;  // offset from the header of firstChar..lastChar advances (bytes)
    u32 sheetImage;  // offset from the header of the sheet texels (32-byte aligned)
};

u16 OSGetFontEncode();
u8 OSGetLanguage();
// Unpacks the ROM font into fontData (OS_FONT_SIZE_ANSI bytes); FALSE when
// there is no font image or it is malformed or too large.
BOOL OSInitFont(OSFontHeader* fontData);
// For the first character of string: the sheet, the cell's top-left texel
// and the advance width. Returns the string past that character.
const char* OSGetFontTexture(const char* string, void** image, s32* x, s32* y, s32* width);
// Advance width of the first character; returns the string past it.
const char* OSGetFontWidth(const char* string, s32* width);

// --- host side -------------------------------------------------------------
// Font image: "FNT1", then little-endian u16 cell width, cell height, sheet
// columns, sheet rows, first char, last char, ascent; the advances (one byte
// per character); then the I4 sheet (sheet width x height / 2 bytes). The
// data must outlive the program.
void OSHostSetFontRom(const u8* data, u32 size);
