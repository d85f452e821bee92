#pragma once
// The asset-type table handed to the asset service: which four-character
// asset types exist and which need work when they load or unload.

#include "engine/package/xpkrsvc.h"

// Rows in table order, then an all-zero row. Room for PKR_MAX_TYPES rows.
extern st_PACKER_ASSETTYPE assetTypeHandlers[PKR_MAX_TYPES + 1];

// Hands the table to the asset service.
void zAssetStartup();
void zAssetShutdown();

// Texture assets ("RWTX"): the first texture of the asset's dictionary stream,
// filtered trilinear; null when the bytes hold none.
void* RWTX_Read(void* userdata, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize);
void TextureRW3_Unload(void* indata, uint32_t aid);

// Unload callbacks of rows that read nothing themselves.
void Anim_Unload(void* indata, uint32_t aid);
void LightKit_Unload(void* indata, uint32_t aid);
void MovePoint_Unload(void* indata, uint32_t aid);
