#include "game/shell/zFMV.h"

#include <cstdio>
#include <iterator>

#include "engine/sound/xSnd.h"
#include "platform/fmv/iFMV.h"

namespace {

struct zFMVFile {
    int32_t id;
    char name[32];
};

// Stored in this order; looked up by number. Numbers 0 to 3 only level data
// asks for, and this disc has none of them.
const zFMVFile zFMVFileTable[] = {
    {0, ""},          {1, ""},          {2, ""},           {3, ""},          {4, "FMV\\BWLogo"},
    {7, "FMV\\KVRLogo"}, {5, "FMV\\ZorvLogo"}, {6, "FMV\\RWLogo"}, {8, "FMV\\demo1"},
};

}  // namespace

const char* zFMVFileGetName(int32_t id) {
    for (const zFMVFile& f : zFMVFileTable)
        if (f.id == id) return f.name;
    return nullptr;
}

uint32_t zFMVPlay(const char* name, uint32_t skipButtons, float minSeconds, bool flag1, bool flag2) {
    if (!name) return 1;
    while (*name == '/' || *name == '\\') ++name;
    char file[64];
    std::snprintf(file, sizeof(file), "%s%s", name, ".bkp");
    xSndSuspend();
    const uint32_t result = iFMVPlay(file, skipButtons, minSeconds, flag1, flag2);
    xSndResume();
    return result;
}
