/*
 * Holds a ribbon's settings and counts its joints and strips; init restores the defaults, so the
 * texture and curve have to be set after it.
 */
#include "engine/fx/xFXRibbon.h"

#include "engine/util/xString.h"

void xFXRibbon::init(const char* n, const char*)
{
    name = n;
    set_default_config();
}

void xFXRibbon::set_default_config()
{
    cfg = {1.0f, 5, 6, 0};
    texture = 0;
    curve = nullptr;
    curve_size = 0;
    joints = strips = 0;
}

void xFXRibbon::set_texture(const char* n) { texture = n ? xStrHash(n) : 0; }

void xFXRibbon::set_curve(const curve_node* nodes, uint32_t size)
{
    curve = nodes;
    curve_size = nodes ? size : 0;
}

void xFXRibbon::refresh_config() {}

void xFXRibbon::insert(const xVec3&, const xVec3&, float, float, bool restart)
{
    // The first joint begins a strip even without restart.
    if (restart || joints == 0) ++strips;
    ++joints;
}
