// The four built-in font definitions: where each font's glyph grid lies in
// its texture and which characters it holds, in grid order (Latin-1).

#include "game/font/xFont.h"

const char* const default_font_texture[3] = {"font_wx", "font1_wx", "font_numbers"};

// Accented letters, lower and upper case: u-diaeresis, u-circumflex,
// u-grave, a-circumflex, a-diaeresis, a-grave, e-circumflex, e-grave,
// e-acute, i-circumflex, o-diaeresis, o-circumflex, c-cedilla.
#define LOWER_ACCENTS "\xFC\xFB\xF9\xE2\xE4\xE0\xEA\xE8\xE9\xEE\xF6\xF4\xE7"
#define UPPER_ACCENTS "\xDC\xDB\xD9\xC2\xC4\xC0\xCA\xC8\xC9\xCE\xD6\xD4\xC7"
#define SHARP_S "\xDF"

font_asset default_font_assets[XFONT_DEFAULT_COUNT] = {
    {1, 0, 0, 18, 22, 14, 0, 0, 0, XFONT_UPPER_FOLDS,
     "~{}#ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?!.,-:_\"'&()<>/%" LOWER_ACCENTS SHARP_S "+", {}},
    {0, 0, 0, 18, 22, 14, 0, 1, 0, 0,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789?!.,;:+-=/&()%\"'_<>*[]" UPPER_ACCENTS
         SHARP_S LOWER_ACCENTS "~\xA9\xAE@|",
     {}},
    {1, 148, 232, 6, 8, 18, 0, 0, 0, XFONT_UPPER_FOLDS | XFONT_FIXED,
     "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ,./*+-=:;%<>[]|()_", {}},
    {2, 0, 0, 32, 32, 4, 0, 0, 0, 0, "1234567890/", {}},
};
