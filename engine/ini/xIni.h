#pragma once
// The settings file: "key = value" lines under optional "[section]" lines,
// "#" comments. Parsing cuts the caller's text in place, so the text must stay
// alive while the record is read; the record is one block of the platform heap.

#include <cstdint>

struct xIniValue {
    char* tok;  // the key
    char* val;  // the value, possibly empty
};

struct xIniSection {
    char* sec;           // the section's name
    int32_t first;       // index of the first value after the section line
    int32_t count;       // values up to the next section line
};

struct xIniFile {
    int32_t NumValues;
    int32_t NumSections;
    xIniValue* Values;      // file order
    xIniSection* Sections;  // file order
    // The text's last line lives here, zero-terminated, so that the caller's
    // text need not be.
    char* tail;
    // Room in the two tables, fixed by the counting pass.
    int32_t valueRoom;
    int32_t sectionRoom;
};

// Reads exactly `length` bytes of `text` (no terminator needed) and cuts them
// in place. Null when the block cannot be had or the arguments are unusable.
xIniFile* xIniParse(char* text, int32_t length);
// Releases the block; the text is the caller's to free.
void xIniDestroy(xIniFile* ini);

// Lookups compare keys without regard to the case of a-z; sections play no
// part, and the first key in the file wins. A missing key (or a null record)
// gives the default.
int32_t xIniGetIndex(const xIniFile* ini, const char* key);
int32_t xIniGetInt(const xIniFile* ini, const char* key, int32_t def);
float xIniGetFloat(const xIniFile* ini, const char* key, float def);
// The value itself (a pointer into the parsed text), or exactly `def`.
const char* xIniGetString(const xIniFile* ini, const char* key, const char* def);
