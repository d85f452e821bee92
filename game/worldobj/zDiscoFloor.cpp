#include "game/worldobj/zDiscoFloor.h"

void z_disco_floor::init() {}

void z_disco_floor::init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void z_disco_floor::update(xBase*, xScene*, float) {}
void z_disco_floor::render_all() {}
void z_disco_floor::effects_render_all() {}

// No glow light or clone data is made yet.
void z_disco_floor::destroy() {}
void z_disco_floor::setup() {}
void z_disco_floor::post_setup() {}
