/*
 * Moves particles between doubly linked lists. One pair of links serves the shared free list, a
 * group's live list and a group's own dead list, so a particle can be on just one at a time.
 * xParMemInit has to fill the free list before a pooled group can get a particle. Adding takes
 * from the pool or robs a registered group of lower priority; killing gives the particle back, and
 * xParGroupAnimate kills by age.
 */
#include "engine/particles/xParGroup.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

xPar gParPool[kParPoolSize];
xPar* gParDead = nullptr;
xParGroup* sParGroupRegTable[kParGroupRegSize];

namespace {

bool sRegCleared = false;

// Leaves the head alone when `p` has no predecessor and is not the head. Keeping m_num right is up
// to the caller.
void unlink(xPar*& head, xPar* p) {
    if (p->m_prev)
        p->m_prev->m_next = p->m_next;
    else if (head == p)
        head = p->m_next;
    if (p->m_next) p->m_next->m_prev = p->m_prev;
    p->m_next = p->m_prev = nullptr;
}

void pushFront(xPar*& head, xPar* p) {
    p->m_prev = nullptr;
    p->m_next = head;
    if (head) head->m_prev = p;
    head = p;
}

// The first registered pooled group of lower priority, not marked never-robbed,
// that holds a particle.
xParGroup* victimFor(const xParGroup* g) {
    for (xParGroup* o : sParGroupRegTable) {
        if (!o || o == g) continue;
        if (!(o->m_flags & XPARGROUP_POOLED) || (o->m_flags & XPARGROUP_NOROB)) continue;
        // Strictly lower, so groups of equal priority cannot rob each other. Slot order decides
        // among several candidates, not the lowest priority.
        if (o->m_priority < g->m_priority && o->m_root) return o;
    }
    return nullptr;
}

}  // namespace

// Pushing at the front reverses the array: the first xParAlloc hands out gParPool[1999]. No group
// may hold particles here, as their links are overwritten.
void xParMemInit() {
    gParDead = nullptr;
    for (xPar& p : gParPool) {
        p.m_next = p.m_prev = nullptr;
        pushFront(gParDead, &p);
    }
}

xPar* xParAlloc() {
    xPar* p = gParDead;
    if (!p) return nullptr;
    gParDead = p->m_next;
    if (gParDead) gParDead->m_prev = nullptr;
    p->m_next = p->m_prev = nullptr;
    return p;
}

// Mends the neighbours but knows no live list's head, so a group's first particle must be unlinked
// beforehand, as xParGroupKillPar does.
void xParFree(xPar* p) {
    if (!p) return;
    if (p->m_prev) p->m_prev->m_next = p->m_next;
    if (p->m_next) p->m_next->m_prev = p->m_prev;
    p->m_next = p->m_prev = nullptr;
    pushFront(gParDead, p);
}

// Wipes the links too, so it has to run before the particle joins a list. Life starts at 0, which
// is not below 0, so the next xParGroupAnimate still keeps the particle.
void xParInit(xPar* p) {
    std::memset(p, 0, sizeof(*p));
    for (int i = 0; i < 4; ++i) {
        p->m_colorValue[i] = 255.0f;
        p->m_c[i] = 255;
    }
}

void xParGroupInit(xParGroup* g) {
    std::memset(g, 0, sizeof(*g));
    g->m_active = 1;
    g->m_visible = 1;
    g->m_flags = XPARGROUP_INIT | XPARGROUP_POOLED;
}

void xParGroupRegisterInit() {
    for (xParGroup*& slot : sParGroupRegTable) slot = nullptr;
    sRegCleared = true;
}

void xParGroupRegister(xParGroup* g) {
    if (!sRegCleared) xParGroupRegisterInit();
    for (int i = 0; i < kParGroupRegSize; ++i)
        if (!sParGroupRegTable[i]) {
            sParGroupRegTable[i] = g;
            g->m_regidx = static_cast<uint8_t>(i);
            return;
        }
}

void xParGroupUnregister(xParGroup* g) {
    for (xParGroup*& slot : sParGroupRegTable)
        if (slot == g) {
            slot = nullptr;
            g->m_regidx = 0;
            return;
        }
}

void xParGroupSetAging(xParGroup* g, int32_t on) {
    if (on)
        g->m_flags &= static_cast<uint8_t>(~XPARGROUP_NOAGING);
    else
        g->m_flags |= XPARGROUP_NOAGING;
}

void xParGroupSetBack2Life(xParGroup* g, int32_t on) {
    if (on)
        g->m_flags &= static_cast<uint8_t>(~XPARGROUP_NOBACK2LIFE);
    else
        g->m_flags |= XPARGROUP_NOBACK2LIFE;
}

void xParGroupSetVisibility(xParGroup* g, int32_t vis) { g->m_visible = static_cast<uint8_t>(vis); }
void xParGroupSetPriority(xParGroup* g, uint8_t priority) { g->m_priority = priority; }
void xParGroupSetActive(xParGroup* g, uint32_t active) { g->m_active = static_cast<uint8_t>(active); }

xPar* xParGroupAddPar(xParGroup* g) {
    xPar* p = nullptr;
    if (g->m_flags & XPARGROUP_POOLED) {
        p = xParAlloc();
        if (!p) {
            if (xParGroup* victim = victimFor(g)) {
                // The victim loses its newest particle. It is a pooled group, so the kill refills
                // the free list and the second xParAlloc succeeds.
                xParGroupKillPar(victim, victim->m_root);
                p = xParAlloc();
            }
        }
    } else if (g->m_dead) {
        p = g->m_dead;
        unlink(g->m_dead, p);
    }
    if (!p) return nullptr;
    xParInit(p);
    xParGroupAddParP(g, p);
    return p;
}

void xParGroupAddParP(xParGroup* g, xPar* p) {
    pushFront(g->m_root, p);
    // Set at once here, but cleared later, by an xParGroupAnimate that starts with an empty list.
    g->m_alive = 1;
    ++g->m_num;
}

void xParGroupAddParToDeadList(xParGroup* g, xPar* p) { pushFront(g->m_dead, p); }

void xParGroupKillPar(xParGroup* g, xPar* p) {
    if (!g || !p) return;
    unlink(g->m_root, p);
    --g->m_num;
    if (g->m_flags & XPARGROUP_POOLED)
        xParFree(p);
    else
        xParGroupAddParToDeadList(g, p);
}

void xParGroupKillAllParticles(xParGroup* g) {
    while (g->m_root) xParGroupKillPar(g, g->m_root);
}

void xParGroupAnimate(xParGroup* g, float dt) {
    // Without aging only life stands still; color and size still move by dt.
    const float age = (g->m_flags & XPARGROUP_NOAGING) ? 0.0f : dt;
#if defined(__SSE2__)
    const __m128 step = _mm_set1_ps(dt), top = _mm_set1_ps(255.0f);
#endif
    if (!g->m_root) g->m_alive = 0;
    for (xPar* p = g->m_root; p;) {
        // Read before the kill, which relinks `p` into a free list.
        xPar* next = p->m_next;
        if (p->m_life < 0.0f) {
            xParGroupKillPar(g, p);
            p = next;
            continue;
        }
#if defined(__SSE2__)
        // The four channels at once: max(v, 0) gives 0 for not a number as the
        // scalar form does, then min(v, 255); whole bytes by truncation.
        __m128 v = _mm_add_ps(_mm_loadu_ps(p->m_colorValue), _mm_mul_ps(_mm_loadu_ps(p->m_colorRate), step));
        // Operand order matters: _mm_max_ps returns its second operand when either is not a
        // number. Sums of 300, -5, 127.9 and 64 are stored as 255, 0, 127.9 and 64, and give the
        // bytes 255, 0, 127 and 64.
        v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), top);
        _mm_storeu_ps(p->m_colorValue, v);
        const __m128i w = _mm_cvttps_epi32(v);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(w, w), _mm_setzero_si128()));
        std::memcpy(p->m_c, &bytes, 4);
#else
        for (int i = 0; i < 4; ++i) {
            float v = p->m_colorValue[i] + p->m_colorRate[i] * dt;
            v = !(v > 0.0f) ? 0.0f : (v > 255.0f ? 255.0f : v);  // not a number: 0
            p->m_colorValue[i] = v;
            p->m_c[i] = static_cast<uint8_t>(v);
        }
#endif
        p->m_size += p->m_sizeRate * dt;
        // Life is tested at the top of the loop, so a particle that drops below 0 here stays
        // listed until the next step.
        p->m_life -= age;
        p = next;
    }
}
