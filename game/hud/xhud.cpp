/*
 * Gives HUD scene objects their base part only: each load passes its asset to xDynLoadBase, which
 * initialises the xBase and installs a handler that answers 1 to every event.
 */
#include "game/hud/xhud.h"

namespace {

int32_t AcceptEvent(xBase*, xBase*, uint32_t, const float*, xBase*) { return 1; }

}  // namespace

// Every dynamic asset starts with the object asset header.
void xDynLoadBase(xBase& data, const xDynAsset& asset) {
    xBaseInit(&data, reinterpret_cast<const xBaseAsset*>(&asset));
    data.eventHandler = AcceptEvent;
}

namespace xhud {

// No widget is built and the size is ignored, so a short asset is handled like a full one.
void font_meter_widget::load(xBase& data, xDynAsset& asset, size_t) { xDynLoadBase(data, asset); }
void model_widget::load(xBase& data, xDynAsset& asset, size_t) { xDynLoadBase(data, asset); }
void text_widget::load(xBase& data, xDynAsset& asset, size_t) { xDynLoadBase(data, asset); }
void unit_meter_widget::load(xBase& data, xDynAsset& asset, size_t) { xDynLoadBase(data, asset); }

}  // namespace xhud

void zhud::render() {}

xAnimTable* XHUD_AnimTable_Idle() { return nullptr; }

void zhud::init() {}
void zhud::setup() {}
void zhud::update(float) {}
void zhud::destroy() {}
