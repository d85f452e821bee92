#pragma once
// Package reader: opens a package file, builds its table of contents, loads
// its layers one step at a time in the background and answers lookups.

#include "engine/package/xqavio.h"
#include "engine/util/xOrdArray.h"

#include <cstdint>

constexpr int PKR_PACKAGE_SLOTS = 16;
constexpr int PKR_MAX_TYPES = 128;        // rows of the asset-type table
constexpr int PKR_TYPE_LISTS = PKR_MAX_TYPES + 1; // the last one: types not in the table
constexpr int32_t PKR_SECTOR_SIZE = 32;

// Asset load flags.
constexpr int32_t PKR_LFL_ACTIVE = 0x10000;
constexpr int32_t PKR_LFL_LOADED = 0x80000;
constexpr int32_t PKR_LFL_SHADOWED = 0x100000;
constexpr int32_t PKR_LFL_EMPTY = 0x200000;

// Layer state flags.
constexpr int32_t PKR_LAYER_READING = 0x01000000;
constexpr int32_t PKR_LAYER_DONE = 0x02000000;

// One row of the asset-type table; a table ends with an all-zero row.
struct st_PACKER_ASSETTYPE {
    uint32_t typetag;
    uint32_t tflags;
    int32_t typalign;
    void* (*readXForm)(void* userdata, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize);
    void* (*writeXForm)(void* userdata, uint32_t aid, void* indata, void* outdata, uint32_t insize, uint32_t* outsize);
    int32_t (*assetLoaded)(void* userdata, uint32_t aid, void* indata, int32_t insize);
    void* (*makeData)(void* userdata, uint32_t aid, int32_t* outsize);
    void (*cleanup)(void* userdata, uint32_t aid, void* indata);
    void (*assetUnloaded)(void* indata, uint32_t aid);
    void (*writePeek)(void* userdata, uint32_t aid, void* indata, char* texturePath);
};

struct st_PACKER_READ_DATA;

struct st_PACKER_ATOC_NODE {
    uint32_t aid;
    uint32_t asstype;
    int32_t d_off;
    int32_t d_size;
    int32_t d_pad;
    uint32_t d_chksum;
    int32_t assalign;
    int32_t infoflag;
    int32_t loadflag;
    char* memloc;
    int32_t x_size;
    st_QAVLOADDATA* ownpkg;
    st_PACKER_READ_DATA* ownpr;
    st_PACKER_ASSETTYPE* typeref;
    int32_t ownlayer; // index of the layer that holds it, -1 when none

    const char* Name() const { return "<unknown>"; }
};

struct st_PACKER_LTOC_NODE {
    int32_t laytyp;
    st_XORDEREDARRAY assref;
    uint32_t chksum;
    int32_t laysize;
    char* laymem;
    char* rawmem; // temporary-memory layers: the block as allocated
    int32_t flg_ldstat;
};

struct st_PKR_ASSET_TOCINFO {
    uint32_t aid;
    st_PACKER_ASSETTYPE* typeref;
    uint32_t sector;
    uint32_t plus_offset;
    uint32_t size;
    void* mempos;
};

struct st_PACKER_READ_DATA {
    st_PACKER_ASSETTYPE* types;
    void* userdata;
    uint32_t opts;
    uint32_t pkgver; // "QAVA" once that chunk was read
    int32_t cltver;
    int32_t subver;
    int32_t compatver;
    st_QAVLOADDATA* pkg;
    uint32_t base_sector;
    int32_t lockid;
    char packfile[128];
    int32_t asscnt;
    int32_t laycnt;
    st_XORDEREDARRAY asslist;
    st_XORDEREDARRAY laylist;
    st_PACKER_ATOC_NODE* pool;
    int32_t pool_nextaidx;
    st_XORDEREDARRAY typelist[PKR_TYPE_LISTS];
    int32_t time_made;
    int32_t time_mod;
};

struct st_PACKER_READ_FUNCS {
    uint32_t api_ver;
    st_PACKER_READ_DATA* (*Init)(void* userdata, const char* file, uint32_t opts, int32_t* cltver,
                                 st_PACKER_ASSETTYPE* types);
    void (*Done)(st_PACKER_READ_DATA* pr);
    int32_t (*LoadLayer)(st_PACKER_READ_DATA* pr, int32_t layer);
    uint32_t (*GetAssetSize)(st_PACKER_READ_DATA* pr, uint32_t aid);
    void* (*LoadAsset)(st_PACKER_READ_DATA* pr, uint32_t aid, const char* name, void* unused);
    void* (*AssetByType)(st_PACKER_READ_DATA* pr, uint32_t type, int32_t index, uint32_t* size);
    int32_t (*AssetCount)(st_PACKER_READ_DATA* pr, uint32_t type);
    int32_t (*IsAssetReady)(st_PACKER_READ_DATA* pr, uint32_t aid);
    int32_t (*SetActive)(st_PACKER_READ_DATA* pr, int32_t layer);
    const char* (*AssetName)(st_PACKER_READ_DATA* pr, uint32_t aid);
    uint32_t (*GetBaseSector)(st_PACKER_READ_DATA* pr);
    int32_t (*GetAssetInfo)(st_PACKER_READ_DATA* pr, uint32_t aid, st_PKR_ASSET_TOCINFO* info);
    int32_t (*GetAssetInfoByType)(st_PACKER_READ_DATA* pr, uint32_t type, int32_t index, st_PKR_ASSET_TOCINFO* info);
    int32_t (*PkgHasAsset)(st_PACKER_READ_DATA* pr, uint32_t aid);
    uint32_t (*getPackTimestamp)(st_PACKER_READ_DATA* pr);
    void (*Disconnect)(st_PACKER_READ_DATA* pr);
};

extern st_PACKER_READ_FUNCS g_pkr_read_funcmap;
extern const st_PACKER_READ_FUNCS g_pkr_read_funcmap_original;
extern st_QAVL_READFUNCS* g_qavrf;
extern int32_t pkr_sector_size;

// Runs after the read callbacks of each layer, with the package's user data.
// A reader that carries state from one asset to the next (a world split over
// several assets) ends it there, so nothing crosses into another layer.
typedef void (*PKR_LayerReadDoneCB)(void* userdata);
void PKR_SetLayerReadDone(PKR_LayerReadDoneCB cb);

int32_t PKRStartup();
int32_t PKRShutdown();
st_PACKER_READ_FUNCS* PKRGetReadFuncs(int32_t apiver);
int32_t PKRLoadStep(int32_t unused);
int32_t PKR_LoadStep_Async();

st_PACKER_READ_DATA* PKR_ReadInit(void* userdata, const char* file, uint32_t opts, int32_t* cltver,
                                  st_PACKER_ASSETTYPE* types);
void PKR_ReadDone(st_PACKER_READ_DATA* pr);
int32_t PKR_LoadLayer(st_PACKER_READ_DATA* pr, int32_t layer);
int32_t PKR_SetActive(st_PACKER_READ_DATA* pr, int32_t layer);
void PKR_Disconnect(st_PACKER_READ_DATA* pr);
void* PKR_FindAsset(st_PACKER_READ_DATA* pr, uint32_t aid);
void* PKR_LoadAsset(st_PACKER_READ_DATA* pr, uint32_t aid, const char* name, void* unused);
uint32_t PKR_GetAssetSize(st_PACKER_READ_DATA* pr, uint32_t aid);
int32_t PKR_AssetCount(st_PACKER_READ_DATA* pr, uint32_t type);
void* PKR_AssetByType(st_PACKER_READ_DATA* pr, uint32_t type, int32_t index, uint32_t* size);
int32_t PKR_IsAssetReady(st_PACKER_READ_DATA* pr, uint32_t aid);
int32_t PKR_PkgHasAsset(st_PACKER_READ_DATA* pr, uint32_t aid);
const char* PKR_AssetName(st_PACKER_READ_DATA* pr, uint32_t aid);
uint32_t PKR_GetBaseSector(st_PACKER_READ_DATA* pr);
uint32_t PKR_getPackTimestamp(st_PACKER_READ_DATA* pr);
int32_t PKR_GetAssetInfo(st_PACKER_READ_DATA* pr, uint32_t aid, st_PKR_ASSET_TOCINFO* info);
int32_t PKR_GetAssetInfoByType(st_PACKER_READ_DATA* pr, uint32_t type, int32_t index, st_PKR_ASSET_TOCINFO* info);
uint32_t PKRAssetIDFromInst(void* data);

// Memory for layer blocks and records.
void* PKR_getmem(uint32_t tag, int32_t size, uint32_t subtag, int32_t align);
void* PKR_getmem(uint32_t tag, int32_t size, uint32_t subtag, int32_t align, int32_t temporary, char** raw);
void PKR_relmem(uint32_t tag, int32_t size, void* mem, uint32_t subtag, int32_t temporary);
void PKR_push_memmark();
void PKR_pop_memmark();
