#pragma once
// Text, talk (dialogue) and task boxes: dynamic object types with module
// start-up and per-frame passes.
#include <cstddef>

#include "engine/objects/xBase.h"

class xSerial;
struct xDynAsset;
struct xScene;

struct ztextbox {
    xBase base;
    static void init();
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
    static void update_all(xScene& scene, float dt);
    static void render_all();
};

struct ztalkbox {
    xBase base;
    static void init();
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
    static void update_all(xScene& scene, float dt);
    static void render_all();
    static void reset_all();
};

struct ztaskbox {
    xBase base;
    uint8_t state;
    static void init();
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
    void read(xSerial& s);
    void write(xSerial& s);
};
