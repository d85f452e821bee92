#pragma once
// Disco floors: tile floors that light up in patterns.

#include "engine/objects/xBase.h"

struct xScene;

struct z_disco_floor {
    xBase base;

    static void init();
    // Scene end: the glow light and the model clone data go.
    static void destroy();
    // The floor's set-up once every object exists, and after every NPC's.
    void setup();
    static void post_setup();
    static void init(void* object, void* asset);
    static void update(xBase* obj, xScene* sc, float dt);
    static void render_all();
    static void effects_render_all();
};
