#pragma once
// The "CRV " rows of the asset-type table: curves are rebuilt as host records
// in temporary memory when their package loads and released when it unloads.

#include <cstdint>

void* Curve_Read(void* userdata, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize);
void Curve_Unload(void* object, uint32_t aid);
