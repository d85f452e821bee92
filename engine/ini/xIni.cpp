#include "engine/ini/xIni.h"

#include "engine/memory/xMemMgr.h"
#include "engine/util/xString.h"

#include <cstdlib>
#include <cstring>

namespace {

// The block must fit the platform heap's 32-bit sizes with room to spare.
constexpr uint64_t kMaxBlock = 0x40000000u;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts blanks from both ends. A text that is empty, or blank only, is left
// as the empty text it becomes: nothing is written in front of it.
char* TrimWhitespace(char* s) {
    while (isBlank(*s)) ++s;
    size_t n = std::strlen(s);
    if (n == 0) return s;
    char* last = s + n - 1;
    while (last > s && isBlank(*last)) --last;
    last[1] = '\0';
    return s;
}

uint64_t roundUp8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

void parseLine(xIniFile* ini, char* line) {
    line = TrimWhitespace(line);
    if (*line == '\0' || *line == '#') return;

    if (*line == '[') {
        char* close = std::strchr(line, ']');
        if (!close) return;
        *close = '\0';
        char* name = TrimWhitespace(line + 1);
        if (*name == '\0' || ini->NumSections >= ini->sectionRoom) return;
        ini->Sections[ini->NumSections++] = xIniSection{name, ini->NumValues, 0};
        return;
    }

    char* eq = std::strchr(line, '=');
    if (!eq) return;
    *eq = '\0';
    char* key = TrimWhitespace(line);
    if (*key == '\0') return;
    char* value = eq + 1;
    if (char* comment = std::strchr(value, '#')) *comment = '\0';
    value = TrimWhitespace(value);
    if (ini->NumValues >= ini->valueRoom) return;
    ini->Values[ini->NumValues++] = xIniValue{key, value};
    if (ini->NumSections > 0) ++ini->Sections[ini->NumSections - 1].count;
}

void parseLines(xIniFile* ini, char* text) {
    char* cursor = nullptr;
    for (char* line = xStrTok(text, "\r\n", &cursor); line; line = xStrTok(nullptr, "\r\n", &cursor))
        parseLine(ini, line);
}

}  // namespace

xIniFile* xIniParse(char* text, int32_t length) {
    if (length < 0 || (length > 0 && !text)) return nullptr;
    const uint32_t len = static_cast<uint32_t>(length);

    // Every CR and every LF may end a line, whatever mix the file uses.
    uint64_t breaks = 0, brackets = 0;
    int64_t lastBreak = -1;
    for (uint32_t i = 0; i < len; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            ++breaks;
            lastBreak = i;
        } else if (text[i] == '[') {
            ++brackets;
        }
    }
    const uint64_t valueRoom = 1 + breaks;
    const uint64_t tailSize = uint64_t(len) - uint64_t(lastBreak);  // the bytes after the break and a zero
    const uint64_t valuesAt = roundUp8(sizeof(xIniFile));
    const uint64_t sectionsAt = valuesAt + valueRoom * sizeof(xIniValue);
    const uint64_t tailAt = sectionsAt + brackets * sizeof(xIniSection);
    const uint64_t total = tailAt + tailSize;
    if (total > kMaxBlock) return nullptr;

    uint8_t* block = static_cast<uint8_t*>(xMemPushTemp(static_cast<uint32_t>(total)));
    if (!block) return nullptr;
    xIniFile* ini = reinterpret_cast<xIniFile*>(block);
    ini->NumValues = 0;
    ini->NumSections = 0;
    ini->Values = reinterpret_cast<xIniValue*>(block + valuesAt);
    ini->Sections = reinterpret_cast<xIniSection*>(block + sectionsAt);
    ini->tail = reinterpret_cast<char*>(block + tailAt);
    ini->valueRoom = static_cast<int32_t>(valueRoom);
    ini->sectionRoom = static_cast<int32_t>(brackets);

    const uint64_t tailBytes = tailSize - 1;
    if (tailBytes) std::memcpy(ini->tail, text + (lastBreak + 1), tailBytes);
    ini->tail[tailBytes] = '\0';
    // The text before the last line now ends at the last break; without a
    // break the whole text is the tail.
    if (lastBreak >= 0)
        text[lastBreak] = '\0';
    else if (len > 0)
        text[0] = '\0';

    if (len > 0) parseLines(ini, text);
    parseLines(ini, ini->tail);
    return ini;
}

void xIniDestroy(xIniFile* ini) {
    if (ini) xMemPopTemp(ini);
}

int32_t xIniGetIndex(const xIniFile* ini, const char* key) {
    if (!ini || !key) return -1;
    for (int32_t i = 0; i < ini->NumValues; ++i)
        if (xStricmp(ini->Values[i].tok, key) == 0) return i;
    return -1;
}

int32_t xIniGetInt(const xIniFile* ini, const char* key, int32_t def) {
    int32_t i = xIniGetIndex(ini, key);
    return i < 0 ? def : std::atoi(ini->Values[i].val);
}

float xIniGetFloat(const xIniFile* ini, const char* key, float def) {
    int32_t i = xIniGetIndex(ini, key);
    return i < 0 ? def : static_cast<float>(std::atof(ini->Values[i].val));
}

const char* xIniGetString(const xIniFile* ini, const char* key, const char* def) {
    int32_t i = xIniGetIndex(ini, key);
    return i < 0 ? def : ini->Values[i].val;
}
