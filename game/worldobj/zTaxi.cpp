/*
 * Runs a taxi stand as a small state machine driven by the player's position and by the answer a
 * talk box reports. Init binds the asset and the stand's position, Setup looks up the taxi model,
 * and Update then advances currState once a frame. A change of state shows as a difference from
 * prevState, and enterState sends the events of the new state once. The answer lives in one
 * variable that the taxis share, written by the talk box callback and read in Update. While basset
 * is null, Setup and Update do nothing.
 */
#include "game/worldobj/zTaxi.h"

#include <cstring>

#include "engine/asset/xMarker.h"
#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/objects/xDynAsset.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztalkbox.h"

namespace {
constexpr uint32_t kMarkerSize = 12;
// A player comes into the stand within 1.3 units but leaves it only beyond 2.5, so standing at the
// edge does not flip between asking and away.
constexpr float kRadius = 1.3f, kRadiusInside = 2.5f, kHeight = 5.0f;
enum : uint32_t {
    kEnable = 1,
    kDisable = 2,
    kVisible = 3,
    kInvisible = 4,
    kTeleportPlayer = 16,
    kAnimPlay = 195,
    kStartConversation = 335,
    kEndConversation = 336,
    kSwitch = 337,
};
enum : uint32_t { kYes = 1, kNo = 2, kNone = 3 };

uint32_t sAnswer = kNone;

struct taxiCB : ztalkbox::callback {
    void on_answer(uint32_t answer) override { sAnswer = answer; }
};
taxiCB* tCB = nullptr;

int32_t assetLayout(uint8_t* data, uint32_t size) {
    // Two 2-byte fields, version and handle, then the eight 4-byte fields from marker to
    // portalDelay.
    static const xSwapField fields[] = {{2, 2}, {4, 8}};
    // Too short for its fields, the object is made inert by its init.
    if (size < sizeof(taxi_asset)) return 0;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - sizeof(xDynAsset), fields, 2)) return -1;
    return int32_t(sizeof(taxi_asset));
}
// The comma expression registers the layout while statics are initialized and leaves true in the
// constant.
const bool kLayoutRegistered = (xObjAssetSetDynaLayout(xStrHash("game_object:Taxi"), assetLayout), true);

void send(xBase* to, uint32_t event) {
    if (to) zEntEvent(to, event);
}
void send(xBase* to, uint32_t event, float p0) {
    if (to) zEntEvent(to, event, p0, 0.0f, 0.0f, 0.0f);
}

xBase* find(uint32_t id) { return id ? zSceneFindObject(id) : nullptr; }
ztalkbox* talkBox(const zTaxi* t) {
    xBase* b = find(t->basset->talkBoxID);
    // The cast is valid only for a talk box, so an id that names another type of object counts as
    // no box.
    return b && b->baseType == 52 ? reinterpret_cast<ztalkbox*>(b) : nullptr;
}

bool inside(const zTaxi* t) {
    const xEnt& p = globals.player;
    const xVec3 at = p.model ? xModelGetFrame(p.model)->pos : *xEntGetPos(&p);
    // The stand is an upright cylinder: distance is measured on x and z alone, and the height must
    // lie from pos.y to 5 units above it.
    const float dx = at.x - t->pos.x, dz = at.z - t->pos.z;
    return dx * dx + dz * dz <= t->radius * t->radius && at.y >= t->pos.y && at.y <= t->pos.y + kHeight;
}

void enterState(zTaxi* t) {
    ztalkbox* box = talkBox(t);
    xBase* cam = find(t->basset->cameraID);
    xBase* model = t->taxi ? &t->taxi->base : nullptr;
    switch (t->currState) {
    case TAXI_AWAY:
    case TAXI_DECLINED: send(box ? &box->base : nullptr, kEndConversation); break;
    case TAXI_ASK:
        if (box) box->start_talk(t->basset->textID, tCB, nullptr);
        // Only Wexley is held in place and asked. Any other character gets the warning text and
        // stays in this state, because Update reads the answer for Wexley alone.
        if (gCurrentPlayer == ePlayer_Wexley) {
            zEntPlayerControlOff(CONTROL_OWNER_TAXI);
            send(cam, kEndConversation);
            send(model, kInvisible);
            if (box) box->set_text(t->basset->textID);
        } else if (box) {
            box->set_text(xStrHash("MNU5 TAXI WARNING TXT"));
        }
        break;
    case TAXI_RIDE:
        send(box ? &box->base : nullptr, kEndConversation);
        send(cam, kStartConversation);
        send(cam, kSwitch, 0.5f);
        send(model, kVisible);
        send(model, kAnimPlay, 2.0f);
        t->invTimer = t->basset->invDelay;
        t->portalTimer = t->basset->portalDelay;
        break;
    case TAXI_HIDDEN: xEntHide(&globals.player); break;
    case TAXI_TELEPORT: send(find(t->basset->portalID), kTeleportPlayer); break;
    default: break;
    }
}

void countDown(float& timer, float dt) {
    if (timer > 0.0f) {
        // The clamp to exactly 0 matters, since Update tests for equality with 0. A negative timer
        // is not running and is left as it is.
        timer -= dt;
        if (timer < 0.0f) timer = 0.0f;
    }
}
}  // namespace

uint32_t zTaxi_tb_answer() { return sAnswer; }
void zTaxi_tb_set_answer(uint32_t answer) { sAnswer = answer; }

void zTaxi_Init(xBase& data, xDynAsset& asset, size_t size) {
    zTaxi* t = reinterpret_cast<zTaxi*>(&data);
    const taxi_asset* a = reinterpret_cast<const taxi_asset*>(&asset);
    xBaseInit(&data, &asset.base);
    static taxiCB sCallback;
    tCB = &sCallback;
    data.eventHandler = zTaxiEventCB;
    data.links = data.linkCount && size >= sizeof(taxi_asset) ? reinterpret_cast<const xLinkAsset*>(a + 1) : nullptr;
    t->basset = nullptr;
    uint32_t markerSize = 0;
    const void* marker = size >= sizeof(taxi_asset) ? xSTFindAsset(a->marker, &markerSize) : nullptr;
    // The event handler is already set here, so a taxi without a usable marker still takes enable
    // and disable.
    if (!marker || markerSize != kMarkerSize) return;
    t->basset = a;
    xMarkerPosition(marker, markerSize, &t->pos);
    t->currState = t->prevState = TAXI_AWAY;
    t->radius = kRadius;
}

void zTaxi_Setup(zTaxi* t) {
    if (!t->basset) return;
    xBase* m = find(t->basset->taxiID);
    t->taxi = m && (m->flags & XBASE_ENTITY) ? reinterpret_cast<xEnt*>(m) : nullptr;
    t->portalTimer = -1.0f;
    t->invTimer = -1.0f;
    t->base.flags |= 0x2;
}

void zTaxi_Update(xBase* obj, xScene*, float dt) {
    zTaxi* t = reinterpret_cast<zTaxi*>(obj);
    if (!t->basset) return;
    if (inside(t) && xBaseIsEnabled(&t->base)) {
        if (t->currState == TAXI_AWAY) {
            t->currState = TAXI_ASK;
            // Clears an answer left from an earlier question, which would otherwise be taken at
            // once.
            sAnswer = kNone;
            t->radius = kRadiusInside;
        }
    } else {
        t->currState = TAXI_AWAY;
        t->radius = kRadius;
    }
    if (t->currState == TAXI_ASK) {
        if (gCurrentPlayer == ePlayer_Wexley && globals.jumpState == 0) {
            if (sAnswer == kYes) {
                t->currState = TAXI_RIDE;
                zEntPlayer_SNDPlay(0x25, 0.0f);
                zEntPlayer_SNDPlay(0x24, 0.2f);
            } else if (sAnswer == kNo) {
                t->currState = TAXI_DECLINED;
            }
        }
    } else if (t->currState == TAXI_DECLINED) {
        zEntPlayerControlOn(CONTROL_OWNER_TAXI);
    }
    // This comes before the timer tests because entering the ride loads the timers. With invDelay
    // 1.0 and steps of 0.5, the timer reads 0.5 after the entering frame and 0 after the next; the
    // third frame sets TAXI_HIDDEN, and the fourth hides the player.
    if (t->currState != t->prevState) enterState(t);
    t->prevState = t->currState;
    if (t->currState == TAXI_RIDE && t->invTimer == 0.0f) t->currState = TAXI_HIDDEN;
    // The teleport fires once: its timer is then -1, and only the ride and
    // the hidden player wait on it.
    if ((t->currState == TAXI_RIDE || t->currState == TAXI_HIDDEN) && t->portalTimer == 0.0f) {
        t->currState = TAXI_TELEPORT;
        t->portalTimer = -1.0f;
    }
    countDown(t->invTimer, dt);
    countDown(t->portalTimer, dt);
}

int32_t zTaxiEventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    if (toEvent == kEnable) xBaseEnable(to);
    else if (toEvent == kDisable) xBaseDisable(to);
    return 1;
}

// The base bit: enabled.
void zTaxi_Save(zTaxi* o, xSerial* s) { xBaseSave(&o->base, s); }
void zTaxi_Load(zTaxi* o, xSerial* s) { xBaseLoad(&o->base, s); }
