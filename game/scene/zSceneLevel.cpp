#include "game/scene/zScene.h"

namespace {
struct Level {
    const char* name;
    const char* prefix;
};
const Level sLevelTable[kSceneLevelCount] = {
    {"Quillane Deep", "QH"},         {"Vossmere Heath", "VH"}, {"Downtown Quillane Deep", "QD"},
    {"Zellow Cove", "ZC"},           {"Brinegard", "B1"},      {"Yarnock Depths", "YD"},
    {"Wyvelhold", "WV"},             {"Yollis Ridge", "YR"},   {"Gantrel Works", "B2"},
    {"Vinewrack Grove", "VG"},       {"Skarvel's Wreckyard", "WY"}, {"Wexley's Dream", "DY"},
    {"Slopvat Lab", "B3"},           {"PLAYGROUND", "PG"},     {"Start", "MN"},
};

int32_t find(uint32_t id) {
    const char a = char(id >> 24), b = char(id >> 16);
    for (int32_t i = 0; i < kSceneLevelCount; ++i)
        if (sLevelTable[i].prefix[0] == a && sLevelTable[i].prefix[1] == b) return i;
    return -1;
}
}  // namespace

const char* zSceneGetLevelName(uint32_t sceneID) {
    const int32_t i = find(sceneID);
    return i < 0 ? "Level Not Found" : sLevelTable[i].name;
}

int32_t zSceneGetLevelIndex(uint32_t sceneID) {
    const int32_t i = find(sceneID);
    return i < 0 ? 0 : i;
}

int32_t zSceneGetLevelIndex() {
    const zScene* s = zSceneGetCurrent();
    return s ? zSceneGetLevelIndex(s->id) : 0;
}

const char* zSceneGetLevelPrefix(int32_t index) {
    return index >= 0 && index < kSceneLevelCount ? sLevelTable[index].prefix : nullptr;
}
