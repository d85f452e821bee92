#pragma once
// Shared between the package reader's files; not for other modules.

#include "engine/package/xpkrsvc.h"

#include <cstdint>

extern st_PACKER_READ_DATA g_readdatainst[PKR_PACKAGE_SLOTS];
extern uint32_t g_loadlock_pkr;

void PKR_parse_TOC(st_PACKER_READ_DATA* pr, int32_t fileLength);
st_PACKER_ATOC_NODE* PKR_findNode(st_PACKER_READ_DATA* pr, uint32_t aid);
int32_t PKR_typeIndex(const st_PACKER_READ_DATA* pr, const st_PACKER_ATOC_NODE* node);
// The load step forgets a package that is closed under it.
void PKR_forgetLoading(st_PACKER_READ_DATA* pr);
void PKR_LayerMemRelease(st_PACKER_READ_DATA* pr, st_PACKER_LTOC_NODE* layer);
// PKR_getmem without the zero fill, for layer blocks: the disc read fills
// them and the load step clears whatever the read did not reach.
void* PKR_getmemUncleared(uint32_t tag, int32_t size, uint32_t subtag, int32_t align, int32_t temporary, char** raw);

// A layer's block starts at its first asset that is read: one with data that
// was not already found unusable. Measuring and placing must agree on it.
inline bool PKR_assetStartsBlock(const st_PACKER_ATOC_NODE* a) {
    return a->d_off > 0 && a->d_size > 0 && !(a->loadflag & PKR_LFL_EMPTY);
}

// Whether an asset lies inside a block of `size` bytes read from `base`.
inline bool PKR_assetInsideBlock(const st_PACKER_ATOC_NODE* a, const st_PACKER_ATOC_NODE* base, int32_t size) {
    return a->d_off >= base->d_off && int64_t(a->d_off) - base->d_off + a->d_size <= size;
}
