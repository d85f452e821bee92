#pragma once
// What a scene keeps between visits: the player's and the game's clients and
// one client per scene, written by the objects' own save functions. A
// scene's client is a fixed block (400 bytes); the package tools count the
// bits a scene needs against it.

#include <cstdint>

class xSerial;
struct xBase;
struct zScene;

// Client ids of the player's inventory and of the game-wide counters.
constexpr uint32_t kSerialPlayerClient = 0x504C5952;   // 'PLYR'
constexpr uint32_t kSerialCounterClient = 0x434E5452;  // 'CNTR'

// The bits a scene's client holds, and those it spends before its objects:
// the presence bit and the two screen offsets.
constexpr uint32_t kSceneSaveBlockBits = 400 * 8;
constexpr uint32_t kSceneSaveHeaderBits = 1 + 2 * 32;

// The bits one object of a base type writes when it is persistent, as its
// type fixes them; 0 for the types that save nothing.
uint32_t zSceneSaveBitsOfType(uint32_t baseType);
// Base types whose objects make themselves persistent at set-up, whatever
// their asset says.
bool zSceneTypeAlwaysPersistent(uint32_t baseType);

// One object's state through its type's save or load; false for a type that
// saves nothing.
bool zSceneSaveObject(xBase* b, xSerial* s);
bool zSceneLoadObject(xBase* b, xSerial* s);
// The bits zSceneSaveObject writes for the object.
uint32_t zSceneObjectSaveBits(xBase* b);

// The names of the 16 counter objects whose counts the 'CNTR' client keeps.
const char* zSceneSavedCounterName(int32_t index);
constexpr int32_t kSceneSavedCounters = 16;
