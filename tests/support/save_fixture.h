#pragma once
// Set-up shared by the save-game and serializer tests: a formatted card in
// slot 0 with the save-game system started on it, and a serializer started
// afresh whatever an earlier test left running.

#include "engine/save/xSaveGame.h"
#include "engine/serial/xserializer.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/card/card_host.h"

namespace testsave {

inline void StartOnFormattedCard() {
    ConsoleInitMemorySystem(&MemoryFunctions);
    CARDHostReset();
    CardImage img;
    cardImageForState("card", img);
    CARDHostInsertImage(0, img);
    xSGStartup();
}

inline void StopSaveGame() {
    xSGAutoSave_GetCache()->Discard();
    xSGShutdown();
    CARDHostReset();
}

inline void StopSerializer() {
    while (xSerialShutdown() > 0) {
    }
}

inline void RestartSerializer(int32_t count, const st_SERIAL_PERCID_SIZE* table) {
    StopSerializer();
    xSerialStartup(count, table);
}

}  // namespace testsave
