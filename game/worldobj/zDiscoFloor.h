#pragma once
// Disco floors: a grid of floor tiles that light up in patterns. Each tile
// is three simple objects of the scene (off, transition, on); the floor
// shows one of them per tile, makes only that one solid and gives the "on"
// tiles a surface that hurts. The patterns are a list of states in the
// asset, each a mask of two-bit tile codes, stepped through on a timer with
// a short transition between states; a note plays when a transition
// completes near the player. The floor draws its tiles itself, glowing.

#include <cstddef>
#include <cstdint>

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

struct xEnt;
struct xScene;

// The asset ("DSCO", host order once prepared); offsets count from the
// asset plus 8. The names, state table and masks lie behind the links.
struct z_disco_floor_asset {
    xBaseAsset base;
    uint32_t flags;  // 0x1 loop, 0x2 enabled at start
    float transition_delay;
    float state_delay;
    uint32_t off_name, transition_name, on_name;
    uint32_t tile_count;
    uint32_t state_table;  // state_count offsets, one a state's tile mask
    uint32_t state_count;
};
static_assert(sizeof(z_disco_floor_asset) == 0x2C, "the stored asset before its links");

// Tile codes in a mask.
enum : uint8_t { kDiscoOff = 0, kDiscoOn = 1, kDiscoRandom = 2, kDiscoKeep = 3 };

struct z_disco_floor {
    struct tile_data {
        bool culled;
        xEnt* entity;
        xSphere sphere;
    };

    xBase base;
    bool enabled;
    bool culled;
    bool glow_culled;
    const z_disco_floor_asset* asset;
    const uint8_t** state_masks;
    uint8_t* active_state_mask;
    uint8_t* next_state_mask;
    const char* prefix[3];  // the first tile's name of each variant
    tile_data* tiles[3];    // off, transition, on
    uint32_t tiles_size;
    uint32_t min_state, max_state;
    uint32_t state, next_state;
    uint32_t state_counter;
    float transition_delay, state_delay;
    float transition_time, state_time;
    xSphere bound;
    float pulse_time;
    float pulse_glow[3];
    float glow_dist, cull_dist;
    float fade;
    float sound_delay;
    int32_t curr_note;

    // Scene hooks.
    static void init();
    static void destroy();
    static void init(void* object, void* asset);
    void load(const z_disco_floor_asset& a);
    void setup();
    static void post_setup();
    static void update(xBase* obj, xScene* sc, float dt);
    void update(xScene& sc, float dt);
    static void render_all();
    static void effects_render_all();
    static int32_t event_handler(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget);

    // Control (events and the boss).
    void set_state(uint32_t s, bool immediate);
    void set_state_range(int32_t first, int32_t last, bool immediate);
    void set_transition_delay(float seconds) { transition_delay = seconds; }
    void set_state_delay(float seconds) { state_delay = seconds; }
    void enable();
    void disable() { enabled = false; }
    void reset();

    uint32_t state_byte_size() const { return (2 * tiles_size + 7) / 8; }
    // The tile codes of a mask; code 2 draws a random bit anew on every read.
    static uint32_t get_tile(const uint8_t* mask, uint32_t tile);
    static void set_tile(uint8_t* mask, uint32_t tile, uint32_t code);
    // The random bits of code 2 start afresh (a new scene or test).
    static void reset_random();
    // The name without its trailing digits into out (cut to fit room), and
    // the number those digits give (0 without any).
    static uint32_t object_prefix(const char* name, char* out, size_t room);
    void refresh_state();
    void set_object_state(uint32_t tile, uint32_t variant);

private:
    void find_tiles(int32_t variant);
    void refresh_spheres();
    void refresh_bound();
    void refresh_cull_dist();
    void distance_cull();
    void update_pulse(float dt);
    float update_transition(float dt);
    void update_state(float dt);
    void play_sound();
    void translate_mask(uint8_t* dst, const uint8_t* src) const;
    void render(int32_t pass);
    void effects_render(int32_t pass);
};

// low when v <= low, else v when v < high, else high.
uint32_t range_limit(uint32_t v, uint32_t low, uint32_t high);
int32_t range_limit(int32_t v, int32_t low, int32_t high);
