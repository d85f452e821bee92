#pragma once
// Streams over memory or named files, and the chunk format: every chunk
// starts with a 12-byte little-endian header of type, size and version.
// docs/graphics-stream.md describes what the chunks hold.
#include <cstddef>
#include <vector>

#include "sdk/rw/rw_engine.h"
#include "sdk/rw/world/rpworld.h"  // rwID_WORLD

enum RwStreamType { rwNASTREAM = 0, rwSTREAMFILE = 1, rwSTREAMFILENAME = 2, rwSTREAMMEMORY = 3 };
enum RwStreamAccessType { rwNASTREAMACCESS = 0, rwSTREAMREAD = 1, rwSTREAMWRITE = 2, rwSTREAMAPPEND = 3 };

struct RwMemory {
    RwUInt8* start;
    RwUInt32 length;
};

enum RwChunkId : RwUInt32 {
    rwID_STRUCT = 0x01,
    rwID_STRING = 0x02,
    rwID_EXTENSION = 0x03,
    rwID_MATERIAL = 0x07,
    rwID_MATLIST = 0x08,
    rwID_FRAMELIST = 0x0E,
    rwID_GEOMETRY = 0x0F,
    rwID_CLUMP = 0x10,
    rwID_ATOMIC = 0x14,
    rwID_TEXTURENATIVE = 0x15,
    rwID_TEXDICTIONARY = 0x16,
    rwID_GEOMETRYLIST = 0x1A,
    rwID_HANIMPLUGIN = 0x11E,
    rwID_USERDATAPLUGIN = 0x11F,
    rwID_SKINPLUGIN = 0x116,
};
// The version every chunk this library writes carries and every reader wants.
constexpr RwUInt32 rwLIBRARYVERSION = 0x00031000;

struct RwChunkHeaderInfo {
    RwUInt32 type, length, version;
};

struct RwStream {
    RwStreamType type;
    RwStreamAccessType access;
    // Memory streams read from `mem`; write streams collect into `out`.
    const RwUInt8* mem;
    size_t size, pos;
    std::vector<RwUInt8> out;
    void* file;
    // Size of the chunk RwStreamFindChunk last found, while still at its start.
    RwBool haveFound;
    RwUInt32 foundType, foundLength, foundVersion;
    size_t foundPos;
};

// data: an RwMemory for memory streams, the name for file streams.
RwStream* RwStreamOpen(RwStreamType type, RwStreamAccessType access, const void* data);
// For a memory write stream, data (an RwMemory) receives the bytes, allocated
// with the engine's memory functions.
RwBool RwStreamClose(RwStream* stream, void* data);
RwUInt32 RwStreamRead(RwStream* stream, void* buffer, RwUInt32 length);
RwStream* RwStreamWrite(RwStream* stream, const void* buffer, RwUInt32 length);
RwStream* RwStreamSkip(RwStream* stream, RwUInt32 offset);
// Skips chunks until one of the type; false (stream at the end) when none.
RwBool RwStreamFindChunk(RwStream* stream, RwUInt32 type, RwUInt32* lengthOut, RwUInt32* versionOut);
RwBool RwStreamReadChunkHeaderInfo(RwStream* stream, RwChunkHeaderInfo* info);

struct RpClump;
struct RpWorld;
struct RwTexDictionary;

// Each reads the payload of its chunk: straight after RwStreamFindChunk found
// it, or (otherwise) a whole chunk of that type from the current position.
// A damaged chunk is refused with a debug message and null.
RpClump* RpClumpStreamRead(RwStream* stream);
RwTexDictionary* RwTexDictionaryStreamRead(RwStream* stream);
RpWorld* RpWorldStreamRead(RwStream* stream);
// Each writes one whole chunk.
RpClump* RpClumpStreamWrite(RpClump* clump, RwStream* stream);
const RwTexDictionary* RwTexDictionaryStreamWrite(const RwTexDictionary* dict, RwStream* stream);
RpWorld* RpWorldStreamWrite(RpWorld* world, RwStream* stream);
