#pragma once
// An array of objects a module makes itself from all the assets of one type,
// before the scene's object pass stores them.

#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xObjAsset.h"

#include <cstdint>

template <typename T>
struct zOwnerArray {
    T* items = nullptr;
    uint16_t count = 0;

    void init(uint32_t assetType, uint8_t baseType) {
        int32_t n = xSTAssetCountByType(assetType);
        items = nullptr;
        count = 0;
        if (n <= 0) return;
        items = static_cast<T*>(xMemAlloc(gActiveHeap, n * sizeof(T), 0));
        if (!items) return;
        count = static_cast<uint16_t>(n);
        for (int32_t i = 0; i < n; ++i) {
            uint32_t size = 0;
            void* asset = xSTFindAssetByType(assetType, i, &size);
            if (xObjAssetPrepare(assetType, asset, size)) xBaseInit(&items[i].base, static_cast<const xBaseAsset*>(asset));
            items[i].base.baseType = baseType;
        }
    }

    T* get(uint16_t n) const { return (items && n < count) ? &items[n] : nullptr; }
};
