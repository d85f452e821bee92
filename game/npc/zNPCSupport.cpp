#include "game/npc/zNPCSupport.h"

#include <cmath>

#include "engine/math/xMath.h"
#include "engine/math/xMath3.h"

void NPCC_ang_toXZDir(float angle, xVec3* out) { *out = {std::sin(angle), 0.0f, std::cos(angle)}; }

float NPCC_aimVary(xVec3* outDir, const xVec3* from, const xVec3* to, float radius, int32_t flags, xVec3* outPoint) {
    xVec3 d = *to - *from;
    if (flags & 0x10) d.y = 0.0f;
    const float len = d.length();
    if (len < 0.001f) {
        if (len > 0.0f) {
            xVec3 big = d * 100000.0f;
            *outDir = big * (1.0f / big.length());
        } else {
            *outDir = {1.0f, 0.0f, 0.0f};
        }
        if (outPoint) *outPoint = *to;
        return len;
    }
    d = d * (1.0f / len);
    const xVec3 side{d.z, 0.0f, -d.x};  // up x d
    float a = 0.0f, b = 0.0f;
    if (flags & 0x8) {
        a = radius;
    } else {
        a = radius * 2.0f * (xurand() - 0.5f);
        const int32_t v = flags & 0x3;
        const float r2 = xurand();
        if (v == 3)
            b = radius * 2.0f * (r2 - 0.5f);
        else if (flags == 1)
            b = radius * r2;
        else if (flags == 2)
            b = -radius * r2;
    }
    const xVec3 aim{to->x + a * side.x, to->y + a * side.y + b, to->z + a * side.z};
    const xVec3 toAim = aim - *from;
    const float aimLen = toAim.length();
    *outDir = aimLen > 0.0f ? toAim * (1.0f / aimLen) : xVec3{1.0f, 0.0f, 0.0f};
    if (outPoint) *outPoint = aim;
    return (flags & 0x4) ? aimLen : len;
}

void NPCC_GenSmooth(xVec3** ctrl, xVec3** out) {
    static float weights[4][4];
    static bool made = false;
    if (!made) {
        for (int32_t k = 0; k < 4; ++k) {
            const float t = 0.25f * float(k + 1), t2 = t * t, t3 = t2 * t;
            weights[k][0] = 0.5f * (-t3 + 2.0f * t2 - t);
            weights[k][1] = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
            weights[k][2] = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
            weights[k][3] = 0.5f * (t3 - t2);
        }
        made = true;
    }
    for (int32_t k = 0; k < 4; ++k) {
        xVec3 p{0.0f, 0.0f, 0.0f};
        for (int32_t c = 0; c < 4; ++c) p = p + *ctrl[c] * weights[k][c];
        *out[k] = p;
    }
}

// The services' least forms (see the header).

#include "engine/entity/xEnt.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

namespace {
NPCWidget sTalkWidget;
constexpr uint8_t kUITextType = 33;
}  // namespace

NPCWidget* NPCWidget_Find(en_NPC_UI_WIDGETS kind) { return kind == NPC_WIDGE_TALK ? &sTalkWidget : nullptr; }

void NPCWidget_ScenePrepare() { sTalkWidget = NPCWidget{}; }

void NPCWidget_ScenePostInit() { sTalkWidget.prompt = zSceneFindObject(xStrHash("MNU4 NPCTALK")); }

int32_t NPCWidget::Lock(const zNPCCommon* npc) {
    if (locker && locker != npc) return 0;
    locker = npc;
    return 1;
}

int32_t NPCWidget::Unlock(const zNPCCommon* npc) {
    if (locker && locker != npc) return 0;
    locker = nullptr;
    return 1;
}

int32_t NPCWidget::IsVisible() const {
    if (!prompt) return shown;
    return prompt->baseType == kUITextType && xEntIsVisible(reinterpret_cast<const xEnt*>(prompt));
}

int32_t NPCWidget::On(const zNPCCommon* npc, int32_t force) {
    if (!force && !Lock(npc)) return 0;
    if (!IsVisible()) {
        if (prompt) {
            zEntEvent(nullptr, 0, prompt, 94, nullptr, nullptr, 0);
            zEntEvent(nullptr, 0, prompt, 3, nullptr, nullptr, 0);
        }
        shown = 1;
    }
    return 1;
}

int32_t NPCWidget::Off(const zNPCCommon* npc, int32_t force) {
    if (!force && locker != npc) return 0;
    if (npc && locker == npc) locker = nullptr;
    if (prompt) {
        zEntEvent(nullptr, 0, prompt, 4, nullptr, nullptr, 0);
        zEntEvent(nullptr, 0, prompt, 95, nullptr, nullptr, 0);
    }
    shown = 0;
    return 1;
}

void NPCTarget::TargetSet(xEnt* ent, int32_t isPlayer) {
    object = reinterpret_cast<xBase*>(ent);
    kind = ent ? (isPlayer ? 1 : 2) : 0;
}

int32_t NPCTarget::FindNearest(int32_t, xBase*, xVec3*, float) { return 0; }

int32_t NPCTarget::InCylinder(xVec3*, float, float, float) { return 0; }

int32_t NPCTarget::IsDead() { return kind == 1 ? globals.health < 1 : 0; }

float NPCC_ds2_toCam(const xVec3* pos, xVec3* out) {
    const xVec3 v = globals.camera.mat.pos - *pos;
    if (out) *out = v;
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

float NPCC_TmrCycle(float* t, float dt, float period) {
    if (*t < 0.0f) *t = 0.0f;
    const float phase = period > 0.0f ? *t / period : 0.0f;
    *t += dt;
    if (*t > period) *t = std::fmod(*t, period);
    return phase;
}

void* NPCC_FindRWTexture(const char*) { return nullptr; }
void* NPCC_FindRWTexture(uint32_t) { return nullptr; }
void* NPCC_FindRWRaster(const char*) { return nullptr; }
void* NPCC_FindRWRaster(void*) { return nullptr; }
