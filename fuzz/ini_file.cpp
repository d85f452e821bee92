// The settings-file parser over arbitrary bytes, and the pause map's worlds
// read from it: the file comes from the disc.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "engine/ini/xIni.h"
#include "engine/memory/xMemMgr.h"
#include "game/ui/zUI.h"
#include "platform/memory/iHeapHooks.h"

namespace {
bool inside(const char* p, const char* begin, size_t size) { return p >= begin && p <= begin + size; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    ConsoleInitMemorySystem(&MemoryFunctions);
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    const char* seeds[] = {
        "BOOT=HB01\r\nShowMenuOnBoot = 0 # skip\r\n[Player]\r\nspeed=2.5\r\n",
        "[ a ] x\n=1\nk=\n#c\n[b\nq=\"x # y\"",
        "one=1\rtwo=2\nthree",
        "Menu01 = DM 01 02 x 0333 05 06 07 08 09 10\nMenu05=BX\t01 02\nMenu15=\nMenu16 = ZZ 01\n",
    };
    int n = 0;
    for (const char* s : seeds)
        std::ofstream(std::string(dir) + "/seed" + std::to_string(n++), std::ios::binary).write(s, std::strlen(s));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // Exactly the input's bytes, so a read or write beyond them is caught.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size) std::memcpy(text.get(), data, size);
    xIniFile* ini = xIniParse(text.get(), static_cast<int32_t>(size));
    if (!ini) std::abort();
    // The tail holds the bytes after the last line break (parsing cuts it
    // with zeros, so its length is taken from the input).
    size_t tailSize = size;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '\r' || data[i] == '\n') tailSize = size - i - 1;
    for (int32_t i = 0; i < ini->NumValues; ++i) {
        const xIniValue& v = ini->Values[i];
        for (const char* p : {v.tok, v.val})
            if (!inside(p, text.get(), size) && !inside(p, ini->tail, tailSize)) std::abort();
        if (*v.tok == '\0') std::abort();
        if (xIniGetIndex(ini, v.tok) > i) std::abort();
    }
    for (int32_t i = 0; i < ini->NumSections; ++i) {
        const xIniSection& s = ini->Sections[i];
        if (s.first < 0 || s.count < 0 || s.first + s.count > ini->NumValues || *s.sec == '\0') std::abort();
    }
    xIniGetInt(ini, "BOOT", 0);
    xIniGetFloat(ini, "speed", 0.0f);
    zUI_ParseINI(ini);
    xIniDestroy(ini);
    return 0;
}
