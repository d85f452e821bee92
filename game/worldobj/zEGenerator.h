#pragma once
// Electric generators: while on, two lightning bolts run from a point on the
// generator's model to one target chosen at random among the objects its
// "Arcto" links name (a move point, a boulder or another entity), following
// the generator and a moving entity. Events, the asset at reset and an
// optional on time turn it on and off; the player's step is hurt by the arc.

#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/entity/zEnt.h"

struct xAnimFile;
struct zLightning;

// The generator's part of its asset (bytes 84 to 108; the links follow).
struct zEGenAsset {
    xVec3 src_dpos;  // where the bolts start, in the model's space
    uint8_t unused0;
    uint8_t flags;   // bit 0: on at reset
    uint8_t unused1[2];
    float ontime;    // above 0: it turns itself off this long after turning on
    uint32_t onAnimID;
};
static_assert(sizeof(zEGenAsset) == 24, "generator part as stored");

inline constexpr uint32_t kEGenPartAt = 84;
inline constexpr uint32_t kEGenLinksAt = 108;
enum : uint16_t { ZEGEN_ON = 0x1 };

struct zEGenerator {
    zEnt ent;
    const zEGenAsset* zasset;
    uint16_t flags;
    uint16_t num_dsts;  // the usable "Arcto" links, counted at setup
    float tmr;          // seconds left on; 0 or less: not counting
    xAnimFile* afile;
    xVec3 src_pos;
    xVec3 dst_pos;
    xVec3 dst_off;
    xBase* dst;
    zLightning* lfx[2];  // main and secondary bolts; null while off
};

void zEGenerator_Init(void* object, void* asset);
void zEGenerator_Init(zEGenerator* gen, xEntAsset* asset);
struct xScene;
void zEGenerator_Setup(zEGenerator* gen, xScene* sc);
void zEGenerator_Reset(zEGenerator* gen, xScene* sc);
void zEGenerator_Update(zEGenerator* gen, xScene* sc, float dt);
struct xEntFrame;
void zEGenerator_Move(zEGenerator* gen, xScene* sc, float dt, xEntFrame* frame);
void zEGenerator_Render(zEGenerator* gen);
void zEGenerator_TurnOn(zEGenerator* gen);
void zEGenerator_TurnOff(zEGenerator* gen);
void zEGenerator_ToggleOn(zEGenerator* gen);
int32_t zEGeneratorEventCB(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget);

// 1 while the generator's arc runs.
int32_t zEGenerator_IsOn(xEnt* ent);
// The generator's arc from its source to its target; false when it has none.
bool zEGenerator_ArcSegment(xEnt* ent, xVec3* from, xVec3* to);

class xSerial;
// The entity bits only: the on state comes back from the asset at reset.
void zEGenerator_Save(zEGenerator* o, xSerial* s);
void zEGenerator_Load(zEGenerator* o, xSerial* s);
