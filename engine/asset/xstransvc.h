#pragma once
// Asset service: opens packages by scene id, drives their loading, answers
// lookups by id or by type across all open packages, and unloads them.

#include "engine/package/xpkrsvc.h"

#include <cstdint>

constexpr int XST_SCENE_SLOTS = 16;

// Package kind, in the low two bits of the flags argument.
constexpr uint32_t XST_MAIN = 1;
constexpr uint32_t XST_COMPANION = 2;

struct st_STRAN_SCENE {
    uint32_t scnid;
    int32_t lockid;
    st_PACKER_READ_DATA* spkg;
    int32_t isHOP; // 1 for a companion package
    void* userdata;
    char fnam[256];
};

struct st_STRAN_DATA {
    st_STRAN_SCENE hipscn[XST_SCENE_SLOTS];
    uint32_t loadlock;
};

extern st_STRAN_DATA g_xstdata;
extern st_PACKER_ASSETTYPE* g_typeHandlers;
extern st_PACKER_READ_FUNCS* g_pkrf;
extern int32_t g_straninit;

int32_t xSTStartup(st_PACKER_ASSETTYPE* types);
int32_t xSTShutdown();
int32_t xSTPreLoadScene(uint32_t sid, void* userdata, int32_t flags);
int32_t xSTQueueSceneAssets(uint32_t sid, int32_t flags);
float xSTLoadStep(uint32_t sid);
void xSTDisconnect(uint32_t sid, int32_t flags);
int32_t xSTSwitchScene(uint32_t sid, void* userdata, int32_t (*progress)(void* userdata, float progress));
void xSTUnLoadScene(uint32_t sid, int32_t flags);
void* xSTFindAsset(uint32_t aid, uint32_t* size);
int32_t xSTAssetCountByType(uint32_t type);
void* xSTFindAssetByType(uint32_t type, int32_t index, uint32_t* size);
int32_t xSTGetAssetInfo(uint32_t aid, st_PKR_ASSET_TOCINFO* info);
int32_t xSTGetAssetInfoByType(uint32_t type, int32_t index, st_PKR_ASSET_TOCINFO* info);
int32_t xSTGetAssetInfoInQxV(uint32_t aid, st_PKR_ASSET_TOCINFO* info, uint32_t fileNameHash);
const char* xSTAssetName(uint32_t aid);
const char* xSTAssetName(void* data);
const char* xST_xAssetID_QAVFullPath(uint32_t aid, uint32_t* sid);
const char* xST_xAssetID_QAVFullPath(uint32_t aid);

// Slot helpers.
void XST_reset_raw();
st_STRAN_SCENE* XST_lock_next();
void XST_unlock(st_STRAN_SCENE* sdata);
void XST_unlock_all();
st_STRAN_SCENE* XST_get_rawinst(int32_t index);
int32_t XST_cnt_locked();
st_STRAN_SCENE* XST_nth_locked(int32_t n);
st_STRAN_SCENE* XST_find_bySID(uint32_t sid, int32_t findTheHOP);
char* XST_translate_sid(uint32_t sid, const char* ext);
char* XST_translate_sid_path(uint32_t sid, const char* ext);
int32_t XST_PreLoadScene(st_STRAN_SCENE* sdata, const char* name);

// How many times a main package that is simply not on the disc is looked for
// before the open gives up.
constexpr int XST_MAIN_OPEN_TRIES = 3;
