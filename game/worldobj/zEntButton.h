#pragma once
// Buttons and pressure plates: entities that pressers push down along their
// motion (between an up and a down position). A button sends ButtonPress and
// ButtonUnpress through its links, may show a pressed model while down and
// pulses its colour while it waits; a plate stays down only while something
// rests on it. Who may press is a mask of presser bits in the asset.

#include <cstdint>

#include "engine/entity/xEntMotion.h"
#include "game/entity/zEnt.h"

// The button's part of its asset (bytes 84 to 108; the motion follows, then
// the links at 156).
struct zEntButtonAsset {
    uint32_t modelPressedInfoID;  // drawn while down; an id not found: none
    uint32_t actMethod;           // 0 button, 1 pressure plate
    uint32_t unused;
    uint32_t isReset;             // a pressed button returns by itself
    float resetDelay;             // seconds down before it does
    uint32_t buttonActFlags;      // the presser bits that may press it
};
static_assert(sizeof(zEntButtonAsset) == 24, "button part as stored");

inline constexpr uint32_t kButtonPartAt = 84;
inline constexpr uint32_t kButtonMotionAt = 108;
inline constexpr uint32_t kButtonLinksAt = 156;

enum : uint32_t { ZBUTTON_METHOD_BUTTON = 0, ZBUTTON_METHOD_PLATE = 1 };
// Button states.
enum : uint32_t {
    ZBUTTON_UP = 0,
    ZBUTTON_PRESSED = 1,  // travelling down
    ZBUTTON_DOWN = 3,
    ZBUTTON_RETURNING = 4,
};
// Presser bits.
enum : uint32_t {
    ZBUTTON_PRESS_MELEE = 0x1,
    ZBUTTON_PRESS_BOUNCE = 0x2,
    ZBUTTON_PRESS_BASH = 0x4,
    ZBUTTON_PRESS_BOULDER = 0x8,
    ZBUTTON_PRESS_MISSILE = 0x10,
    ZBUTTON_PRESS_BUNGEE = 0x20,
    ZBUTTON_PRESS_THROWN = 0x40,
    ZBUTTON_PRESS_FRUIT = 0x80,
    ZBUTTON_PRESS_SLAM = 0x100,
    ZBUTTON_PRESS_STANDING = 0x400,
    ZBUTTON_PRESS_NPC = 0x800,
    ZBUTTON_PRESS_BOULDER_RESTING = 0x1000,
    ZBUTTON_PRESS_TOTEM = 0x2000,
    ZBUTTON_PRESS_THROWN_RESTING = 0x10000,
};

struct _zEntButton : zEnt {
    const zEntButtonAsset* basset;
    xEntMotion motion;
    uint32_t state;
    uint32_t oldState;
    uint32_t oldMotState;
    float holdTimer;  // seconds pressed, for the return on a timer
    xModelInstance* modelPressed;
    float counter;    // seconds left of the plate's 0.5-s holding period
    uint32_t hold;    // a presser held the plate during this period
};

// The shared colour pulse of the buttons waiting to be pressed.
struct zEntButtonPulse {
    float mult;  // 0 to 1
    float dir;   // +1 or -1
    float red, green, blue;
};
const zEntButtonPulse& zEntButton_Pulse();

void zEntButton_Init(void* object, void* asset);
void zEntButton_Init(_zEntButton* button, xEntAsset* asset);
void zEntButton_Setup(_zEntButton* button, xScene* sc);
void zEntButton_Reset(_zEntButton* button, xScene* sc);
void zEntButton_Update(_zEntButton* button, xScene* sc, float dt);
void zEntButton_Move(_zEntButton* button, xScene* sc, float dt, xEntFrame* frame);
void zEntButton_Render(_zEntButton* button);

// The shared button pulse, once per frame unless paused.
void zEntButton_SceneUpdate(float dt);

// A presser (one bit per kind) pushes the button, or rests on it this frame.
void zEntButton_Press(xEnt* button, uint32_t presser);
void zEntButton_Hold(xEnt* button, uint32_t presser);
// The ButtonPress handler; the start of the return (any state but up).
void zEntButton_Press(_zEntButton* button);
void zEntButton_SetReady(_zEntButton* button);
int32_t zEntButtonEventCB(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget);

class xSerial;
void zEntButton_Save(_zEntButton* o, xSerial* s);
void zEntButton_Load(_zEntButton* o, xSerial* s);
