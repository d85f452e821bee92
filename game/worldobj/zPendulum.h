#pragma once
// Pendulums ("PEND"): entities swung by the engine's pendulum motion that
// announce Swoosh twice a period, in step with the swing.

#include "engine/entity/xEntMotion.h"
#include "game/entity/zEnt.h"

// The asset: the entity part, the motion at 84, the links at 132.
inline constexpr uint32_t kPendulumMotionAt = 84;
inline constexpr uint32_t kPendulumLinksAt = 132;

struct _zPendulum : zEnt {
    xEntMotion motion;
    float lt;  // the motion time at the end of the last update
    float q1t, q3t;  // the two points of the period that send Swoosh
};

void zPendulum_Init(void* object, void* asset);
void zPendulum_Init(_zPendulum* pend, xEntAsset* asset);

class xSerial;
// The entity bits: enabled and visible.
void zPendulum_Save(_zPendulum* o, xSerial* s);
void zPendulum_Load(_zPendulum* o, xSerial* s);
struct xScene;
void zPendulum_Setup(_zPendulum* pend, xScene* sc);
void zPendulum_Reset(_zPendulum* pend, xScene* sc);
void zPendulum_Update(_zPendulum* pend, xScene* sc, float dt);
struct xEntFrame;
// The move hook runs the motion; the translate hook moves the motion too.
void zPendulum_Move(xEnt* ent, xScene* sc, float dt, xEntFrame* frame);
void zPendulumTranslate(xEnt* ent, xVec3* dpos, xMat4x3* dmat);
int32_t zPendulumEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
