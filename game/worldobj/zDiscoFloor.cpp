/*
 * Plays light patterns on a floor whose tiles each exist as three entities: off, in transition and
 * on. load reads the asset, setup finds the entities by numbered names, and update steps through
 * the states, showing one entity of the three per tile. Patterns are packed as two-bit codes, four
 * tiles to a byte; the active mask holds what is lit now and the next mask what is coming.
 * render_all draws the tiles and notes which are out of view, and effects_render_all relies on
 * those notes for the glow copies, so it has to come second. The glow light, the random bits and
 * the damage surface are shared by all floors.
 */
#include "game/worldobj/zDiscoFloor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/game_services.h"
#include "engine/scene/xScene.h"
#include "engine/light/xLightKit.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/lod/zLOD.h"
#include "game/player/zEntPlayer.h"
#include "game/render/zRenderState.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntSimpleObj.h"
#include "game/worldobj/zSurface.h"
#include "platform/model/iModel.h"
#include "sdk/os/os.h"
#include "sdk/rw/rw.h"

namespace {

constexpr uint8_t kBaseDisco = 56;
constexpr float kPi = 3.14159265f;

enum : uint32_t {
    kEnable = 1,
    kDisable = 2,
    kReset = 10,
    kSetState = 422,
    kSetStateRange = 434,
    kSetStateDelay = 435,
    kSetTransitionDelay = 436,
};

// Pitch steps for play_sound, which plays these five in order and picks from blues_scale at random
// in between.
const int32_t close_encounters[5] = {2, 4, 0, -12, -5};
const int32_t blues_scale[6] = {-12, -8, -5, 0, 2, 4};

// The shared random bits of code 2: one 32-bit draw serves 32 tiles.
uint32_t sRandomBits = 0;
// 32 means the word is used up, so the first random tile draws a new one.
uint32_t sRandomIndex = 32;

// The glow passes' light: one white ambient light, built in place as a kit
// asset would be.
struct GlowKit {
    xLightKit kit;
    xLightKitLight light;
};
GlowKit glow_light;
bool sGlowMade = false;

// One hurtful copy of the default surface serves every floor whose "on"
// tiles have none.
xSurface sDamageSurface;
zSurfaceProps sDamageProps;
uint8_t sDamageAsset[zSurfaceAssetSize];
bool sDamageMade = false;

// The glow light is filled in with its bytes swapped, the order of a stored asset, before
// xLightKit_Prepare gets it.
uint32_t be(uint32_t v) { return __builtin_bswap32(v); }
uint32_t beF(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return be(u);
}

void destroy_glow_light();

void create_glow_light() {
    // A scene entered without the last one's exit still has its light.
    destroy_glow_light();
    std::memset(&glow_light, 0, sizeof(glow_light));
    glow_light.kit.lightCount = be(1);
    glow_light.light.type = be(1);
    for (float& c : glow_light.light.color) {
        // The swapped value is copied as bits and not assigned as a float: 1.0 is 0x3F800000, and
        // swapped it becomes 0x0000803F, a denormal that float handling may flush to zero.
        const uint32_t w = beF(1.0f);
        std::memcpy(&c, &w, 4);
    }
    xLightKit_Prepare(&glow_light, sizeof(glow_light));
    sGlowMade = true;
}

void destroy_glow_light() {
    if (sGlowMade) xLightKit_Destroy(&glow_light.kit);
    sGlowMade = false;
}

// Built at the first request and reused until destroy clears sDamageMade. Surface, properties and
// asset bytes are all copied, because changing the damage byte through the default surface's own
// pointers would change the default for everything that uses it.
xSurface* damageSurface() {
    if (sDamageMade) return &sDamageSurface;
    const xSurface* def = zSurfaceGetDefault();
    if (def) sDamageSurface = *def;
    else std::memset(&sDamageSurface, 0, sizeof(sDamageSurface));
    std::memset(sDamageAsset, 0, sizeof(sDamageAsset));
    if (def && def->props) {
        sDamageProps = *def->props;
        if (def->props->asset) std::memcpy(sDamageAsset, def->props->asset, sizeof(sDamageAsset));
    } else {
        std::memset(&sDamageProps, 0, sizeof(sDamageProps));
    }
    sDamageAsset[8] = 4;  // the damage kind
    sDamageProps.asset = sDamageAsset;
    sDamageSurface.props = &sDamageProps;
    sDamageMade = true;
    return &sDamageSurface;
}

float distSq(const xVec3& a, const xVec3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

RpWorld* sceneWorld() {
    zScene* s = globals.sceneCur;
    return s && s->env && s->env->geom ? s->env->geom->world : nullptr;
}

// Calls f for each disco floor of the current scene that has an asset; with no scene or no object
// list it does nothing.
template <typename F>
void forEachFloor(F f) {
    zScene* s = globals.sceneCur;
    if (!s || !s->objects) return;
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        if (b && b->baseType == kBaseDisco && reinterpret_cast<z_disco_floor*>(b)->asset)
            f(*reinterpret_cast<z_disco_floor*>(b));
    }
}

// A tile drawn straight through its geometry: its world sphere is the tile's,
// its matrix the model's (scaled, lifted for a glow copy). The material's
// colour and alpha stay as the caller set them, so a glow copy keeps its
// faint alpha.
void render_model(xModelInstance* m, const xSphere& sphere, float lift = 0.0f) {
    if (!m || !m->data || !m->mat) return;
    m->data->worldBoundingSphere = {{sphere.center.x, sphere.center.y, sphere.center.z}, sphere.r};
    m->data->worldSpherePlaced = 1;
    // The scale and lift go into a copy of the matrix, so the entity's own placement isn't
    // disturbed. A scale.x of 0 stands for no scaling.
    xMat4x3 frame = m->mat[0];
    if (m->scale.x != 0.0f) {
        frame.right *= m->scale.x;
        frame.up *= m->scale.y;
        frame.at *= m->scale.z;
    }
    frame.pos.y += lift;
    iModelRender(m->data, reinterpret_cast<RwMatrixTag*>(&frame));
}

}  // namespace

// The low bound is tested first, so a value at or below it gives low whatever high is.
uint32_t range_limit(uint32_t v, uint32_t low, uint32_t high) { return v <= low ? low : v < high ? v : high; }
int32_t range_limit(int32_t v, int32_t low, int32_t high) { return v <= low ? low : v < high ? v : high; }

// Tile i sits in byte i / 4 at bit 2 * (i % 4): a byte of 0xE4 holds the codes 0, 1, 2 and 3 for
// its four tiles, and tile 6 is found in byte 1 at bit 4. A random code is answered with 0 or 1
// and uses up a shared bit, so asking twice for the same tile can give different answers.
uint32_t z_disco_floor::get_tile(const uint8_t* mask, uint32_t i) {
    const uint32_t code = (mask[i / 4] >> (2 * (i % 4))) & 3;
    if (code != kDiscoRandom) return code;
    if (++sRandomIndex >= 32) {
        sRandomIndex = 0;
        sRandomBits = xrand();
    }
    return (sRandomBits >> sRandomIndex) & 1;
}

// Only the two bits of this tile change; its three neighbours in the byte are kept.
void z_disco_floor::set_tile(uint8_t* mask, uint32_t i, uint32_t code) {
    const uint32_t shift = 2 * (i % 4);
    mask[i / 4] = static_cast<uint8_t>((mask[i / 4] & ~(3u << shift)) | ((code & 3) << shift));
}

void z_disco_floor::reset_random() {
    sRandomBits = 0;
    sRandomIndex = 32;
}

void z_disco_floor::init() { create_glow_light(); }

void z_disco_floor::destroy() {
    destroy_glow_light();
    // The next request copies the default surface again, so the copy doesn't carry over from the
    // previous scene.
    sDamageMade = false;
}

void z_disco_floor::init(void* object, void* asset) {
    z_disco_floor* f = static_cast<z_disco_floor*>(object);
    f->load(*static_cast<const z_disco_floor_asset*>(asset));
}

void z_disco_floor::load(const z_disco_floor_asset& a) {
    xBaseInit(&base, &a.base);
    base.baseType = kBaseDisco;
    asset = &a;
    base.eventHandler = event_handler;
    base.links = a.base.linkCount ? reinterpret_cast<const xLinkAsset*>(&a + 1) : nullptr;
    // The asset's offsets and counts were checked when it was prepared: a
    // name that did not fit left no tiles, a table that did not fit no states.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(&a) + 8;
    prefix[0] = reinterpret_cast<const char*>(at + a.off_name);
    prefix[1] = reinterpret_cast<const char*>(at + a.transition_name);
    prefix[2] = reinterpret_cast<const char*>(at + a.on_name);
    tiles_size = a.tile_count;
    for (tile_data*& t : tiles) t = nullptr;
    state_masks = nullptr;
    if (a.state_count) {
        state_masks = static_cast<const uint8_t**>(xMemAlloc(gActiveHeap, sizeof(uint8_t*) * a.state_count, 0));
        const uint32_t* table = reinterpret_cast<const uint32_t*>(at + a.state_table);
        for (uint32_t i = 0; state_masks && i < a.state_count; ++i) state_masks[i] = at + table[i];
    }
    // At least one byte is asked for, so a floor without tiles still gets real buffers and a null
    // result can only mean a failed allocation.
    const uint32_t bytes = std::max<uint32_t>(state_byte_size(), 1);
    active_state_mask = static_cast<uint8_t*>(xMemAlloc(gActiveHeap, bytes, 0));
    next_state_mask = static_cast<uint8_t*>(xMemAlloc(gActiveHeap, bytes, 0));
    // Without its buffers the floor is treated as one without tiles, which keeps it from being
    // enabled.
    if (!active_state_mask || !next_state_mask || (a.state_count && !state_masks)) tiles_size = 0;
    // A negative delay in the asset selects the default: 0.25 for a transition, 1 for a state.
    transition_delay = a.transition_delay < 0.0f ? 0.25f : a.transition_delay;
    state_delay = a.state_delay < 0.0f ? 1.0f : a.state_delay;
    enabled = false;
    culled = glow_culled = false;
    sound_delay = 0.0f;
    // Starts between -5 and -10. play_sound counts up before it plays, so a start of -5 gives four
    // random notes, at -4 to -1, before the fixed tune at 0 to 4.
    curr_note = static_cast<int32_t>(-5.0f * xurand() - 5.0f);
}

// Splits a name such as "tile007" into the prefix "tile", written to out, and the number 7, which
// is returned. A name without trailing digits gives 0.
uint32_t z_disco_floor::object_prefix(const char* name, char* out, size_t room) {
    // The prefix is the name without its trailing digits, cut short enough
    // that a number of four digits still fits the name buffer.
    const size_t len = std::strlen(name);
    size_t digits = len;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    uint32_t first = 0;
    // At most nine digits are read, because 999999999 still fits in 32 bits and a tenth digit
    // could overflow.
    for (size_t i = digits; i < len && i < digits + 9; ++i) first = first * 10 + uint32_t(name[i] - '0');
    const size_t preLen = std::min(digits, room - 1);
    std::memcpy(out, name, preLen);
    out[preLen] = 0;
    return first;
}

void z_disco_floor::find_tiles(int32_t variant) {
    tile_data* out = tiles[variant];
    const char* name = prefix[variant];
    char pre[240];
    const uint32_t firstNumber = object_prefix(name, pre, sizeof(pre));
    uint32_t found = 0;
    for (uint32_t i = 0; i < tiles_size; ++i) {
        out[i].entity = nullptr;
        const uint32_t n = firstNumber + i;
        // The zero padding of the names isn't known, so number 7 is tried as 7, 07, 007 and 0007
        // until an entity with a model turns up.
        for (int width = 1; width <= 4 && !out[i].entity; ++width) {
            char buf[256];
            std::snprintf(buf, sizeof(buf), "%s%0*u", pre, width, n);
            xBase* b = zSceneFindObject(xStrHash(buf));
            if (b && (b->flags & XBASE_ENTITY) && reinterpret_cast<xEnt*>(b)->model) out[i].entity = reinterpret_cast<xEnt*>(b);
        }
        // The run ends at the first gap. Entries after it are never filled in, which is why
        // tiles_size has to drop to the number found.
        if (!out[i].entity) break;
        ++found;
    }
    // Every variant keeps only the tiles all three have.
    if (found < tiles_size) {
        OSReport("disco floor 0x%08X: tile %u of \"%s\" is missing; %u tiles kept\n", base.id, found, name, found);
        tiles_size = found;
    }
}

void z_disco_floor::setup() {
    if (!asset) return;
    if (tiles_size == 0) {
        prefix[0] = prefix[1] = prefix[2] = "";
        reset();
        return;
    }
    tile_data* all = static_cast<tile_data*>(xMemAlloc(gActiveHeap, sizeof(tile_data) * 3 * tiles_size, 0));
    if (!all) {
        tiles_size = 0;
        reset();
        return;
    }
    // The three parts are laid out before find_tiles can lower tiles_size. With 10 tiles they
    // start at 0, 10 and 20 and stay there even if only 8 tiles are kept.
    for (int k = 0; k < 3; ++k) tiles[k] = all + k * tiles_size;
    for (int k = 0; k < 3; ++k) find_tiles(k);
    if (tiles_size == 0) {
        reset();
        return;
    }
    for (uint32_t i = 0; i < tiles_size; ++i) {
        xModelInstance* m = tiles[2][i].entity->model;
        // A tile without a surface of its own gets the shared damaging copy.
        if (!m->surf) m->surf = damageSurface();
        else if (m->surf->props && m->surf->props->asset)
            const_cast<uint8_t*>(m->surf->props->asset)[8] = 4;
    }
    for (int k = 0; k < 3; ++k)
        for (uint32_t i = 0; i < tiles_size; ++i) {
            xBase* b = reinterpret_cast<xBase*>(tiles[k][i].entity);
            if (b->baseType == 11) reinterpret_cast<zEntSimpleObj*>(b)->sflags = 16;
        }
    // The order matters: the bound is built from the tile spheres, and reset comes last because it
    // shows the first state through the finished tile table.
    refresh_spheres();
    refresh_bound();
    refresh_cull_dist();
    reset();
}

void z_disco_floor::post_setup() {}

void z_disco_floor::refresh_spheres() {
    for (int k = 0; k < 3; ++k)
        for (uint32_t i = 0; i < tiles_size; ++i) {
            xModelInstance* m = tiles[k][i].entity->model;
            // The result isn't used; the call comes before the atomic's world sphere is read for
            // the model's current matrix.
            iModelCull(m->data, reinterpret_cast<RwMatrixTag*>(m->mat));
            RwSphere* s = RpAtomicGetWorldBoundingSphere(m->data);
            xSphere sp = {{s->center.x, s->center.y, s->center.z}, s->radius};
            // A sphere has only one radius, so the largest of the three scales is used to cover
            // the tile along each axis.
            if (m->scale.x != 0.0f) sp.r *= std::max({m->scale.x, m->scale.y, m->scale.z});
            // Raising the centre and growing the radius by 0.1 each moves the top up by 0.2 and
            // leaves the bottom in place. That makes room for the highest glow copy, which is
            // lifted by 0.2 at full pulse.
            sp.center.y += 0.1f;
            sp.r += 0.1f;
            tiles[k][i].sphere = sp;
        }
}

// Tries three centres, the mean of the tile centres, the middle of their box and the point halfway
// between, and keeps the one that needs the smallest radius to hold every tile sphere. It divides
// by the number of tiles, so it must not run on an empty floor; setup returns before that.
void z_disco_floor::refresh_bound() {
    const uint32_t n = 3 * tiles_size;
    xVec3 mean = {0, 0, 0};
    xVec3 lo = {1e38f, 1e38f, 1e38f}, hi = {-1e38f, -1e38f, -1e38f};
    for (int k = 0; k < 3; ++k)
        for (uint32_t i = 0; i < tiles_size; ++i) {
            const xSphere& s = tiles[k][i].sphere;
            mean = {mean.x + s.center.x, mean.y + s.center.y, mean.z + s.center.z};
            lo = {std::min(lo.x, s.center.x - s.r), std::min(lo.y, s.center.y - s.r), std::min(lo.z, s.center.z - s.r)};
            hi = {std::max(hi.x, s.center.x + s.r), std::max(hi.y, s.center.y + s.r), std::max(hi.z, s.center.z + s.r)};
        }
    mean = {mean.x / float(n), mean.y / float(n), mean.z / float(n)};
    const xVec3 box = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    const xVec3 mid = {(mean.x + box.x) * 0.5f, (mean.y + box.y) * 0.5f, (mean.z + box.z) * 0.5f};
    auto radius = [&](const xVec3& c) {
        float r = 0.0f;
        for (int k = 0; k < 3; ++k)
            for (uint32_t i = 0; i < tiles_size; ++i)
                r = std::max(r, std::sqrt(distSq(c, tiles[k][i].sphere.center)) + tiles[k][i].sphere.r);
        return r;
    };
    const float rm = radius(mean), rb = radius(box), rd = radius(mid);
    if (rm <= rb && rm <= rd) bound = {mean, rm};
    else if (rb <= rd) bound = {box, rb};
    else bound = {mid, rd};
}

void z_disco_floor::refresh_cull_dist() {
    if (!tiles_size) {
        glow_dist = cull_dist = 0.0f;
        return;
    }
    // The first off tile speaks for the whole floor. The table's distances are squared, hence the
    // roots; without a table the limits are 25 for the glow and 100 for the floor.
    const zLODTable* lod = zLOD_Get(tiles[0][0].entity);
    if (lod) {
        glow_dist = std::sqrt(lod->lodDist[0]);
        cull_dist = std::sqrt(lod->noRenderDist);
    } else {
        glow_dist = 25.0f;
        cull_dist = 100.0f;
    }
}

void z_disco_floor::enable() { enabled = tiles_size != 0 && asset && asset->state_count != 0; }

void z_disco_floor::reset() {
    culled = false;
    // The pulse starts at a random point of its cycle, so floors needn't glow in step.
    pulse_time = 2.0f * kPi * xurand();
    transition_delay = asset->transition_delay < 0.0f ? 0.25f : asset->transition_delay;
    state_delay = asset->state_delay < 0.0f ? 1.0f : asset->state_delay;
    min_state = 0;
    max_state = asset->state_count ? asset->state_count - 1 : 0;
    state_counter = 0;
    // A floor with no states shows nothing and stays off.
    enabled = (asset->flags & 0x2) && tiles_size != 0 && asset->state_count != 0;
    if (!asset->state_count) {
        enabled = false;
        return;
    }
    // The state is set at once, without a transition, so both masks and the shown entities agree
    // from the start.
    set_state(0, true);
}

// Random codes are settled here, once per change of state. Afterwards the masks are read directly,
// because going through get_tile could draw again and make tiles flicker.
void z_disco_floor::translate_mask(uint8_t* dst, const uint8_t* src) const {
    for (uint32_t i = 0; i < tiles_size; ++i) z_disco_floor::set_tile(dst, i, z_disco_floor::get_tile(src, i));
}

void z_disco_floor::set_state(uint32_t s, bool immediate) {
    if (!asset || !asset->state_count) return;
    s = s < min_state ? min_state : s > max_state ? max_state : s;
    next_state = s;
    translate_mask(next_state_mask, state_masks[s]);
    if (immediate) {
        state = s;
        // A transition time equal to the delay counts as finished, so update goes straight on to
        // timing the state; 0 below starts a transition instead.
        transition_time = transition_delay;
        std::memcpy(active_state_mask, next_state_mask, state_byte_size());
    } else {
        transition_time = 0.0f;
    }
    state_time = 0.0f;
    refresh_state();
}

void z_disco_floor::set_state_range(int32_t first, int32_t last, bool immediate) {
    if (!asset || !asset->state_count) return;
    const int32_t top = int32_t(asset->state_count - 1);
    const int32_t f = range_limit(first, 0, top);
    // The last state is limited from f upwards, so a reversed range shrinks to one state: 5 to 2
    // on a floor with eight states becomes 5 to 5.
    const int32_t l = range_limit(last, f, top);
    // Asking for the range already in use changes nothing and leaves a running transition alone.
    if (uint32_t(f) == min_state && uint32_t(l) == max_state) return;
    min_state = uint32_t(f);
    max_state = uint32_t(l);
    // The state is changed only when it falls outside the new range. A floor in transition is
    // judged by the state it is heading for.
    const uint32_t v = immediate ? state : next_state;
    const uint32_t lim = range_limit(v, min_state, max_state);
    if (lim != v) set_state(lim, immediate);
}

// During a transition a tile that will be off goes off at once, one that is on and stays on keeps
// its on model, and one about to light up shows the transition model. Once settled, only the on
// and off models are used.
void z_disco_floor::refresh_state() {
    const bool settled = state == next_state;
    for (uint32_t i = 0; i < tiles_size; ++i) {
        const uint32_t cur = (active_state_mask[i / 4] >> (2 * (i % 4))) & 3;
        uint32_t variant;
        if (settled) variant = cur == kDiscoOn ? 2 : 0;
        else {
            const uint32_t next = (next_state_mask[i / 4] >> (2 * (i % 4))) & 3;
            variant = next == kDiscoOff ? 0 : cur == kDiscoOn ? 2 : 1;
        }
        set_object_state(i, variant);
    }
}

void z_disco_floor::set_object_state(uint32_t i, uint32_t variant) {
    if (!tiles[0]) return;
    // One entity per tile is made visible and the other two are hidden, with their chkby bits
    // cleared as well. The grid is told after the flags have changed.
    for (uint32_t k = 0; k < 3; ++k) {
        xEnt* e = tiles[k][i].entity;
        if (!e) continue;
        if (k == variant) {
            e->flags |= XENT_VISIBLE;
            e->moreFlags &= static_cast<uint8_t>(~0x4);
            e->chkby |= 0x18;
        } else {
            e->flags &= static_cast<uint8_t>(~XENT_VISIBLE);
            e->moreFlags |= 0x4;
            e->chkby &= static_cast<uint8_t>(~0x18);
        }
        zGridUpdateEnt(e);
    }
}

void z_disco_floor::update(xBase* obj, xScene* sc, float dt) {
    if (!obj || obj->baseType != kBaseDisco) return;
    z_disco_floor* f = reinterpret_cast<z_disco_floor*>(obj);
    if (f->asset && sc) f->update(*sc, dt);
}

void z_disco_floor::update(xScene&, float dt) {
    if (!enabled) {
        // The drawing functions look only at culled, so this is what keeps a disabled floor from
        // being drawn.
        culled = true;
        return;
    }
    // This overwrites the out-of-view result that the drawing left in culled. A floor behind the
    // camera therefore keeps running, while one too far away stands still until the camera is near
    // again.
    distance_cull();
    if (culled) return;
    update_pulse(dt);
    sound_delay += dt;
    // The transition hands back the time it didn't need, 0 while it is still running, and only
    // that remainder counts towards the new state.
    if (transition_time < transition_delay) dt = update_transition(dt);
    if (dt > 0.0f) update_state(dt);
}

// With a delay of 0.25, a transition at 0.24 and a step of 0.03 reaches 0.27, so the next state
// becomes the active one and 0.02 is returned.
float z_disco_floor::update_transition(float dt) {
    const float before = transition_time;
    transition_time += dt;
    if (transition_time < transition_delay) return 0.0f;
    // Notes are kept more than 0.05 seconds apart, however quickly the states change.
    if (sound_delay > 0.05f) play_sound();
    const float left = before >= transition_delay ? dt : transition_time - transition_delay;
    state = next_state;
    ++state_counter;
    std::memcpy(active_state_mask, next_state_mask, state_byte_size());
    refresh_state();
    return left;
}

void z_disco_floor::update_state(float dt) {
    const float before = state_time;
    state_time += dt;
    if (state_time < state_delay) return;
    const float left = before >= state_delay ? dt : state_time - state_delay;
    state_time = 0.0f;
    const bool loop = (asset->flags & 0x1) != 0;
    uint32_t target = state + 1;
    // With a range of 2 to 5, state 5 is followed by 2 when the loop flag is set. Otherwise it is
    // followed by 5 again, and the mask is translated anew, which gives random tiles a fresh draw.
    if (target < min_state) target = loop ? max_state : state;
    else if (target > max_state) target = loop ? min_state : state;
    next_state = target;
    translate_mask(next_state_mask, state_masks[target]);
    // When the time left over already covers the whole transition, as it does with a delay of 0,
    // the new state is taken at once without showing transition tiles.
    if (left >= transition_delay) {
        state = next_state;
        ++state_counter;
        std::memcpy(active_state_mask, next_state_mask, state_byte_size());
    } else {
        transition_time = 0.0f;
    }
    refresh_state();
}

// Distances are taken from the edge of the bound by adding its radius. With a glow distance of 25
// and a radius of 5, the glow is full up to 30, gone from 40 and at half strength at 35.
void z_disco_floor::distance_cull() {
    const float d = std::sqrt(distSq(globals.camera.mat.pos, bound.center));
    const float r = bound.r;
    culled = d >= cull_dist + r;
    glow_culled = d >= glow_dist + r + 10.0f;
    if (d <= glow_dist + r) fade = 1.0f;
    else if (d >= glow_dist + r + 10.0f) fade = 0.0f;
    else fade = 0.1f * (glow_dist + r + 10.0f - d);
}

void z_disco_floor::update_pulse(float dt) {
    // The cycle takes one second. s runs from 0 to 1, which before fading gives 0.1 to 0.2 for off
    // tiles, 0.2 to 0.4 for transition tiles and 0.7 to 1.0 for tiles that are on.
    pulse_time = xrmod(pulse_time + 2.0f * kPi * dt);
    const float s = 0.5f * std::sin(pulse_time) + 0.5f;
    pulse_glow[0] = (0.1f * s + 0.1f) * fade;
    pulse_glow[1] = (0.2f * s + 0.2f) * fade;
    pulse_glow[2] = (0.3f * s + 0.7f) * fade;
}

void z_disco_floor::play_sound() {
    const xEnt* player = zEntPlayer_Entity();
    if (!player || !player->model || !player->model->mat) return;
    // The same 1.5 radii are the outer range passed to the sound, so no note is started or counted
    // for a player beyond it.
    const float reach = 1.5f * bound.r;
    if (distSq(player->model->mat[0].pos, bound.center) > reach * reach) return;
    // After the five notes of the tune the counter falls back below zero, and random notes follow
    // until it reaches 0 again.
    if (++curr_note >= 5) curr_note = static_cast<int32_t>(-5.0f * xurand() - 5.0f);
    int32_t note;
    if (curr_note >= 0) note = close_encounters[curr_note];
    else note = blues_scale[std::clamp(static_cast<int32_t>(6.0f * xurand() - 0.01f), 0, 5)];
    // Shorter transitions sound higher. The offset falls evenly from 17 at a delay of 0.05 to -10
    // at a delay of 1, and the default of 0.25 gives about 11.3; outside that span the end values
    // hold.
    float pitch;
    if (transition_delay < 0.05f) pitch = float(note + 17);
    else if (transition_delay > 1.0f) pitch = float(note - 10);
    else pitch = float(note) + 27.0f * (1.0f - (transition_delay - 0.05f) / 0.95f) - 10.0f;
    xSndPlay3D(xStrHash("Disco_6_Alt"), 0.231f, pitch, 0, 0, &bound.center, 0.75f * bound.r, 1.5f * bound.r,
               SND_CAT_GAME, 0.0f);
    sound_delay = 0.0f;
}

void z_disco_floor::render(int32_t pass) {
    tile_data* t = tiles[pass];
    for (uint32_t i = 0; t && i < tiles_size; ++i) {
        xEnt* e = t[i].entity;
        if (!xEntIsVisible(e)) {
            // The mark is kept for effects_render, which draws no glow over a tile that wasn't
            // drawn.
            t[i].culled = true;
            continue;
        }
        t[i].culled = iModelSphereCull(&t[i].sphere) != 0;
        if (!t[i].culled) render_model(e->model, t[i].sphere);
    }
}

void z_disco_floor::effects_render(int32_t pass) {
    const float p = pulse_glow[pass];
    tile_data* t = tiles[pass];
    if (p == 0.0f || !t) return;
    // Two copies are laid over each tile, the higher one fainter. With a pulse of 0.2 they are
    // lifted by 0.02 and 0.04 and get alphas of 36 and 18.
    for (int copy = 0; copy < 2; ++copy) {
        const float lift = (copy == 0 ? 0.1f : 0.2f) * p;
        const uint8_t alpha = static_cast<uint8_t>(255.0f * (copy == 0 ? 0.7f : 0.35f) * p + 0.5f);
        RpAtomic* last = nullptr;
        for (uint32_t i = 0; i < tiles_size; ++i) {
            if (t[i].culled) continue;
            xModelInstance* m = t[i].entity->model;
            // Neighbouring tiles can share the same atomic, so its alpha is set only when the
            // atomic changes. It is reset before moving on and after the last tile; otherwise the
            // faint alpha would remain for the next normal drawing.
            if (m->data != last) {
                if (last) iModelResetMaterial(last);
                iModelSetMaterialAlpha(m->data, alpha);
                last = m->data;
            }
            render_model(m, t[i].sphere, lift);
        }
        if (last) iModelResetMaterial(last);
    }
}

void z_disco_floor::render_all() {
    // The view test is added to the distance result from update and is left out for floors already
    // culled.
    forEachFloor([](z_disco_floor& f) { f.culled = f.culled || iModelSphereCull(&f.bound) != 0; });
    xLightKit_Enable(sGlowMade ? &glow_light.kit : nullptr, sceneWorld());
    // The pass is the outer loop, so all floors draw their off tiles first, then the transition
    // tiles, then the ones that are on.
    for (int pass = 0; pass < 3; ++pass)
        forEachFloor([pass](z_disco_floor& f) {
            if (!f.culled) f.render(pass);
        });
}

void z_disco_floor::effects_render_all() {
    forEachFloor([](z_disco_floor& f) { f.culled = f.culled || iModelSphereCull(&f.bound) != 0; });
    zRenderState(static_cast<_SDRenderState>(22));
    xLightKit_Enable(sGlowMade ? &glow_light.kit : nullptr, sceneWorld());
    for (int pass = 0; pass < 3; ++pass)
        forEachFloor([pass](z_disco_floor& f) {
            if (!f.culled && !f.glow_culled) f.effects_render(pass);
        });
}

int32_t z_disco_floor::event_handler(xBase*, xBase* to, uint32_t event, const float* params, xBase*) {
    if (!to || to->baseType != kBaseDisco) return 1;
    z_disco_floor& f = *reinterpret_cast<z_disco_floor*>(to);
    if (!f.asset) return 1;
    const float p0 = params ? params[0] : 0.0f, p1 = params ? params[1] : 0.0f;
    switch (event) {
    case kEnable: f.enable(); break;
    case kDisable: f.disable(); break;
    case kReset: f.reset(); break;
    // Converting a float outside the integer's range is undefined, so the limits are tested first;
    // 4294967040 is the largest float below 2^32. set_state then brings the number into the
    // current range.
    case kSetState: f.set_state(p0 <= 0.0f ? 0u : p0 >= 4294967040.0f ? 0xFFFFFFFFu : uint32_t(p0), false); break;
    case kSetStateRange: {
        // The same guard for signed numbers, where 2147483520 is the largest float below 2^31.
        auto whole = [](float v) { return v <= -2147483648.0f ? INT32_MIN : v >= 2147483520.0f ? INT32_MAX : int32_t(v); };
        f.set_state_range(whole(p0), whole(p1), false);
        break;
    }
    case kSetStateDelay: f.set_state_delay(p0); break;
    case kSetTransitionDelay: f.set_transition_delay(p0); break;
    default: break;
    }
    return 1;
}
