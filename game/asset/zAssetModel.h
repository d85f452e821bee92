#pragma once
// The "MODL" row of the asset-type table: a model asset's clump stream is
// turned into middleware atomics when its package loads, and destroyed when
// it unloads.

#include <cstdint>

void* Model_Read(void* userdata, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize);
void Model_Unload(void* object, uint32_t aid);
