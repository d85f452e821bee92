/*
 * Carries the player from one teleport box to its partner. The box where the player steps in goes
 * from idle through jumping in to teleporting, and there hands over to its partner, which arrives,
 * throws the player out and is idle again once the player has left its trigger. The update detects
 * the player and each change of state, enterState acts once on each change, and effects timed
 * within the animations push the states on. The prompt, the camera pitch and the player-in flag
 * are shared by all boxes. Set-up looks up the partner, so every box must be initialised before
 * it.
 */
#include "game/worldobj/zEntTeleportBox.h"

#include <cmath>
#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/asset/xMarker.h"
#include "engine/asset/xstransvc.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xDynAsset.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xObjAsset.h"
#include "engine/scene/xScene.h"
#include "engine/serial/xserializer.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zRumble.h"
#include "game/worldobj/zEntPickup.h"
#include "platform/scrfx/iScrFX.h"

namespace {

constexpr uint32_t kTBoxType = 0x54424F58;  // 'TBOX'
constexpr uint8_t kBaseTeleportBox = 49;
constexpr uint32_t kMarkerSize = 12;
constexpr float kNear2 = 11.56f;  // 3.4 units
constexpr float kDegrees = 0.0174533f;
constexpr float kSoundVolume = 0.77f;
constexpr uint32_t kSoundPriority = 128;
enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kOpenBox = 340,
    kCloseBox = 341,
    kFastVisible = 503,
    kFastInvisible = 504,
};

// Shared by all boxes and written only when a box's own flag changes, so boxes without the player
// don't overwrite it each frame.
uint32_t sPlayerIn = 0;
uint32_t sPlayerNear = 0;
xBase* sTeleportUI = nullptr;
// Set by the box the player arrives at, and reapplied each frame until the throw.
float sTeleportCamPitch = 0.0f;

// Relies on the box, its zEnt and its xEnt sharing one address, because the pointer comes in
// untyped from the animation and event callbacks.
_zEntTeleportBox* asBox(void* p) { return static_cast<_zEntTeleportBox*>(static_cast<zEnt*>(static_cast<xEnt*>(p))); }

xEnt* player() { return &globals.player; }
const xVec3& playerCenter() { return *xBoundCenter(&globals.player.bound); }
xVec3 boxPos(const _zEntTeleportBox* b) { return *xEntGetPos(b); }

void bubbles(const _zEntTeleportBox* b) {
    xVec3 p = boxPos(b);
    p.y += 1.0f;
    zFX_SpawnBubbleTrail(&p, 50);
}

void playAtBox(const _zEntTeleportBox* b, const char* sound, float delay) {
    xSndPlay3D(xStrHash(sound), kSoundVolume, 0.0f, kSoundPriority, 0, static_cast<const xEnt*>(b), 0.0f, 0.0f,
               SND_CAT_GAME, delay);
}

// The animation callbacks: the object is the box.
uint32_t statusOpenCheck(xAnimTransition*, xAnimSingle*, void* o) { return asBox(o)->status == TBOX_OPEN; }
// The jump and done flags work in pairs: the check lets the transition go, and the clear runs with
// it and uses the flag up, so one request plays one jump.
uint32_t jumpOutCheck(xAnimTransition*, xAnimSingle*, void* o) { return asBox(o)->jumpOutAnim; }
void jumpOutClear(xAnimTransition*, xAnimSingle*, void* o) { asBox(o)->jumpOutAnim = 0; }
uint32_t jumpInCheck(xAnimTransition*, xAnimSingle*, void* o) { return asBox(o)->jumpInAnim; }
void jumpInClear(xAnimTransition*, xAnimSingle*, void* o) { asBox(o)->jumpInAnim = 0; }
uint32_t jumpInDoneCheck(xAnimTransition*, xAnimSingle*, void* o) { return asBox(o)->JInDoneFlag; }
// Ends the source box's part: it is idle again and can take the player once more.
void jumpInDoneClear(xAnimTransition*, xAnimSingle*, void* o) {
    asBox(o)->JInDoneFlag = 0;
    asBox(o)->currPlayerState = TBOX_IDLE;
}
uint32_t jumpOutDoneCheck(xAnimTransition*, xAnimSingle*, void* o) { return asBox(o)->JOutDoneFlag; }
void jumpOutDoneClear(xAnimTransition*, xAnimSingle*, void* o) { asBox(o)->JOutDoneFlag = 0; }
// Lets a closed box start opening when the player comes within range, without any open event.
uint32_t playerNearCheck(xAnimTransition*, xAnimSingle*, void* o) {
    const xVec3 d = playerCenter() - boxPos(asBox(o));
    return d.dot(d) < kNear2;
}
void playerNearOpen(xAnimTransition*, xAnimSingle*, void* o) {
    bubbles(asBox(o));
    playAtBox(asBox(o), "Box_open", 0.0f);
}

// The effect callbacks act only on the start phase, so that each does its work once per playing.
uint32_t jumpInHide(uint32_t what, xAnimActiveEffect*, xAnimSingle*, void*) {
    if (what == kAnimEffectStart) zEntEvent(&player()->base, kInvisible);
    return 0;
}
// Only the state changes here; the move itself happens in enterState, when the box's update next
// sees the difference.
uint32_t jumpInTeleport(uint32_t what, xAnimActiveEffect*, xAnimSingle*, void* o) {
    if (what == kAnimEffectStart) asBox(o)->currPlayerState = TBOX_TELEPORT;
    return 0;
}
uint32_t jumpInDone(uint32_t what, xAnimActiveEffect*, xAnimSingle*, void* o) {
    if (what == kAnimEffectStart) asBox(o)->JInDoneFlag = 1;
    return 0;
}
// Undoes what the source box did: the player hidden by jumpInHide is shown again, and the blur
// started by the teleport is turned off.
uint32_t jumpOutShow(uint32_t what, xAnimActiveEffect*, xAnimSingle*, void*) {
    if (what == kAnimEffectStart) {
        zEntEvent(&player()->base, kVisible);
        iCameraMotionBlurActivate(0);
    }
    return 0;
}
uint32_t jumpOutThrow(uint32_t what, xAnimActiveEffect*, xAnimSingle*, void* o) {
    if (what == kAnimEffectStart) {
        _zEntTeleportBox* b = asBox(o);
        b->currPlayerState = TBOX_THROWN_OUT;
        // Seconds until the update gives control back, counted from the throw.
        b->plrCtrlTimer = 1.2f;
        bubbles(b);
    }
    return 0;
}
uint32_t jumpOutDone(uint32_t what, xAnimActiveEffect*, xAnimSingle*, void* o) {
    if (what == kAnimEffectStart) asBox(o)->JOutDoneFlag = 1;
    return 0;
}
// Raises the status half a second into the opening animation, for a box opened by the player's
// nearness. One opened by an event already has it.
uint32_t closedToOpen(uint32_t what, xAnimActiveEffect*, xAnimSingle*, void* o) {
    if (what == kAnimEffectStart && asBox(o)->status == TBOX_CLOSED) asBox(o)->status = TBOX_OPEN;
    return 0;
}

xAnimState* newState(xAnimTable* t, const char* name, uint32_t flags) {
    return xAnimTableNewState(t, name, flags, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                              xAnimDefaultBeforeEnter, nullptr, nullptr);
}

// Start and end are the same moment. A state that could not be made is passed over.
void effect(xAnimState* s, float at, xAnimEffectCallback cb) {
    if (s) xAnimStateNewEffect(s, kAnimEffectEnabled, at, at, cb, 0);
}

// When the animation asset is missing or cannot be prepared, the state simply gets no file.
void addFile(xAnimTable* t, const char* file, const char* state) {
    uint32_t size = 0;
    void* raw = xSTFindAsset(xStrHash(file), &size);
    if (!raw || !zAnimRawPrepare(raw, size)) return;
    if (xAnimFile* f = xAnimFileNew(raw, file, 0, nullptr)) xAnimTableAddFile(t, f, state);
}

// The states come first because the transitions refer to them by name. Returns null when no table
// can be made.
xAnimTable* buildTable() {
    xAnimTable* t = xAnimTableNew("TBox", nullptr, 0);
    if (!t) return nullptr;
    newState(t, "Closed", kAnimStateLoop);
    newState(t, "Open", kAnimStateLoop);
    xAnimState* in = newState(t, "JumpIn", 0);
    newState(t, "Teleport", 0);
    xAnimState* out = newState(t, "JumpOut", 0);
    xAnimState* open = newState(t, "Closed2Open", 0);
    // Opening has two routes: this one follows a status set by an event, and the one further down
    // follows the player's nearness and adds bubbles and a sound.
    xAnimTableNewTransition(t, "Closed", "Closed2Open", statusOpenCheck, nullptr, 0, 0, 0, 0, 1, 0, 0.2f, nullptr);
    // The source names three states, so the player can come out of a box whose animation is still
    // closed or opening.
    xAnimTableNewTransition(t, "Closed Open Closed2Open", "JumpOut", jumpOutCheck, jumpOutClear, 0, 0, 0, 0, 1, 0, 0.1f,
                            nullptr);
    xAnimTableNewTransition(t, "Closed2Open Open", "JumpIn", jumpInCheck, jumpInClear, 0, 0, 0, 0, 10, 0, 0.1f, nullptr);
    xAnimTableNewTransition(t, "JumpIn", "Open", jumpInDoneCheck, jumpInDoneClear, 0, 0, 0, 0, 1, 0, 0.1f, nullptr);
    xAnimTableNewTransition(t, "JumpOut", "Open", jumpOutDoneCheck, jumpOutDoneClear, 0, 0, 0, 0, 1, 0, 0.1f, nullptr);
    xAnimTableNewTransition(t, "Closed", "Closed2Open", playerNearCheck, playerNearOpen, 0, 0, 0, 0, 1, 0, 0.1f,
                            nullptr);
    // The player vanishes at 0.4 seconds and is moved at 0.5, so the jump across the level happens
    // unseen.
    effect(in, 0.4f, jumpInHide);
    effect(in, 0.5f, jumpInTeleport);
    effect(in, 1.2f, jumpInDone);
    // On the way out the player appears at 0.4, is thrown at 0.9, and the animation is released at
    // 1.2.
    effect(out, 0.4f, jumpOutShow);
    effect(out, 0.9f, jumpOutThrow);
    effect(out, 1.2f, jumpOutDone);
    effect(open, 0.5f, closedToOpen);
    addFile(t, "teleportation_box_closed.anm", "Closed");
    addFile(t, "teleportation_box_open.anm", "Open");
    addFile(t, "teleportation_box_jumpin_teleport.anm", "JumpIn");
    addFile(t, "teleportation_box_teleport.anm", "Teleport");
    addFile(t, "teleportation_box_teleport_jumpout.anm", "JumpOut");
    addFile(t, "teleportation_box_closedtoopen.anm", "Closed2Open");
    return t;
}

// Puts the fields behind the common header into host order, in place. Returns the length of the
// fixed part, or -1 when the swap fails.
int32_t assetLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{2, 2}, {4, 5}};
    // Too short for its fields, the object is made inert by its init.
    if (size < sizeof(teleport_asset)) return 0;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - sizeof(xDynAsset), fields, 2)) return -1;
    return int32_t(sizeof(teleport_asset));
}
// The constant exists for its side effect: the layout is registered during static initialisation,
// before any asset is loaded.
const bool kLayoutRegistered = (xObjAssetSetDynaLayout(xStrHash("game_object:Teleport"), assetLayout), true);

// The faces count as inside.
bool inBox(const xBox& b, const xVec3& p) {
    return p.x >= b.lower.x && p.x <= b.upper.x && p.y >= b.lower.y && p.y <= b.upper.y && p.z >= b.lower.z &&
           p.z <= b.upper.z;
}

// Called by the update once per change of state, with the new state already in currPlayerState.
void enterState(_zEntTeleportBox* b) {
    xEnt* p = player();
    xEntFrame* f = p->frame;
    switch (b->currPlayerState) {
    case TBOX_JUMP_IN:
        // This bit is off only while the player jumps in; the teleport state sets it again, so
        // every way on from here should pass through that state.
        b->chkby &= uint8_t(~0x10);
        zEntPlayerControlOff(CONTROL_OWNER_TELEPORT_BOX);
        // Stops the sideways motion only; the vertical speed is left alone.
        if (f) f->vel.x = f->vel.z = 0.0f;
        globals.knockBackTimer = 0.0f;
        playAtBox(b, "Box_shuffle_alt", 0.1f);
        zRumbleStart(0x10);
        break;
    case TBOX_TELEPORT:
        // Comes before the move, so rewards still flying to the player are credited rather than
        // left behind.
        zEntPickup_GiveAllRewardsNow();
        b->chkby |= 0x10;
        // Without a partner nobody is moved, but the collision bit and the rumble are still dealt
        // with.
        if (_zEntTeleportBox* t = b->target) {
            const xVec3 to = boxPos(t);
            // The model and the frame each hold the position, and both are written so that they
            // agree.
            if (p->model) xModelGetFrame(p->model)->pos = to;
            if (f) {
                f->mat.pos = to;
                f->rot.angle = float(t->tasset->launchAngle) * kDegrees;
            }
            // Hands over to the partner: its own update sees the change and runs the arrival.
            t->currPlayerState = TBOX_ARRIVE;
            // Both boxes were open when the jump began, but an event may have closed the partner
            // since.
            if (t->status == TBOX_CLOSED) zEntEvent(&t->base, kOpenBox);
            iCameraMotionBlurActivate(1);
        }
        zRumbleStart(0x11);
        zPadAddRumble(3, 0.4f, 0, 0);
        break;
    case TBOX_ARRIVE:
        b->jumpOutAnim = 1;
        // Turns the asset's angle half a circle round: 270 gives 450 % 360 = 90 degrees, about
        // 1.57 radians.
        sTeleportCamPitch = float((b->tasset->camAngle + 180) % 360) * kDegrees;
        globals.camera.pitch_cur = globals.camera.pitch_goal = sTeleportCamPitch;
        break;
    case TBOX_THROWN_OUT: {
        // The angle is negated: a launch angle of 90 gives a sine of -1, so the player leaves at
        // -2.7 along x and almost 0 along z, with 15 upward.
        const float a = -float(b->tasset->launchAngle) * kDegrees;
        if (f) {
            f->vel.y = 15.0f;
            // (0, 0, 1) turned by -facing about the vertical axis.
            f->vel.x = 2.7f * std::sin(a);
            f->vel.z = 2.7f * std::cos(a);
        }
        playAtBox(b, "Box_shuffle_open", 0.0f);
        playAtBox(b, "Box_open", 0.0f);
        zRumbleStart(0x12);
        break;
    }
    default: break;
    }
}

}  // namespace

void zEntTeleportBox_Init(xBase& data, xDynAsset& asset, size_t size) {
    zEntTeleportBox_Init(asBox(&data), reinterpret_cast<const teleport_asset*>(&asset), size);
}

void zEntTeleportBox_Init(_zEntTeleportBox* b, const teleport_asset* asset, size_t size) {
    uint32_t markerSize = 0;
    // The size is checked first, so the marker field of a record that is too short is never read.
    const void* marker = size >= sizeof(teleport_asset) ? xSTFindAsset(asset->marker, &markerSize) : nullptr;
    if (!marker || markerSize != kMarkerSize) {
        // Without its place the box is inert: it keeps its base record, and
        // its set-up, update and events do nothing.
        xBaseInit(&b->base, reinterpret_cast<const xBaseAsset*>(asset));
        b->tasset = nullptr;
        return;
    }
    // The dynamic asset is no entity asset, so one is made up here. It lives inside the box
    // because the entity is initialised from its address.
    xEntAsset& e = b->entAsset;
    e = {};
    e.base.id = asset->id;
    e.base.baseType = kBaseTeleportBox;
    e.base.linkCount = 0;
    e.base.flags = uint16_t(asset->baseFlags | 0x22);
    e.flags = 1;
    e.moreFlags = 0x20;
    xMarkerPosition(marker, markerSize, &e.pos);
    e.scale = {1.0f, 1.0f, 1.0f};
    e.redMult = e.greenMult = e.blueMult = 1.0f;
    e.seeThru = 1.0f;
    e.modelInfoID = xStrHash("teleportation_box_bind");
    zEntInit(b, &e, kTBoxType);
    b->tasset = asset;
    // Added after zEntInit, on top of the bits it left.
    b->penby |= 0x10;
    b->chkby |= 0x18;
    b->move = nullptr;
    b->base.eventHandler = zEntTeleportBoxEventCB;
    b->update = zEntTeleportBox_Update;
    xEntReset(b);
    if (b->model && g_xSceneCur) {
        // A global switch, on only while the table is built; it has to be off again before other
        // animation memory is taken.
        gxAnimUseGrowAlloc = 1;
        xAnimTable* t = buildTable();
        gxAnimUseGrowAlloc = 0;
        b->atbl = t;
        if (t) b->model->anim = xAnimPoolAlloc(&g_xSceneCur->animPool, b, t, b->model);
    }
}

uint32_t zEntTeleportBox_playerIn() { return sPlayerIn; }

// Changes the status only; the animation follows through statusOpenCheck.
void zEntTeleportBox_Open(_zEntTeleportBox* b) {
    if (b->status == TBOX_CLOSED) b->status = TBOX_OPEN;
}
void zEntTeleportBox_Close(_zEntTeleportBox* b) {
    if (b->status == TBOX_OPEN) b->status = TBOX_CLOSED;
}
// A pair counts as open only when both ends are. A box without a partner is therefore closed
// whatever its own status.
bool zEntTeleportBox_isOpen(const _zEntTeleportBox* b) {
    return b->status == TBOX_OPEN && b->target && b->target->status == TBOX_OPEN;
}
bool zEntTeleportBox_isClosed(const _zEntTeleportBox* b) { return !zEntTeleportBox_isOpen(b); }

void zEntTeleportBox_Update(xEnt* ent, xScene* sc, float dt) {
    _zEntTeleportBox* b = asBox(ent);
    if (!b->tasset) return;
    xEntUpdate(b, sc, dt);
    xEnt* p = player();
    const xVec3 pos = boxPos(b);

    // The prompt: shown near the box while its partner is closed.
    const xVec3 d = playerCenter() - pos;
    b->prevPlrNear = b->currPlrNear;
    b->currPlrNear = d.dot(d) < kNear2;
    // Acts on the change alone: leaving the range hides the prompt once, and a box far from the
    // player doesn't hide a prompt another box shows.
    if (b->currPlrNear != b->prevPlrNear) {
        sPlayerNear = b->currPlrNear;
        if (!b->currPlrNear && sTeleportUI) zEntEvent(sTeleportUI, kInvisible);
    }
    // The found object is checked to be an entity before the cast below.
    if (b->currPlrNear && sTeleportUI && (sTeleportUI->flags & XBASE_ENTITY)) {
        xEnt* ui = reinterpret_cast<xEnt*>(sTeleportUI);
        // The prompt is kept away while the cruise bubble is active and comes back afterwards if
        // the player is still near.
        if (cruise_bubble::active()) {
            if (xEntIsVisible(ui)) zEntEvent(sTeleportUI, kInvisible);
        } else if (!xEntIsVisible(ui) && (!b->target || b->target->status == TBOX_CLOSED)) {
            zEntEvent(sTeleportUI, kVisible);
        }
    }

    // Taken in once standing or falling in an open pair.
    const xVec3 at = p->model ? xModelGetFrame(p->model)->pos : *xEntGetPos(p);
    // A second point half a unit higher, so a player whose origin lies a little under the
    // trigger's floor still counts as inside.
    const xVec3 raised = {at.x, at.y + 0.5f, at.z};
    b->prevPlrIn = b->currPlrIn;
    b->currPlrIn = inBox(b->trig[0], at) || inBox(b->trig[0], raised) || inBox(b->trig[1], at) ||
                   inBox(b->trig[1], raised);
    if (b->currPlrIn) {
        const float vy = p->frame ? p->frame->vel.y : 0.0f;
        // A rising player is not taken, nor one with no health. The box must also be idle, so the
        // one that has just thrown the player out can't take the player back before the trigger is
        // left.
        if (b->currPlayerState == TBOX_IDLE && zEntTeleportBox_isOpen(b) && vy <= 0.0f && globals.health != 0) {
            b->jumpInAnim = 1;
            b->currPlayerState = TBOX_JUMP_IN;
        }
    } else if (b->currPlayerState == TBOX_THROWN_OUT) {
        b->currPlayerState = TBOX_IDLE;
    }
    if (b->currPlrIn != b->prevPlrIn) sPlayerIn = b->currPlrIn;

    if (b->currPlayerState == TBOX_ARRIVE) globals.camera.pitch_cur = globals.camera.pitch_goal = sTeleportCamPitch;
    if (b->currPlayerState != b->prevPlayerState) {
        // Stored before the call, so a state written during enterState still shows up as a change
        // on the next update.
        b->prevPlayerState = b->currPlayerState;
        enterState(b);
    }

    // Control comes back as the timer crosses zero.
    if (b->lastdt > b->plrCtrlTimer && b->plrCtrlTimer > -b->lastdt) zEntPlayerControlOn(CONTROL_OWNER_TELEPORT_BOX);
    // The test above holds while the timer is within one step of zero. With steps of 0.1 and
    // values 0.05 and -0.05 it holds twice, so control may be given back in two updates running.
    b->plrCtrlTimer -= dt;
    b->lastdt = dt;
}

int32_t zEntTeleportBoxEventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    _zEntTeleportBox* b = asBox(to);
    // An inert box takes the event and does nothing.
    if (!b->tasset) return 1;
    switch (toEvent) {
    case kVisible:
    case kFastVisible: xEntShow(b); break;
    case kInvisible:
    case kFastInvisible: xEntHide(b); break;
    case kCollisionOn: b->chkby |= 0x18; break;
    case kCollisionOff: b->chkby &= uint8_t(~0x18); break;
    case kCollisionVisibleOn:
        xEntShow(b);
        b->chkby |= 0x18;
        break;
    case kCollisionVisibleOff:
        xEntHide(b);
        b->chkby &= uint8_t(~0x18);
        break;
    case kOpenBox: zEntTeleportBox_Open(b); break;
    case kCloseBox: zEntTeleportBox_Close(b); break;
    default: break;
    }
    return 1;
}

void zEntTeleportBox_Save(_zEntTeleportBox* o, xSerial* s) {
    zEntSave(o, s);
    // An inert box writes zeros here, so its record has the same shape as any other.
    s->Write_b1(o->tasset && o->status == TBOX_OPEN ? 1 : 0);
    s->Write(o->tasset ? o->currPlayerState : uint32_t(0));
}

void zEntTeleportBox_Load(_zEntTeleportBox* o, xSerial* s) {
    int32_t open = 0;
    uint32_t state = 0;
    if (o->tasset) zEntLoad(o, s);
    else xEntLoad(o, s);
    // Both values are read even for an inert box, or the next object would start reading in the
    // wrong place.
    s->Read_b1(&open);
    s->Read(&state);
    if (!o->tasset) return;
    o->status = open ? TBOX_OPEN : TBOX_CLOSED;
    // Saved while jumping in or teleporting, the box would wait for a jump-in
    // request that is gone: control is left on. Arriving and thrown out go on.
    if (state == TBOX_JUMP_IN || state == TBOX_TELEPORT || state > TBOX_THROWN_OUT) state = TBOX_IDLE;
    // Equal states keep enterState from running again, so a player saved after being thrown out
    // isn't launched a second time.
    o->currPlayerState = o->prevPlayerState = state;
    // Made to differ on purpose: the jump-out request is not saved, and the next update has to run
    // the arrival again to raise it.
    if (state == TBOX_ARRIVE) o->prevPlayerState = TBOX_IDLE;
}

void zEntTeleportBox_Setup(_zEntTeleportBox* b) {
    if (!b->tasset) return;
    b->entAsset.redMult = b->entAsset.greenMult = b->entAsset.blueMult = 1.0f;
    zEntSetup(b);
    b->status = TBOX_CLOSED;
    b->currPlayerState = b->prevPlayerState = TBOX_IDLE;
    xBase* t = zSceneFindObject(b->tasset->targetID);
    // The type is checked before the cast, and an inert partner counts as none, so this box then
    // never takes the player in.
    b->target = t && t->baseType == kBaseTeleportBox && asBox(t)->tasset ? asBox(t) : nullptr;
    b->jumpInAnim = b->jumpOutAnim = b->JOutDoneFlag = b->JInDoneFlag = 0;
    // With no last step yet, -1 lies outside the update's window around zero, so control isn't
    // given back before a throw has set the timer.
    b->plrCtrlTimer = -1.0f;
    b->lastdt = 0.0f;
    b->currPlrIn = b->prevPlrIn = b->currPlrNear = b->prevPlrNear = 0;
    const xVec3 p = boxPos(b);
    // Two boxes fixed in world axes: a narrow one 0.61 wide, 2.6 high and 0.5 deep, and a lower,
    // wider one of 1.22 by 1.3 by 1.0. They are computed here only and would not follow a box that
    // moved.
    b->trig[0].lower = {p.x - 0.277f, p.y - 0.1f, p.z - 0.41f};
    b->trig[0].upper = {p.x + 0.333f, p.y + 2.5f, p.z + 0.09f};
    b->trig[1].lower = {p.x - 0.61f, p.y - 0.1f, p.z - 0.66f};
    b->trig[1].upper = {p.x + 0.61f, p.y + 1.2f, p.z + 0.34f};
    // Null when the scene has no such prompt; each use tests for that.
    sTeleportUI = zSceneFindObject(xStrHash("mnu4 teleport box"));
}

// The update writes the flag only on a change, so a value left from before would otherwise stay.
void zEntTeleportBox_InitAll() { sPlayerIn = 0; }
