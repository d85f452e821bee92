// The debug view of entity motions. Its debug mode, drawing and pad do
// nothing in the game, so it never shows; the list and the text are kept so
// that the view works wherever those services do.
#include "engine/debug/xDebug.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntMotion.h"
#include "engine/memory/xMemMgr.h"
#include "engine/scene/xScene.h"

#include <cstdio>

namespace {

// The list holds bare pointers, so a motion must stay valid for as long as it is listed. The count
// never passes the capacity.
xEntMotion** sList = nullptr;
uint16_t sCapacity = 0;
uint16_t sCount = 0;
uint16_t sSelected = 0;

// Needed for the pendulum's range and phase, which are stored in radians; a mechanism's turn is
// already in degrees and is printed without it.
constexpr float kRadToDeg = 180.0f / xPi;

const char* xbtoa(bool b) { return b ? "true" : "false"; }

// The names stand in the order of the k_XENTMOTIONTYPE values, so type 3 gives "movepoint". The
// type is unsigned, so the upper bound is the only check needed.
const char* typeName(uint8_t type) {
    static const char* const names[] = {"extend/retract", "orbital", "spline", "movepoint", "mechanism", "pendulum"};
    return type < 6 ? names[type] : "unknown";
}

const char* mechKindName(uint8_t kind) {
    static const char* const names[] = {"slide", "rot", "slide_rot", "slide_then_rot", "rot_then_slide"};
    return kind < 5 ? names[kind] : "unknown";
}

// A slide_rot mechanism does both movements under the slide states, so the state alone cannot name
// what it is doing and the kind is needed too.
const char* mechStateName(int32_t state, uint8_t kind) {
    const bool both = kind == k_XENTMOTIONMECH_SLIDE_ROT;
    switch (state) {
    case k_XENTMECH_SLIDE_FORTH: return both ? "sliding + rotating forth" : "sliding forth";
    case k_XENTMECH_ROT_FORTH: return "rotating forth";
    case k_XENTMECH_WAIT_RETURN: return "waiting to return";
    case k_XENTMECH_SLIDE_BACK: return both ? "sliding + rotating back" : "sliding back";
    case k_XENTMECH_ROT_BACK: return "rotating back";
    case k_XENTMECH_WAIT_AGAIN: return "waiting to begin again";
    case k_XENTMECH_DONE: return "done";
    case k_XENTMECH_UNDONE: return "undone";
    default: return "unknown";
    }
}

// The result goes straight to a %s, so it must not be null: a motion without an owner, or a time
// without a current scene, gives an empty name.
const char* ownerName(const xEntMotion* m) {
    const char* name = nullptr;
    if (m->owner && g_xSceneCur) name = xSceneID2Name(g_xSceneCur, m->owner->base.id);
    return name ? name : "";
}

}  // namespace

void xEntMotionDebugInit(uint16_t count) {
    xDebugModeAdd("DBG_XENTMOTION", xEntMotionDebugCB);
    // A count of zero or a failed allocation leaves the capacity at 0, and every later add is then
    // ignored.
    sList = count ? static_cast<xEntMotion**>(xMemAlloc(gActiveHeap, count * sizeof(xEntMotion*), 0)) : nullptr;
    sCapacity = sList ? count : 0;
    sCount = 0;
    sSelected = 0;
}

void xEntMotionDebugExit() {
    sList = nullptr;
    sCapacity = sCount = sSelected = 0;
}

// A motion that comes when the list is full is dropped without notice, and one added twice is
// listed twice.
void xEntMotionDebugAdd(xEntMotion* motion) {
    if (sList && sCount < sCapacity) sList[sCount++] = motion;
}

void xEntMotionDebugCB() {
    if (sCount == 0) return;
    // The list is known not to be empty here, so index 0 is valid.
    if (sSelected >= sCount) sSelected = 0;
    xEntMotion* m = sList[sSelected];
    char text[512];
    xEntMotionDebugWrite(m, text, sizeof text);
    xprintf("%s", text);
    xEntMotionDebugDraw(m);
    xEntMotionDebugIPad(m);
}

void xEntMotionDebugWrite(const xEntMotion* m, char* out, uint32_t size) {
    if (!out || size == 0) return;
    // The index shown counts from 1 and comes from the view's selection, not from m: with index 0
    // of three motions the text begins "motion 1/3".
    int n = std::snprintf(out, size, "motion %u/%u: %s, stopped %s, owner %s\nt %.3f tmr %.3f\n", sSelected + 1u,
                          unsigned(sCount), typeName(m->type), xbtoa(xEntMotionIsStopped(m) != 0), ownerName(m), m->t,
                          m->tmr);
    // snprintf returns the length the whole text would have had. With a size of 64 and a result of
    // 80 the text is already cut off, and the unsigned subtraction below would wrap round to a
    // huge room.
    if (n < 0 || uint32_t(n) >= size) return;
    char* at = out + n;
    const uint32_t left = size - uint32_t(n);
    switch (m->type) {
    case k_XENTMOTIONTYPE_ER:
        std::snprintf(at, left, "ext %.3f wait %.3f ret %.3f wait %.3f state %d\n", m->er.et, m->er.wet, m->er.rt,
                      m->er.wrt, int(m->er.state));
        break;
    case k_XENTMOTIONTYPE_ORBIT:
        std::snprintf(at, left, "half-axes %.3f %.3f period %.3f\n", m->orb.a, m->orb.b, m->orb.p);
        break;
    case k_XENTMOTIONTYPE_MP:
        std::snprintf(at, left, "speed %.3f leg %.3f of %.3f\n", m->mp.speed, m->mp.d, m->mp.dist);
        break;
    case k_XENTMOTIONTYPE_MECH: {
        // The settings come from the asset, the state from the motion's own record.
        const xEntMechData& a = m->asset->mech;
        std::snprintf(at, left, "%s flags 0x%X state %s\nslide %.3f in %.3f turn %.1f deg in %.3f\n",
                      mechKindName(a.type), unsigned(a.flags), mechStateName(m->mech.state, a.type), a.sld_dist,
                      a.sld_tm, a.rot_dist, a.rot_tm);
        break;
    }
    case k_XENTMOTIONTYPE_PEN: {
        const xEntPenData& a = m->asset->pen;
        // A range of 0.5 radians prints as 28.6 degrees.
        std::snprintf(at, left, "length %.3f range %.1f deg period %.3f phase %.1f deg\n", a.len, a.range * kRadToDeg,
                      a.period, a.phase * kRadToDeg);
        break;
    }
    // Spline motions and unknown types get only the common lines.
    default:
        break;
    }
}

// The path would be drawn with the debug drawing helpers, which draw nothing
// in the game.
void xEntMotionDebugDraw(const xEntMotion*) {}

// The game has no debug pad: nothing selects, resets or toggles a motion.
void xEntMotionDebugIPad(xEntMotion*) {}
