// Levels (the scenes that share the first two characters of their ids), the
// progress the save screens show and the pause map's visited markers.
#include "engine/objects/xBase.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

#include <cstring>

// A row's position is the level index that zSceneGetLevelIndex returns and zSceneGetLevelPrefix
// accepts, so moving a row renumbers the levels.
const zSceneLevel sLevelTable[kSceneLevelCount] = {
    {"Quillane Deep", "QH"},      {"Vossmere Heath", "VH"},     {"Downtown Quillane Deep", "QD"},
    {"Zellow Cove", "ZC"},        {"Brinegard", "B1"},          {"Yarnock Depths", "YD"},
    {"Wyvelhold", "WV"},          {"Yollis Ridge", "YR"},       {"Gantrel Works", "B2"},
    {"Vinewrack Grove", "VG"},    {"Skarvel's Wreckyard", "WY"}, {"Wexley's Dream", "DY"},
    {"Slopvat Lab", "B3"},        {"PLAYGROUND", "PG"},         {"Start", "MN"},
};

namespace {
constexpr uint8_t kUIType = 32;

// A scene id holds four characters with the first in the top byte: QH01 is 0x51483031, whose top
// two bytes, 'Q' and 'H', match row 0. No match gives -1, which the callers turn into their own
// fallback.
int32_t levelOf(uint32_t sceneID) {
    const char first = char(sceneID >> 24), second = char(sceneID >> 16);
    for (int32_t i = 0; i < kSceneLevelCount; ++i)
        if (sLevelTable[i].prefix[0] == first && sLevelTable[i].prefix[1] == second) return i;
    return -1;
}

// "Q 01 VISITED" for QH01: the id with its second character a blank.
uint32_t markerID(uint32_t sceneID) {
    char name[16] = {char(sceneID >> 24), ' ', char(sceneID >> 8), char(sceneID)};
    // The text goes to bytes 4 to 12, terminator included, and so stays within the 16 reserved.
    std::strcpy(name + 4, " VISITED");
    return xStrHash(name);
}
}  // namespace

const char* zSceneGetLevelName(uint32_t sceneID) {
    const int32_t i = levelOf(sceneID);
    return i < 0 ? "Level Not Found" : sLevelTable[i].name;
}

int32_t zSceneGetLevelIndex(uint32_t sceneID) {
    const int32_t i = levelOf(sceneID);
    // An unknown scene shares index 0 with the first row; the name lookup tells the two apart.
    return i < 0 ? 0 : i;
}

int32_t zSceneGetLevelIndex() {
    zScene* s = zSceneGetCurrent();
    return s ? zSceneGetLevelIndex(s->id) : 0;
}

const char* zSceneGetLevelPrefix(int32_t index) {
    return index >= 0 && index < kSceneLevelCount ? sLevelTable[index].prefix : nullptr;
}

int32_t zSceneCalcProgress() { return globals.spatulaCount; }

void zSceneEnableVisited(zScene* s) {
    if (!s) return;
    const uint32_t id = markerID(s->id);
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        // The scan does not stop at the first match, so several interface objects with the
        // marker's id would all be enabled.
        xBase* b = s->objects[i];
        if (b && b->baseType == kUIType && b->id == id) xBaseEnable(b);
    }
}

int32_t zSceneSetup_serialTraverseCB(uint32_t clientID, xSerial* s) {
    int32_t visited = 0;
    // The flag starts at zero, so a read that stores nothing leaves the marker alone. The client
    // id doubles as the scene id.
    s->Read_b1(&visited);
    if (visited)
        if (xBase* marker = zSceneFindObject(markerID(clientID))) xBaseEnable(marker);
    return 1;
}
