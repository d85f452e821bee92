/*
 * Runs a bus ride that swaps the player's character, as a state machine stepped once per update.
 * Coming near a stop shows the prompt, and the call button then takes control away, brings the bus
 * and starts a delay. When the delay ends the character changes, and once the bus animation is
 * back near its start the stop returns to waiting and gives control back. Init must precede Setup,
 * which finds the scene objects, and both precede Update. The prompt object and the ride flag are
 * shared between stops.
 */
#include "game/worldobj/zBusStop.h"

#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/asset/xMarker.h"
#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xDynAsset.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/pad/xPad.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

namespace {
constexpr uint32_t kMarkerSize = 12;
// The square of the distance, compared with a dot product so that no root is needed.
constexpr float kNear2 = 6.25f;  // 2.5 units
constexpr uint32_t kCallButton = 0x1000;
constexpr uint32_t kBusSound = 0x24;
enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kFocusOnSelect = 94,
    kFocusOffUnselect = 95,
    kAnimPlay = 195,
    kStartConversation = 335,
    kEndConversation = 336,
    kSwitch = 337,
    kBusSwitchCharacter = 375,
};

xBase* sBusStopUI = nullptr;
int32_t gBusStopIsRunning = 0;

int32_t assetLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{2, 2}, {4, 5}};
    // Too short for its fields, the object is made inert by its init.
    if (size < sizeof(busstop_asset)) return 0;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - sizeof(xDynAsset), fields, 2)) return -1;
    return int32_t(sizeof(busstop_asset));
}
// The comma expression makes the registration part of an initialiser, so it runs during static
// initialisation.
const bool kLayoutRegistered = (xObjAssetSetDynaLayout(xStrHash("game_object:BusStop"), assetLayout), true);

// A null target is skipped, so callers can pass on a failed lookup unchecked.
void send(xBase* to, uint32_t event) {
    if (to) zEntEvent(to, event);
}
void send(xBase* to, uint32_t event, float p0) {
    if (to) zEntEvent(to, event, p0, 0.0f, 0.0f, 0.0f);
}
xBase* camera(const zBusStop* s) { return zSceneFindObject(s->basset->cameraID); }

void stopVelocity() {
    if (xEntFrame* f = globals.player.frame) f->vel = {0.0f, 0.0f, 0.0f};
}

// The character after the bus: back to the first from another one, else the
// one the stop gives.
void switchCharacter(const zBusStop* s) {
    if (gCurrentPlayer != ePlayer_Wexley) gCurrentPlayer = ePlayer_Wexley;
    else gCurrentPlayer = s->basset->character == 0 ? ePlayer_Orlup : ePlayer_Kessra;
    // Takes no argument, so gCurrentPlayer has to be set before it.
    zEntPlayer_SwitchCharacter();
}

// Carries out the one-time effects of a new state; Update calls it when the state differs from the
// previous one.
void enterState(zBusStop* s) {
    xBase* bus = s->bus ? &s->bus->base : nullptr;
    switch (s->currState) {
    case BUSSTOP_AWAY: send(sBusStopUI, kFocusOffUnselect); break;
    // Reached both by walking up and at the end of a ride, so the ride's clean-up is sent in
    // either case.
    case BUSSTOP_AT:
        send(sBusStopUI, kFocusOnSelect);
        zEntPlayerControlOn(CONTROL_OWNER_BUS_STOP);
        send(camera(s), kEndConversation);
        send(bus, kInvisible);
        gBusStopIsRunning = 0;
        break;
    case BUSSTOP_ARRIVING:
        send(sBusStopUI, kFocusOffUnselect);
        zEntPlayerControlOff(CONTROL_OWNER_BUS_STOP);
        send(camera(s), kStartConversation);
        send(camera(s), kSwitch, 0.5f);
        send(bus, kVisible);
        send(bus, kAnimPlay, 2.0f);
        // Restarts the countdown that Update runs. A delay of 0 moves on to the switch state
        // within the same update.
        s->switchTimer = s->basset->delay;
        gBusStopIsRunning = 1;
        break;
    case BUSSTOP_SWITCH:
        switchCharacter(s);
        zEntEvent(&s->base, &s->base, kBusSwitchCharacter);
        break;
    default: break;
    }
}

float busAnimTime(const zBusStop* s) {
    const xModelInstance* m = s->bus ? s->bus->model : nullptr;
    // Any missing link in the chain reads as time 0, which lets the switch state finish instead of
    // waiting for a bus that cannot animate.
    return m && m->anim && m->anim->single ? m->anim->single->time : 0.0f;
}
}  // namespace

void zBusStop_Init(xBase& data, xDynAsset& asset, size_t size) {
    zBusStop* s = reinterpret_cast<zBusStop*>(&data);
    const busstop_asset* a = reinterpret_cast<const busstop_asset*>(&asset);
    xBaseInit(&data, &asset.base);
    data.eventHandler = zBusStopEventCB;
    data.links = data.linkCount && size >= sizeof(busstop_asset) ? reinterpret_cast<const xLinkAsset*>(a + 1) : nullptr;
    // Stays null if a check below fails, and Setup and Update both return early on that.
    s->basset = nullptr;
    uint32_t markerSize = 0;
    const void* marker = size >= sizeof(busstop_asset) ? xSTFindAsset(a->marker, &markerSize) : nullptr;
    if (!marker || markerSize != kMarkerSize) return;
    s->basset = a;
    xMarkerPosition(marker, markerSize, &s->pos);
    s->currState = s->prevState = BUSSTOP_AWAY;
}

void zBusStop_Setup(zBusStop* s) {
    if (!s->basset) return;
    xBase* bus = zSceneFindObject(s->basset->busID);
    // The entity flag is tested before the cast, because the id could name an object that is not
    // an xEnt.
    s->bus = bus && (bus->flags & XBASE_ENTITY) ? reinterpret_cast<xEnt*>(bus) : nullptr;
    // -1 means idle: it is neither above zero to count down nor equal to zero to trigger the
    // switch.
    s->switchTimer = -1.0f;
    sBusStopUI = zSceneFindObject(xStrHash("mnu4 busstop"));
}

void zBusStop_Update(xBase* obj, xScene*, float dt) {
    zBusStop* s = reinterpret_cast<zBusStop*>(obj);
    if (!s->basset) return;
    const xVec3 d = *xBoundCenter(&globals.player.bound) - s->pos;
    if (d.dot(d) < kNear2) {
        // Leaves the other states alone, so standing near the stop does not restart a ride under
        // way.
        if (s->currState == BUSSTOP_AWAY) s->currState = BUSSTOP_AT;
    } else {
        s->currState = BUSSTOP_AWAY;
    }
    switch (s->currState) {
    case BUSSTOP_AT: {
        const uint32_t pressed = globals.activePad ? globals.activePad->pressed : 0;
        // A call needs the jump state at 0, no cruise bubble active and a fresh press; without an
        // active pad the press mask is 0.
        if (globals.jumpState == 0 && !cruise_bubble::active() && (pressed & kCallButton)) {
            s->currState = BUSSTOP_ARRIVING;
            zEntPlayer_SNDPlay(kBusSound, 0.0f);
        }
        if (sBusStopUI && (sBusStopUI->flags & XBASE_ENTITY)) {
            xEnt* ui = reinterpret_cast<xEnt*>(sBusStopUI);
            if (cruise_bubble::active()) send(sBusStopUI, kInvisible);
            else if (!xEntIsVisible(ui)) send(sBusStopUI, kVisible);
        }
        break;
    }
    case BUSSTOP_ARRIVING: stopVelocity(); break;
    case BUSSTOP_SWITCH:
        // Only once the switch has been entered: a bus whose animation time
        // is already below 0.1 would otherwise skip the switch.
        if (s->prevState == BUSSTOP_SWITCH && busAnimTime(s) < 0.1f) s->currState = BUSSTOP_AT;
        stopVelocity();
        break;
    default: break;
    }
    // Runs after the transitions above, so a state chosen there is entered in the same update.
    if (s->currState != s->prevState) enterState(s);
    s->prevState = s->currState;
    // Set after prevState is stored, so the switch is entered on the next update. With a delay of
    // 0.5 and frames of 0.25, the timer reads 0.25 after the first update and 0 after the second;
    // the third selects the switch and the fourth changes the character.
    if (s->currState == BUSSTOP_ARRIVING && s->switchTimer == 0.0f) s->currState = BUSSTOP_SWITCH;
    if (s->switchTimer > 0.0f) {
        s->switchTimer -= dt;
        // Clamping to exactly 0 is what makes the equality test above dependable.
        if (s->switchTimer < 0.0f) s->switchTimer = 0.0f;
    }
}

bool zBusStop_RideInProgress() { return gBusStopIsRunning != 0; }

int32_t zBusStopEventCB(xBase*, xBase*, uint32_t, const float*, xBase*) { return 1; }
