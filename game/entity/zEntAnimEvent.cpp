// The animation events that simple entities share: play, loop, stop, pause,
// resume, toggle, random and maybe; numbered "stop" and "loop" states of an
// animation list, or the five states of the automatic table.
#include "engine/anim/xAnim.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "engine/util/xUtil.h"
#include "game/entity/zEnt.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kEventAnimPlay = 195;
constexpr uint32_t kEventAnimPlayLoop = 196;
constexpr uint32_t kEventAnimStop = 197;
constexpr uint32_t kEventAnimPause = 198;
constexpr uint32_t kEventAnimResume = 199;
constexpr uint32_t kEventAnimTogglePause = 200;
constexpr uint32_t kEventAnimPlayRandom = 201;
constexpr uint32_t kEventAnimPlayMaybe = 202;

// The checkpoint that chimes when it plays.
constexpr uint32_t kChimeModel = 0x8D398D0C;
constexpr float kChimeVolume = 0.77f;
constexpr uint32_t kChimePriority = 0x80;
constexpr float kChimeRadius = 30.0f;

// State number k, counted from 1, picks kAutoNames[k - 1], so 1 is the idle state and 5 the last.
const char* const kAutoNames[5] = {"Idle01", "Anim02", "Anim03", "Anim04", "Anim05"};

// Null when the model, its animation or the single is absent. Both event functions return on null
// first, which is why the helpers below follow ent->model->anim without checking it again.
xAnimSingle* singleOf(zEnt* ent) {
    xModelInstance* m = ent->model;
    return (m && m->anim && m->anim->single) ? m->anim->single : nullptr;
}

// Starts a state at time 0 and speed 1 and poses the model at once.
void play(zEnt* ent, xAnimState* state) {
    xAnimSingle* single = singleOf(ent);
    xAnimPlaySetState(single, state, 0.0f);
    single->currentSpeed = 1.0f;
    // The zero time step applies the new state without moving it on, and it must come before
    // xModelEval so that the model is evaluated from the new pose.
    xAnimPlayUpdate(ent->model->anim, 0.0f);
    xModelEval(ent->model);
}

// "stop" or "loop" followed by n, from the entity's table.
bool playNumbered(zEnt* ent, const char* prefix, int32_t n) {
    // n counts from 0 and must be one digit: "stop" plus a digit and the NUL is 6 bytes, within
    // the 8 of name.
    if (!ent->atbl || n < 0 || n >= 10) return false;
    char name[8];
    std::snprintf(name, sizeof name, "%s%d", prefix, int(n));
    xAnimState* state = xAnimTableGetState(ent->atbl, name);
    if (!state) return false;
    play(ent, state);
    return true;
}

// Does nothing unless the entity's asset names that one model. The sound comes from the position
// in the model's frame.
void chime(zEnt* ent) {
    if (!ent->asset || ent->asset->modelInfoID != kChimeModel) return;
    static const uint32_t kSound = xStrHash("Check1");
    xSndPlay3D(kSound, kChimeVolume, 0.0f, kChimePriority, 0, &xModelGetFrame(ent->model)->pos, kChimeRadius,
               SND_CAT_GAME, 0.0f);
}

// Resume sets speed 1 whatever the speed was before the pause; events other than these two leave
// it alone.
void setSpeed(xAnimSingle* single, uint32_t event) {
    if (event == kEventAnimPause) single->currentSpeed = 0.0f;
    if (event == kEventAnimResume) single->currentSpeed = 1.0f;
}

xAnimState* autoState(zEnt* ent, int32_t k) {
    static uint32_t ids[5];
    // A zero first hash marks the table as not yet filled, so the names are hashed on first use
    // only.
    if (!ids[0])
        for (int i = 0; i < 5; ++i) ids[i] = xStrHash(kAutoNames[i]);
    xAnimTable* table = ent->model->anim->table;
    return (table && k >= 1 && k <= 5) ? xAnimTableGetStateID(table, ids[k - 1]) : nullptr;
}

// The two flags exclude each other, so setting one clears the other. They are written into the
// state itself and outlast this play.
void makeOnce(xAnimState* s) { s->flags = (s->flags | kAnimStateDefault) & ~kAnimStateLoop; }
void makeLoop(xAnimState* s) { s->flags = (s->flags | kAnimStateLoop) & ~kAnimStateDefault; }

void autoPlay(zEnt* ent, int32_t k, bool loop) {
    xAnimState* s = autoState(ent, k);
    if (!s) return;
    // State 1 keeps its own flags, so play and loop differ only for states 2 to 5.
    if (k > 1) loop ? makeLoop(s) : makeOnce(s);
    play(ent, s);
}

}  // namespace

void zEntAnimEvent(zEnt* ent, uint32_t animEvent, const float* animParam) {
    xAnimSingle* single = singleOf(ent);
    if (!single) return;
    // This bit selects the five automatic states instead of the numbered "stop" and "loop" ones.
    if (ent->miscFlags & 0x01) {
        zEntAnimEvent_AutoAnim(ent, animEvent, animParam);
        return;
    }
    // Parameters count from 1 but state names from 0: 3.0 gives n = 2 and so "stop2". Without
    // parameters n is -1, which the range checks reject.
    const int32_t n = animParam ? int32_t(animParam[0]) - 1 : -1;
    switch (animEvent) {
    case kEventAnimPlay:
        if (animParam && playNumbered(ent, "stop", n)) chime(ent);
        break;
    case kEventAnimPlayLoop:
        if (animParam && playNumbered(ent, "loop", n)) chime(ent);
        break;
    case kEventAnimStop: {
        xAnimState* cur = single->state;
        xAnimTable* table = ent->model->anim->table;
        // "idle" has no stop state to go to, and the length check keeps cur->name + 2 from passing
        // the end of the string.
        if (!cur || !cur->name || !table || std::strcmp(cur->name, "idle") == 0 || std::strlen(cur->name) < 2) break;
        // "loop3" becomes "stop3", keeping its time.
        char name[32];
        std::snprintf(name, sizeof name, "st%s", cur->name + 2);
        if (xAnimState* stop = xAnimTableGetState(table, name)) {
            // The speed is read before the switch and put back after it, so an animation paused at
            // 0 stays paused in its stop state.
            const float time = single->time;
            const float speed = single->currentSpeed;
            xAnimPlaySetState(single, stop, time);
            single->currentSpeed = speed;
        }
        break;
    }
    case kEventAnimPause:
    case kEventAnimResume:
        setSpeed(single, animEvent);
        break;
    case kEventAnimTogglePause:
        single->currentSpeed = single->currentSpeed != 0.0f ? 0.0f : 1.0f;
        break;
    case kEventAnimPlayRandom: {
        if (!animParam) break;
        // Both ends are included. Parameters 2 and 4 give low 1 and high 3, and the remainder by 3
        // adds 0 to 2, choosing "stop1" to "stop3". Rejecting low > high also keeps the divisor at
        // 1 or more.
        const int32_t low = int32_t(animParam[0]) - 1, high = int32_t(animParam[1]) - 1;
        if (low < 0 || low > high || high >= 10) break;
        if (playNumbered(ent, "stop", low + int32_t(xrand() % uint32_t(high - low + 1)))) chime(ent);
        break;
    }
    case kEventAnimPlayMaybe:
        if (!animParam || n < 0 || n >= 10) break;
        // The second parameter is a percentage: 25 gives a threshold of 0.25. This event plays
        // without the chime.
        if (xurand() < 0.01f * animParam[1]) playNumbered(ent, "stop", n);
        break;
    default:
        break;
    }
}

void zEntAnimEvent_AutoAnim(zEnt* ent, uint32_t animEvent, const float* animParam) {
    xAnimSingle* single = singleOf(ent);
    if (!single) return;
    // k stays counted from 1 here. Without parameters it is 0, which autoState turns into null, so
    // nothing plays.
    const int32_t k = animParam ? int32_t(animParam[0]) : 0;
    switch (animEvent) {
    case kEventAnimPlay:
        autoPlay(ent, k, false);
        break;
    case kEventAnimPlayLoop:
        autoPlay(ent, k, true);
        break;
    case kEventAnimStop:
        // Stopping returns to the start of state 1 and holds it there at speed 0, so play, which
        // sets speed 1, cannot be used.
        if (xAnimState* idle = autoState(ent, 1)) {
            xAnimPlaySetState(single, idle, 0.0f);
            single->currentSpeed = 0.0f;
            xAnimPlayUpdate(ent->model->anim, 0.0f);
            xModelEval(ent->model);
        }
        break;
    case kEventAnimPause:
    case kEventAnimResume:
        setSpeed(single, animEvent);
        break;
    case kEventAnimTogglePause:
        // Only a speed above 0 counts as running here, so a negative one becomes 1, while
        // zEntAnimEvent would make it 0.
        single->currentSpeed = single->currentSpeed > 0.0f ? 0.0f : 1.0f;
        break;
    case kEventAnimPlayRandom: {
        if (!animParam) break;
        const int32_t low = int32_t(animParam[0]) - 1, high = int32_t(animParam[1]) - 1;
        if (low < 0 || low > high || high > 4) break;
        // The index counts from 0 and autoPlay from 1: parameters 2 and 5 give an index of 1 to 4
        // and so states 2 to 5.
        const int32_t index = low + int32_t(xrand() % uint32_t(high - low + 1));
        autoPlay(ent, index + 1, false);
        break;
    }
    case kEventAnimPlayMaybe:
        if (animParam && xUtil_yesno(0.01f * animParam[1])) autoPlay(ent, k, false);
        break;
    default:
        break;
    }
}
