#pragma once
// Graphics middleware: engine life cycle, video modes, engine plug-ins, the
// memory and file function records, and free lists.
#include <cstddef>
#include <cstdint>

// --- basic types -----------------------------------------------------------
typedef int32_t RwInt32;
typedef uint32_t RwUInt32;
typedef int16_t RwInt16;
typedef uint16_t RwUInt16;
typedef int8_t RwInt8;
typedef uint8_t RwUInt8;
typedef float RwReal;
typedef char RwChar;
typedef int32_t RwBool;

// --- memory and file function records ----------------------------------------
struct RwMemoryFunctions {
    void* (*rwmalloc)(size_t size);
    void (*rwfree)(void* mem);
    void* (*rwrealloc)(void* mem, size_t newSize);
    void* (*rwcalloc)(size_t count, size_t size);
};

// The engine reads every named file through these (a device may replace them).
struct RwFileFunctions {
    RwBool (*exists)(const RwChar* name);
    void* (*open)(const RwChar* name, const RwChar* access);
    int (*close)(void* file);
    size_t (*read)(void* addr, size_t size, size_t count, void* file);
    size_t (*write)(const void* addr, size_t size, size_t count, void* file);
    RwChar* (*gets)(RwChar* buffer, int maxLen, void* file);
    int (*puts)(const RwChar* buffer, void* file);
    int (*eof)(void* file);
    int (*seek)(void* file, long offset, int origin);
    int (*flush)(void* file);
    int (*tell)(void* file);
};

// --- engine life cycle -------------------------------------------------------
// Display configuration handed to RwEngineOpen through its display id.
struct GXRenderModeObj;
struct RwDeviceConfig {
    const GXRenderModeObj* renderMode;
    RwUInt32 reserved;
    RwUInt32 fifoSize;
};

struct RwEngineOpenParams {
    void* displayID;  // points at an RwDeviceConfig
};

// Fails when already initialised or when the memory record lacks a function.
RwBool RwEngineInit(const RwMemoryFunctions* memFuncs, RwUInt32 initFlags, RwUInt32 resArenaSize);
RwBool RwResourcesSetArenaSize(RwUInt32 size);
RwUInt32 RwResourcesGetArenaSize();
// Runs the engine plug-ins' constructors; needs a display configuration.
RwBool RwEngineOpen(RwEngineOpenParams* params);
RwBool RwEngineStart();
RwBool RwEngineStop();
// Runs the engine plug-ins' destructors.
RwBool RwEngineClose();
RwBool RwEngineTerm();

enum RwEngineStatus { rwENGINESTATUSIDLE, rwENGINESTATUSINITED, rwENGINESTATUSOPENED, rwENGINESTATUSSTARTED };
RwEngineStatus RwEngineGetStatus();

// Memory functions the engine was started with (null before RwEngineInit).
const RwMemoryFunctions* RwEngineGetMemoryFunctions();
// The file functions in force; a device plug-in may change them in place.
RwFileFunctions* RwEngineGetFileFunctions();

// --- video modes -------------------------------------------------------------
enum RwVideoModeFlag { rwVIDEOMODEEXCLUSIVE = 0x1, rwVIDEOMODEINTERLACE = 0x2, rwVIDEOMODEFFINTERLACE = 0x4 };
struct RwVideoMode {
    RwInt32 width;
    RwInt32 height;
    RwInt32 depth;
    RwUInt32 flags;
    RwInt32 refRate;
    RwInt32 format;
};
RwInt32 RwEngineGetNumVideoModes();
RwInt32 RwEngineGetCurrentVideoMode();
// Fills modeinfo for a mode index; null for an index out of range or before open.
RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* modeinfo, RwInt32 modeIndex);

// --- engine plug-ins ---------------------------------------------------------
typedef void* (*RwPluginObjectConstructor)(void* object, RwInt32 offsetInObject, RwInt32 sizeInObject);
typedef void* (*RwPluginObjectDestructor)(void* object, RwInt32 offsetInObject, RwInt32 sizeInObject);

// The plug-in id of a device's own module (the disc file system uses it).
inline constexpr RwUInt32 rwID_DEVICEMODULE = 0x0A;

// Reserves size bytes of engine data for the plug-in; returns their offset,
// or -1 when the engine is not initialised-but-closed, the id is taken or
// the space is spent.
RwInt32 RwEngineRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB);
// The engine data block the plug-in offsets point into (null before open).
void* RwEngineGetPluginData();
RwInt32 RwEngineGetPluginOffset(RwUInt32 pluginID);

// World and toolkit plug-ins the game attaches before the engine opens.
RwBool RpWorldPluginAttach();
RwBool RpCollisionPluginAttach();
RwBool RpSkinPluginAttach();
RwBool RpHAnimPluginAttach();
RwBool RpMatFXPluginAttach();
RwBool RpUserDataPluginAttach();
RwBool RpPTankPluginAttach();

// --- free lists --------------------------------------------------------------
// Fixed-size records in blocks of entriesPerBlock from the engine's memory
// functions; alignment is a power of two (0 means the natural alignment).
struct RwFreeList;
RwFreeList* RwFreeListCreate(RwInt32 entrySize, RwInt32 entriesPerBlock, RwInt32 alignment, RwUInt32 hint);
RwBool RwFreeListDestroy(RwFreeList* freelist);
void* RwFreeListAlloc(RwFreeList* freelist, RwUInt32 hint);
RwFreeList* RwFreeListFree(RwFreeList* freelist, void* entry);
// Entries currently handed out.
RwInt32 RwFreeListGetUsedCount(const RwFreeList* freelist);

// --- texture calls start-up makes ---------------------------
// Held here until the texture and render-state modules declare them.
struct RwTexture;
// Looks a texture up by name while streams are read; null when there is none.
typedef RwTexture* (*RwTextureCallBackRead)(const RwChar* name, const RwChar* maskName);
RwBool RwTextureSetReadCallBack(RwTextureCallBackRead callback);
RwTextureCallBackRead RwTextureGetReadCallBack();
RwBool RwTextureSetMipmapping(RwBool enable);
RwBool RwTextureGetMipmapping();
RwBool RwTextureSetAutoMipmapping(RwBool enable);
RwBool RwTextureGetAutoMipmapping();

// Render states live in their own module.
#include "sdk/rw/rw_renderstate.h"
