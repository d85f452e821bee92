/*
 * Turns preset numbers and distances into entries of a pad's rumble queue. A preset either queues
 * its table entries in order or, when distance-scaled, goes through zRumbleStartDistance, which
 * shortens the duration as the player moves away. The shorter overloads fill in the active pad or
 * a null source, and every path ends in add. Presets and distance calls test globals.rumbleOn
 * first, while zPadAddRumble passes its entry straight on.
 */
#include "game/shell/zRumble.h"

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/pad/xPad.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"

#include <iterator>

namespace {

struct Entry {
    int32_t kind;
    float seconds;
    int32_t replace;
    uint32_t flags;
};

struct Preset {
    int32_t count;  // entries used; -1: the distance-scaled preset
    Entry entries[2];
};

constexpr float kDistanceSeconds = 0.2f;
constexpr float kDistanceMax = 5.0f;
constexpr int32_t kDistanceKind = 7;

// The index is the preset number, so rows must keep their places. In the two-entry rows the first
// has replace set and the second has it clear.
constexpr Preset kPresets[] = {
    {0, {}},
    {1, {{2, 0.5f, 1, 1}}},
    {1, {{7, 0.2f, 1, 0}}},
    {1, {{9, 0.06f, 0, 0}}},
    {1, {{5, 0.35f, 1, 1}}},
    {1, {{7, 0.35f, 1, 1}}},
    {1, {{9, 0.35f, 1, 1}}},
    {2, {{5, 0.05f, 1, 0}, {7, 0.15f, 0, 1}}},
    {2, {{7, 0.1f, 1, 0}, {9, 0.1f, 0, 1}}},
    {1, {{3, 0.1f, 1, 0}}},
    {-1, {}},
    {1, {{9, 0.06f, 0, 0}}},
    {1, {{6, 0.1f, 1, 0}}},
    {1, {{7, 0.1f, 0, 0}}},
    {1, {{3, 0.5f, 1, 1}}},
    {2, {{2, 0.1f, 1, 0}, {11, 0.3f, 0, 1}}},
    {1, {{3, 0.6f, 1, 0}}},
    {1, {{6, 0.04f, 1, 0}}},
    {1, {{10, 0.09f, 1, 0}}},
};

void add(int32_t pad, int32_t kind, float seconds, int32_t replace, uint32_t flags) {
    xPadAddRumble(pad, _tagRumbleType(kind), seconds, replace, flags);
}

// Where an entity stands: its motion frame, else its model.
const xVec3* positionOf(const xEnt* ent) {
    if (!ent) return nullptr;
    return ent->frame ? &ent->frame->mat.pos : xEntGetPos(ent);
}

// The squared distance across the ground from the source to the player.
float groundDistanceSq(xEnt* source) {
    const xVec3* from = positionOf(source);
    const xVec3* to = positionOf(zEntPlayer_Entity());
    // A missing position counts as distance zero, which gives the full duration.
    if (!from || !to) return 0.0f;
    const float x = to->x - from->x, z = to->z - from->z;
    return x * x + z * z;
}

}  // namespace

void zRumbleStart(int32_t pad, int32_t preset, xEnt* source) {
    if (!globals.rumbleOn || preset < 0 || preset >= int32_t(std::size(kPresets))) return;
    const Preset& p = kPresets[preset];
    if (p.count < 0) {
        // With the player 3 units away d2 is 9, so the rumble lasts 0.2 * (1 - 9 / 25) = 0.128
        // seconds.
        const float d2 = source ? groundDistanceSq(source) : 0.0f;
        zRumbleStartDistance(pad, d2, kDistanceMax * kDistanceMax, kDistanceKind, kDistanceSeconds);
        return;
    }
    for (int32_t i = 0; i < p.count; ++i)
        add(pad, p.entries[i].kind, p.entries[i].seconds, p.entries[i].replace, p.entries[i].flags);
}

void zRumbleStart(int32_t pad, int32_t preset) { zRumbleStart(pad, preset, nullptr); }
void zRumbleStart(int32_t preset) { zRumbleStart(globals.activePadIndex, preset, nullptr); }
void zRumbleStart(int32_t preset, xEnt* source) { zRumbleStart(globals.activePadIndex, preset, source); }

void zRumbleStartDistance(int32_t pad, float distanceSq, float maxDistanceSq, int32_t kind, float seconds) {
    // The negated test also turns away a NaN maximum, and a zero one that would divide by zero.
    if (!globals.rumbleOn || !(maxDistanceSq > 0.0f)) return;
    if (!(distanceSq > 0.0f)) distanceSq = 0.0f;  // a NaN counts as at the source
    if (distanceSq > maxDistanceSq) distanceSq = maxDistanceSq;
    const float left = seconds * (1.0f - distanceSq / maxDistanceSq);
    // At or beyond the maximum distance left is 0 and nothing is queued.
    if (left > 0.0f) add(pad, kind, left, 1, 1);
}

void zRumbleStartEntDistance(xEnt* source, float maxDistance, int32_t kind, float seconds) {
    zRumbleStartDistance(globals.activePadIndex, groundDistanceSq(source), maxDistance * maxDistance, kind, seconds);
}

// Vibration switched off also switches the pad's rumble off, which then
// takes nothing.
void zPadAddRumble(int32_t kind, float seconds, int32_t replace, uint32_t flags) {
    add(globals.activePadIndex, kind, seconds, replace, flags);
}
