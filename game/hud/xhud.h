#pragma once
// HUD widgets loaded as dynamic object types, and the game HUD's drawing.
#include <cstddef>

#include "engine/objects/xBase.h"

struct xAnimTable;
struct xDynAsset;

namespace xhud {

// Dynamic-type loads: the object record, its asset and the asset's size.
struct font_meter_widget {
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
};
struct model_widget {
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
};
struct text_widget {
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
};
struct unit_meter_widget {
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
};

}  // namespace xhud

namespace zhud {
void init();
void setup();
void update(float dt);
void render();
void destroy();
}

// The HUD models' idle animation table; null until tables can be built.
xAnimTable* XHUD_AnimTable_Idle();

// Base init and an event handler that accepts every event: what a dynamic
// object needs before its own fields exist.
void xDynLoadBase(xBase& data, const xDynAsset& asset);
