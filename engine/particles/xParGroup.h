#pragma once
// Particles and particle groups: one fixed pool of particles shared by every
// group, the group registry, and the aging step.
#include <cstdint>

#include "engine/math/xMath3.h"

// One particle.
struct xPar {
    xPar* m_next;
    xPar* m_prev;
    float m_life;    // seconds left; removed at the next aging step once below 0
    uint8_t m_c[4];  // red, green, blue, alpha as drawn
    xVec3 m_pos;
    float m_size;    // full edge of the quad, or half the width of a streak
    xVec3 m_vel;     // displacement per update step
    float m_sizeRate;     // per second
    uint8_t m_flag;
    uint8_t m_texIdx[2];  // texture cell column and row
    uint8_t m_rot[3];     // angle = 2 pi x byte / 255
    float m_lifeTotal;
    float m_colorRate[4];   // per second
    float m_colorValue[4];  // 0..255, the exact channels m_c is taken from
};

struct xParCmdTex;
struct xParGroup;
typedef void (*xParGroupRenderFunc)(void* system, xParGroup* group);

enum : uint8_t {
    XPARGROUP_INIT = 0x01,
    XPARGROUP_POOLED = 0x02,       // takes its particles from the shared pool
    XPARGROUP_NOAGING = 0x04,
    XPARGROUP_NOBACK2LIFE = 0x08,
    XPARGROUP_NOROB = 0x10,        // never robbed by other groups
};

struct xParGroup {
    xPar* m_root;  // live particles, newest first
    xPar* m_dead;  // the group's own free list (groups not drawing from the pool)
    int32_t m_num;
    uint8_t m_alive;
    uint8_t m_active;
    uint8_t m_visible;
    uint8_t m_priority;
    uint8_t m_flags;
    uint8_t m_regidx;
    xParGroup* m_next;  // a further group updated and drawn after this one
    xParGroupRenderFunc draw;
    xParCmdTex* m_cmdTex;  // null when the group has none
};

inline constexpr int kParPoolSize = 2000;
inline constexpr int kParGroupRegSize = 255;

extern xPar gParPool[kParPoolSize];
extern xPar* gParDead;
extern xParGroup* sParGroupRegTable[kParGroupRegSize];

void xParMemInit();
xPar* xParAlloc();
void xParFree(xPar* p);
void xParInit(xPar* p);

void xParGroupInit(xParGroup* g);
void xParGroupRegisterInit();
void xParGroupRegister(xParGroup* g);
void xParGroupUnregister(xParGroup* g);
void xParGroupSetAging(xParGroup* g, int32_t on);
void xParGroupSetBack2Life(xParGroup* g, int32_t on);
void xParGroupSetVisibility(xParGroup* g, int32_t vis);
void xParGroupSetPriority(xParGroup* g, uint8_t priority);
void xParGroupSetActive(xParGroup* g, uint32_t active);
// A fresh particle at the front of the live list, robbing a lower-priority
// group when the pool is empty; null when none can be had.
xPar* xParGroupAddPar(xParGroup* g);
void xParGroupAddParP(xParGroup* g, xPar* p);
void xParGroupAddParToDeadList(xParGroup* g, xPar* p);
// `p` must be on the group's live list.
void xParGroupKillPar(xParGroup* g, xPar* p);
void xParGroupKillAllParticles(xParGroup* g);
void xParGroupAnimate(xParGroup* g, float dt);
