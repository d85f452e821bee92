#pragma once
// The asset-type table handed to the asset service: which four-character
// asset types exist and which need work when they load or unload.

#include "engine/package/xpkrsvc.h"

// Rows in table order, then an all-zero row. Room for PKR_MAX_TYPES rows.
extern st_PACKER_ASSETTYPE assetTypeHandlers[PKR_MAX_TYPES + 1];

// Hands the table to the asset service.
void zAssetStartup();
void zAssetShutdown();
