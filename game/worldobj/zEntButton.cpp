/*
 * Runs each button as two coupled state machines: its own state and the phase of its motion. A
 * press or a release changes only the state; the next update sees the change and starts or stops
 * the motion, and the phases that the motion then reaches carry the state on to down, returning
 * and up. Pressers reach the button through a ButtonPress event that it sends to itself. Init has
 * to come first, since it sets the asset pointers, the hooks and the motion that the other calls
 * use. The colour pulse is shared by the buttons and advances separately from them.
 */
#include "game/worldobj/zEntButton.h"

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/math/xMath3Geom.h"
#include "engine/model/xModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/collision/zCollGeom.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntEventCommon.h"

#include "sdk/rw/rw.h"

namespace {

constexpr uint32_t kButnType = 0x4255544E;  // 'BUTN'
constexpr uint8_t kBaseButton = 24;
// A plate stays down while a presser holds it once in each period.
constexpr float kPlatePeriod = 0.5f;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kToggle = 15,
    kButtonPress = 55,
    kButtonUnpress = 56,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kAnimFirst = 195,
    kAnimLast = 202,
    kSetUpdateDistance = 377,
    kLaunchShrapnel = 469,
    kFastVisible = 503,
    kFastInvisible = 504,
    kCameraCollideOff = 520,
    kCameraCollideOn = 521,
};

// Starts at full brightness with the direction upwards, so the first step passes 1, is clamped
// there and turns downwards.
zEntButtonPulse sPulse = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

// Gives null for anything that is not a button with an asset. The base type is tested before the
// asset is read, so an object of another type is not read beyond its base.
_zEntButton* asButton(xEnt* ent)
{
    if (!ent || ent->base.baseType != kBaseButton || !ent->asset) return nullptr;
    return static_cast<_zEntButton*>(ent);
}

// Points into the asset itself, just after the button's part, so the asset has to outlive the
// motion's use of it.
xEntMotionAsset* motionAsset(_zEntButton* b)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(const_cast<xEntAsset*>(b->asset));
    return reinterpret_cast<xEntMotionAsset*>(bytes + kButtonMotionAt);
}

// The motion's phase: the mechanism's or the extend/retract state, else 0.
uint32_t motionState(const xEntMotion& m)
{
    // Update acts on phases 0, 2 and 3. A motion of any other type reads as 0 throughout, so
    // Update never takes such a button to the down state.
    if (m.type == k_XENTMOTIONTYPE_MECH) return uint32_t(m.mech.state);
    if (m.type == k_XENTMOTIONTYPE_ER) return uint32_t(m.er.state);
    return 0;
}

void boundUpdate(xEnt* ent)
{
    if (ent->bupdate && ent->model) ent->bupdate(ent, &xModelGetFrame(ent->model)->pos);
}

void playSound(_zEntButton* b, const char* name)
{
    xSndPlay3D(xStrHash(name), 0.77f, 0.0f, 0x80, 0, b, 10.0f, 30.0f, SND_CAT_GAME, 0.0f);
}

// What the presser says after pressing.
void presserRemark(uint32_t presser)
{
    if (presser == ZBUTTON_PRESS_BOULDER) {
        zEntEventBoulderRemark();
    } else if (presser != ZBUTTON_PRESS_NPC) {
        // Both low bits must be set, which lets about one press in four through.
        if ((xrand() & 3) == 3) zEntPlayer_SNDPlayStreamRandom(31, 33, 0.2f);
    }
}

void updateHook(xEnt* ent, xScene* sc, float dt) { zEntButton_Update(static_cast<_zEntButton*>(ent), sc, dt); }
void moveHook(xEnt* ent, xScene* sc, float dt, xEntFrame* frame)
{
    zEntButton_Move(static_cast<_zEntButton*>(ent), sc, dt, frame);
}
void renderHook(xEnt* ent) { zEntButton_Render(static_cast<_zEntButton*>(ent)); }

// Does nothing when the button is up, so a stray ButtonUnpress neither plays the sound nor starts
// a return.
void unpress(_zEntButton* b)
{
    if (b->state == ZBUTTON_UP) return;
    playSound(b, "Button_up");
    zEntButton_SetReady(b);
}

}  // namespace

const zEntButtonPulse& zEntButton_Pulse() { return sPulse; }

void zEntButton_Init(void* object, void* asset)
{
    zEntButton_Init(static_cast<_zEntButton*>(object), static_cast<xEntAsset*>(asset));
}

void zEntButton_Init(_zEntButton* b, xEntAsset* asset)
{
    zEntInit(b, asset, kButnType);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(asset);
    b->basset = reinterpret_cast<const zEntButtonAsset*>(bytes + kButtonPartAt);
    b->modelPressed = nullptr;
    if (RpAtomic* pressed = b->basset->modelPressedInfoID
                                ? static_cast<RpAtomic*>(xSTFindAsset(b->basset->modelPressedInfoID, nullptr))
                                : nullptr) {
        // Loading makes it the entity's model: the main one stays.
        xModelInstance* main = b->model;
        b->modelPressed = xEntLoadModel(b, pressed);
        b->model = main;
    }
    b->pflags |= XENT_PHYS_MOVE;
    b->penby |= XENT_COLLTYPE_PLYR;
    b->chkby |= XENT_COLLTYPE_PLYR;
    b->update = updateHook;
    b->move = moveHook;
    b->render = renderHook;
    b->base.eventHandler = zEntButtonEventCB;
    b->base.links = asset->base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kButtonLinksAt) : nullptr;
    b->state = ZBUTTON_UP;
    b->oldState = ZBUTTON_UP;
    b->counter = 0.0f;
    b->hold = 0;
    // Starts with the delay already used up; a press from the up state sets it back to 0.
    b->holdTimer = b->basset->resetDelay;
    zEntReset(b);
    xEntMotionInit(&b->motion, b, motionAsset(b));
    xEntMotionRun(&b->motion);
    b->oldMotState = motionState(b->motion);
}

void zEntButton_Setup(_zEntButton* b, xScene*)
{
    if (b->asset) zEntSetup(b);
}

void zEntButton_Reset(_zEntButton* b, xScene* sc)
{
    if (!b->asset) return;
    zEntReset(b);
    xEntMotionInit(&b->motion, b, motionAsset(b));
    xEntMotionReset(&b->motion, sc);
    b->pflags |= XENT_PHYS_MOVE;
    b->penby |= XENT_COLLTYPE_PLYR;
    if (b->asset->flags & XENT_VISIBLE)
        xEntShow(b);
    else
        xEntHide(b);
    b->chkby |= XENT_COLLTYPE_PLYR;
    boundUpdate(b);
    b->state = ZBUTTON_UP;
    xEntMotionStop(&b->motion);
    // Out-of-range previous states, so the next update acts on both.
    b->oldState = 5;
    b->oldMotState = 6;
}

void zEntButton_Update(_zEntButton* b, xScene* sc, float dt)
{
    // Both models use the same matrices, so Render can exchange them without the button jumping.
    if (b->modelPressed && b->model) b->modelPressed->mat = b->model->mat;
    xEntUpdate(b, sc, dt);

    const uint32_t m = motionState(b->motion);
    // A full cycle: a press sets PRESSED and runs the motion, phase 2 sets DOWN and stops it, a
    // release sets RETURNING and runs it again, and phase 0 sets UP and stops it. The phase is
    // handled before the state, so a change it causes takes effect in the same update.
    if (m != b->oldMotState) {
        if (m == 0) {
            if (b->state == ZBUTTON_RETURNING) b->state = ZBUTTON_UP;
        } else if (m == 2) {
            b->state = ZBUTTON_DOWN;
        } else if (m == 3) {
            b->state = ZBUTTON_RETURNING;
        }
        b->oldMotState = m;
    }
    if (b->state != b->oldState) {
        switch (b->state) {
        case ZBUTTON_UP:
            if (m == 0) xEntMotionStop(&b->motion);
            // A plate announces its release here, on arriving up. Its own handler finds the state
            // already up and returns, so no second return begins.
            if (b->basset->actMethod == ZBUTTON_METHOD_PLATE) zEntEvent(&b->base, &b->base, kButtonUnpress);
            break;
        case ZBUTTON_PRESSED:
        case ZBUTTON_RETURNING: xEntMotionRun(&b->motion); break;
        case ZBUTTON_DOWN: xEntMotionStop(&b->motion); break;
        default: break;
        }
        b->oldState = b->state;
    }
    if (b->basset->actMethod == ZBUTTON_METHOD_BUTTON && b->basset->isReset) {
        // The timer counts the way down too, but the return waits for DOWN. With a delay of 3 s
        // and 1 s of travel, the button stays at the bottom for about 2 s.
        if (b->state != ZBUTTON_UP) b->holdTimer += dt;
        if (b->holdTimer > b->basset->resetDelay && b->state == ZBUTTON_DOWN)
            zEntEvent(&b->base, &b->base, kButtonUnpress);
    }
    // The held flag is looked at only when the period wraps, so a presser
    // that holds the plate once in each period keeps it down; a plate left
    // alone returns 0.5 to 1 s after the last hold.
    if (b->basset->actMethod == ZBUTTON_METHOD_PLATE) {
        b->counter -= dt;
        if (b->counter < 0.0f) {
            if (!b->hold && b->state != ZBUTTON_UP) zEntButton_SetReady(b);
            // The period restarts in full and the overshoot is dropped: 0.1 left and a step of
            // 0.15 give 0.5, not 0.45.
            b->counter = kPlatePeriod;
            b->hold = 0;
        }
    }
}

void zEntButton_Move(_zEntButton* b, xScene* sc, float dt, xEntFrame* frame)
{
    xEnt* driver = b->driver;
    // A button riding on a driver shifts both ends of its travel by the driver's movement this
    // frame. If the driver went from x 4.0 to 4.2, both ends gain 0.2 and the travel keeps its
    // length. This comes before the motion's move so that the move uses the shifted ends.
    if (driver && !b->drivingCount && driver->frame && b->motion.type == k_XENTMOTIONTYPE_MECH) {
        const xVec3 d = driver->frame->mat.pos - driver->frame->oldmat.pos;
        b->motion.mech.apos += d;
        b->motion.mech.bpos += d;
    }
    xEntMotionMove(&b->motion, sc, dt, frame);
}

void zEntButton_Render(_zEntButton* b)
{
    if (!b->model || b->collType == XENT_COLLTYPE_TRIG) return;
    // The pressed model stands in only for this draw call; the main one must be put back because
    // the rest of the code works on b->model.
    if (b->state == ZBUTTON_DOWN && b->modelPressed) {
        xModelInstance* main = b->model;
        b->model = b->modelPressed;
        xEntRender(b);
        b->model = main;
        return;
    }
    if (b->basset->actMethod == ZBUTTON_METHOD_BUTTON) {
        b->model->redMultiplier = sPulse.red;
        b->model->greenMultiplier = sPulse.green;
        b->model->blueMultiplier = sPulse.blue;
    }
    xEntRender(b);
}

void zEntButton_SceneUpdate(float dt)
{
    // A triangle wave: at 2.5 per second it crosses from 0 to 1 in 0.4 s and repeats every 0.8 s.
    // Clamping at each end before turning keeps a long frame from leaving the range.
    sPulse.mult += 2.5f * dt * sPulse.dir;
    if (sPulse.mult > 1.0f) {
        sPulse.mult = 1.0f;
        sPulse.dir = -sPulse.dir;
    } else if (sPulse.mult < 0.0f) {
        sPulse.mult = 0.0f;
        sPulse.dir = -sPulse.dir;
    }
    // Brightness runs from 0.6 to 1.0; a mult of 0.5 gives 0.8.
    sPulse.red = sPulse.green = sPulse.blue = 0.6f + 0.4f * sPulse.mult;
}

void zEntButton_Press(xEnt* ent, uint32_t presser)
{
    _zEntButton* b = asButton(ent);
    // A press counts only from the up state, so repeated contacts during the travel send no
    // further events.
    if (!b || !(b->basset->buttonActFlags & presser) || b->state != ZBUTTON_UP) return;
    zEntEvent(&b->base, &b->base, kButtonPress);
    presserRemark(presser);
}

void zEntButton_Hold(xEnt* ent, uint32_t presser)
{
    _zEntButton* b = asButton(ent);
    if (!b || !(b->basset->buttonActFlags & presser)) return;
    if (presser == ZBUTTON_PRESS_STANDING && b->bound.type == k_XBOUNDTYPE_OBB && b->bound.mat) {
        // The player counts only standing over the plate's box.
        xEnt* player = zEntPlayer_Entity();
        if (!player || !player->model) return;
        xVec3 local;
        xMat4x3Tolocal(&local, b->bound.mat, &xModelGetFrame(player->model)->pos);
        // Drops the height, so only the position across the plate decides, however high the
        // player's origin is.
        local.y = 0.0f;
        if (!xPointInBox(&b->bound.box.box, &local)) return;
    }
    if (b->state == ZBUTTON_UP) {
        zEntEvent(&b->base, &b->base, kButtonPress);
        // Passing 0 matches neither the boulder nor the NPC, so any holder gets the random remark.
        presserRemark(0);
        // The pressing hold counts for its period too.
        b->hold = 1;
    } else {
        b->hold = 1;
    }
}

void zEntButton_Press(_zEntButton* b)
{
    // The sound belongs to every ButtonPress; the state and the timer change only when the button
    // was up.
    playSound(b, "Button_press");
    if (b->state == ZBUTTON_UP) {
        b->state = ZBUTTON_PRESSED;
        b->holdTimer = 0.0f;
    }
}

void zEntButton_SetReady(_zEntButton* b)
{
    // Only marks the return; the next update runs the motion.
    if (b->state != ZBUTTON_UP) b->state = ZBUTTON_RETURNING;
}

int32_t zEntButtonEventCB(xBase*, xBase* to, uint32_t event, const float* p, xBase* widget)
{
    // The event is ignored, but still answered with 1, when the target is not a button.
    _zEntButton* b = asButton(reinterpret_cast<xEnt*>(to));
    if (!b) return 1;
    switch (event) {
    case kVisible:
    case kCollisionVisibleOn:
    case kFastVisible:
        b->chkby |= XENT_COLLTYPE_PLYR;
        zEntEventShow(b, p);
        boundUpdate(b);
        break;
    case kInvisible:
    case kCollisionVisibleOff:
    case kFastInvisible:
        b->chkby = uint8_t(b->chkby & ~XENT_COLLTYPE_PLYR);
        zEntEventHide(b, p);
        break;
    case kReset: zEntButton_Reset(b, zSceneGetCurrent()); break;
    case kToggle:
        // Anything but up counts as pressed, so a toggle during the way down asks for a release.
        zEntEvent(&b->base, &b->base, b->state != ZBUTTON_UP ? kButtonUnpress : kButtonPress);
        break;
    case kButtonPress: zEntButton_Press(b); break;
    case kButtonUnpress: unpress(b); break;
    case kSetUpdateDistance: zEntEventSetUpdateDistance(b, p); break;
    case kLaunchShrapnel: zEntEventLaunchShrapnel(b, widget); break;
    case kCameraCollideOff: zCollGeom_CamDisable(b); break;
    case kCameraCollideOn: zCollGeom_CamEnable(b); break;
    default:
        if (event >= kAnimFirst && event <= kAnimLast) zEntAnimEvent(b, event, p);
        break;
    }
    return 1;
}

// The entity bits (enabled, visible), then whether it was down and whether
// it was travelling down; either brings it back travelling down.
void zEntButton_Save(_zEntButton* o, xSerial* s)
{
    xEntSave(o, s);
    s->Write_b1(o->state == ZBUTTON_DOWN ? 1 : 0);
    s->Write_b1(o->state == ZBUTTON_PRESSED ? 1 : 0);
}

void zEntButton_Load(_zEntButton* o, xSerial* s)
{
    xEntLoad(o, s);
    int32_t down = 0, pressed = 0;
    s->Read_b1(&down);
    s->Read_b1(&pressed);
    // Both bits are read before this test, which keeps the stream in step for whatever follows.
    // Setting the state is enough: the next update sees it differ from the old one and runs the
    // motion. With neither bit set the state is left alone, so a button saved while returning is
    // not pressed again.
    if (o->asset && (down || pressed)) o->state = ZBUTTON_PRESSED;
}
