#pragma once
// Laser-bolt emitters: fast straight bolts that fly from their origin, stop
// at the first thing in their way, damage it once, fade with distance and
// end at a kill distance, with effects at seven moments of their flight.
#include <cstdint>

#include "engine/fx/xStaticQueue.h"
#include "engine/math/xMath3.h"

struct RwRaster;
struct RwTexture;
struct xBase;
struct xParEmitter;
class xDecalEmitter;

class xLaserBoltEmitter {
public:
    enum fx_when_enum {
        FX_WHEN_FIRE = 0,
        FX_WHEN_IMPACT,
        FX_WHEN_BIRTH,  // emerging: the tail still at the origin
        FX_WHEN_DEATH,  // impacting: the tail not yet at the hit
        FX_WHEN_HEAD,
        FX_WHEN_TAIL,
        FX_WHEN_KILL,
        MAX_FX_WHEN
    };
    enum effect_type { FX_TYPE_PARTICLE = 0, FX_TYPE_DECAL = 1, FX_TYPE_DECAL_DIST = 2, FX_TYPE_CALLBACK = 3 };
    enum effect_orient { FX_ORIENT_DEFAULT = 0, FX_ORIENT_PATH = 1, FX_ORIENT_IPATH = 2, FX_ORIENT_HIT_NORM = 3 };

    struct config {
        float radius;  // the strip's width
        float length;
        float vel;
        float fade_dist;
        float kill_dist;
        float safe_dist;
        float rand_ang;
        float hit_radius;  // not used
        float uv[4];       // u at the tail, v one side, u at the head, v the other side
        int32_t hit_interval;
        float damage;
    } cfg;

    struct bolt {
        xVec3 origin;
        xVec3 dir;
        xVec3 loc;
        xVec3 hit_norm;
        float dist;
        float hit_dist;
        float prev_dist;
        float prev_check_dist;
        xBase* hit_ent;
        float emitted;
    };

    typedef void (*effect_callback)(bolt& b, void* context, float from, float to, float dt);
    struct effect_data {
        effect_type type;
        effect_orient orient;
        float rate;
        union {
            xParEmitter* par;
            xDecalEmitter* decal;
            effect_callback callback;
        };
        void* context;
        float irate;
    };

    static_queue<bolt> bolts;
    float ialpha;
    RwRaster* bolt_raster;
    int32_t update_count;
    effect_data* fx[MAX_FX_WHEN];
    uint32_t fxsize[MAX_FX_WHEN];

    void init(uint32_t max_bolts, const char* name);
    void set_texture(const char* name);
    void set_texture(uint32_t id);
    void set_texture(RwTexture* t);
    void set_texture(RwRaster* r);
    void refresh_config();
    void attach_effects(fx_when_enum when, effect_data* effects, uint32_t count);
    void emit(const xVec3& origin, const xVec3& dir);
    void update(float dt);
    void render();
    void reset();

private:
    void collide_update(bolt& b);
    void emit_fx(bolt& b, fx_when_enum when, float from, float to, float dt);
};
