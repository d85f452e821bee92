// The per-type save and load of a scene's persistent objects, and the bits
// each type writes.
#include "game/scene/zScenePersist.h"

#include "engine/fx/xFog.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xGroup.h"
#include "engine/serial/xserializer.h"
#include "engine/sfx/xSFX.h"
#include "game/camera/zCameraFly.h"
#include "game/camera/zCameraTweak.h"
#include "game/player/zEntPlayer.h"
#include "game/portal/zPortal.h"
#include "game/text/ztalkbox.h"
#include "game/text/ztaskbox.h"
#include "game/text/ztextbox.h"
#include "game/ui/zUI.h"
#include "game/worldobj/xTimer.h"
#include "game/worldobj/zCamMarker.h"
#include "game/worldobj/zConditional.h"
#include "game/worldobj/zDispatcher.h"
#include "game/worldobj/zEGenerator.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zEntHangable.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zEntSimpleObj.h"
#include "game/worldobj/zEntTeleportBox.h"
#include "game/worldobj/zEntTrigger.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zGust.h"
#include "game/worldobj/zLight.h"
#include "game/worldobj/zMovePoint.h"
#include "game/worldobj/zPendulum.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zScript.h"
#include "game/worldobj/zSurface.h"
#include "game/worldobj/zTaxi.h"
#include "game/worldobj/zVolume.h"

namespace {

// Entity bits: enabled and visible.
constexpr uint32_t kBase = 1;
// Includes the enabled bit, so an entity's row adds kEnt alone and never kBase as well.
constexpr uint32_t kEnt = 2;

// The widths each type's save writes.
uint32_t bitsOf(uint32_t type) {
    // These widths are kept by hand next to the save functions and have to change with them. A
    // timer takes 1 + 8 + 32 = 41 bits, a counter 1 + 8 + 16 = 25, a pickup 2 + 7 + 1 = 10 and a
    // teleport box 2 + 1 + 32 = 35. zSceneObjectSaveBits gives the measured figure to compare
    // with.
    switch (type) {
    case 1: return kEnt;                 // trigger
    case 4: return kEnt + 7 + 1;         // pickup: state, flag
    case 5: return kBase;                // environment
    case 6: return kEnt;                 // platform
    case 7: return kBase;                // camera marker
    case 11: return kEnt;                // simple object
    case 13: return kBase;               // move point
    case 14: return kBase + 8 + 32;      // timer: state, seconds left
    case 16: return kBase;               // portal
    case 17: return kBase;               // group
    case 18: return kEnt;                // pendulum
    case 19: return kBase;               // sound object
    case 22: return kBase + 8 + 16;      // counter: state, count
    case 23: return kEnt;                // hanger
    case 24: return kEnt + 2;            // button: two pressed bits
    case 26: return kBase;               // surface
    case 27: return kEnt + 32;           // destructible: state word
    case 28: return kBase;               // gust
    case 29: return kBase;               // volume
    case 30: return kBase;               // dispatcher
    case 31: return kBase;               // conditional
    case 32: return kEnt;                // interface object
    case 33: return kEnt;                // interface text
    case 36: return kBase;               // fog
    case 37: return kBase;               // light
    case 41: return kEnt;                // electric generator
    case 42: return kBase;               // script
    case 49: return kEnt + 1 + 32;       // teleport box: open bit, state word
    // No kBase here: the task box counts its state byte and no enabled bit.
    case 53: return 8;                   // task box: its state byte
    case 57: return kBase;               // taxi
    case 62: return kBase;               // fly-through
    case 69: return kBase;               // camera tweak
    default: return 0;                   // the player, NPCs and every other type
    }
}

// An unchecked cast. It relies on baseType naming the real type and on the base record standing at
// the start of the object, so a wrong type number would make a save or load work on foreign
// memory.
template <typename T>
T* as(xBase* b) {
    return reinterpret_cast<T*>(b);
}

// A cursor over a block of its own, to count what a save writes.
struct Measure {
    // Room for 64 * 32 = 2048 bits, far more than the widths listed in bitsOf, the largest of
    // which is 41.
    uint32_t words[64] = {};
    st_SERIAL_CLIENT rec{};
    xSerial cursor;
    // The cursor points at rec and rec at words, all inside this object. A copy would still point
    // into the original, so a Measure has to be used where it was made.
    Measure() {
        rec.id = 0;
        rec.data = words;
        // The size is in bytes, 256 here, while the cursor's bitsUsed counts bits.
        rec.size = sizeof words;
        cursor.client = &rec;
    }
};

// A counter's position is the index zSceneSavedCounterName takes, so the order has to stay fixed.
// Entries and kSceneSavedCounters must change together: with a larger constant the extra names
// would be null.
const char* const kCounterNames[kSceneSavedCounters] = {
    "QH09 ROBOT COUNTER 01", "QH09 ROBOT COUNTER 02", "QH09 ROBOT COUNTER 03", "QH09 ROBOT COUNTER 04",
    "QH09 ROBOT COUNTER 05", "QH09 ROBOT COUNTER 06", "QH09 ROBOT COUNTER 07", "QH09 ROBOT COUNTER 08",
    "QH09 ROBOT COUNTER 09", "QH09 ROBOT COUNTER 10", "QH09 ROBOT COUNTER 11", "QH09 ROBOT COUNTER 12",
    "QH09 ROBOT COUNTER 13", "QH09 ROBOT COUNTER 14", "QH09 ROBOT COUNTER 15", "REMINDER_SOCK_CNTR",
};

}  // namespace

// Gives the tabled width without needing an object; 0 means that the type writes nothing.
uint32_t zSceneSaveBitsOfType(uint32_t baseType) { return bitsOf(baseType); }

// Taxis set their persistent flag at set-up.
bool zSceneTypeAlwaysPersistent(uint32_t baseType) { return baseType == 57; }

const char* zSceneSavedCounterName(int32_t index) {
    // The range check makes a bad index return null, so a caller can also loop until null.
    return index >= 0 && index < kSceneSavedCounters ? kCounterNames[index] : nullptr;
}

// Picks the save function by baseType. False means that no save function was called, so the cursor
// has not moved; true means only that one was called, and a cursor error has to be checked
// separately. No type or length is written here around the object's bits, so a load has to visit
// the same objects in the same order.
bool zSceneSaveObject(xBase* b, xSerial* s) {
    switch (b->baseType) {
    // Each case here needs a partner in zSceneLoadObject that reads as many bits as this one
    // writes, and a width in bitsOf. If a load read 24 bits of a counter's 25, the objects after
    // it would be read one bit off.
    case 1: zEntTriggerSave(as<zEntTrigger>(b), s); break;
    case 4: zEntPickup_Save(as<zEntPickup>(b), s); break;
    case 5: zEnvSave(as<_zEnv>(b), s); break;
    case 6: zPlatform_Save(as<zPlatform>(b), s); break;
    case 7: zCamMarkerSave(as<zCamMarker>(b), s); break;
    case 11: zEntSimpleObj_Save(as<zEntSimpleObj>(b), s); break;
    case 13: zMovePointSave(as<zMovePoint>(b), s); break;
    case 14: xTimerSave(as<xTimer>(b), s); break;
    case 16: zPortalSave(as<_zPortal>(b), s); break;
    case 17: xGroupSave(as<xGroup>(b), s); break;
    case 18: zPendulum_Save(as<_zPendulum>(b), s); break;
    case 19: xSFXSave(as<xSFX>(b), s); break;
    case 22: xCounterSave(as<_xCounter>(b), s); break;
    case 23: zEntHangable_Save(as<zEntHangable>(b), s); break;
    case 24: zEntButton_Save(as<_zEntButton>(b), s); break;
    case 26: zSurfaceSave(as<xSurface>(b), s); break;
    case 27: zEntDestructObj_Save(as<zEntDestructObj>(b), s); break;
    case 28: zGustSave(as<zGust>(b), s); break;
    // Volumes save through a member function, but the call is still chosen by baseType like the
    // others.
    case 29: as<xVolume>(b)->Save(s); break;
    case 30: zDispatcher_Save(as<st_ZDISPATCH_DATA>(b), s); break;
    case 31: zConditionalSave(as<_zConditional>(b), s); break;
    case 32: zUI_Save(as<zUI>(b), s); break;
    case 33: zUIFont_Save(as<zUIFont>(b), s); break;
    case 36: xFogSave(as<xFog>(b), s); break;
    case 37: zLightSave(as<_zLight>(b), s); break;
    case 41: zEGenerator_Save(as<zEGenerator>(b), s); break;
    case 42: zScriptSave(as<_zScript>(b), s); break;
    // NPCs (43) are not saved: their virtual Save writes nothing.
    case 49: zEntTeleportBox_Save(as<_zEntTeleportBox>(b), s); break;
    case 53: as<ztaskbox>(b)->write(*s); break;
    case 57: zTaxi_Save(as<zTaxi>(b), s); break;
    case 62: zCameraFly_Save(as<zCameraFly>(b), s); break;
    case 69: zCameraTweak_Save(as<zCameraTweak>(b), s); break;
    // Types without a case end here, among them track objects (63), although they use the same
    // record type as simple objects (11).
    default: return false;
    }
    return true;
}

// The reading side of zSceneSaveObject, with the same type numbers and one more, the player. The
// object must already have been made, since the load functions fill in an existing record. On
// false the cursor is where it was.
bool zSceneLoadObject(xBase* b, xSerial* s) {
    switch (b->baseType) {
    case 1: zEntTriggerLoad(as<zEntTrigger>(b), s); break;
    // The player can be loaded here, but zSceneSaveObject returns false for type 3, so bits for
    // this case have to be written by other means.
    case 3: zEntPlayer_Load(as<xEnt>(b), s); break;
    case 4: zEntPickup_Load(as<zEntPickup>(b), s); break;
    case 5: zEnvLoad(as<_zEnv>(b), s); break;
    case 6: zPlatform_Load(as<zPlatform>(b), s); break;
    case 7: zCamMarkerLoad(as<zCamMarker>(b), s); break;
    case 11: zEntSimpleObj_Load(as<zEntSimpleObj>(b), s); break;
    case 13: zMovePointLoad(as<zMovePoint>(b), s); break;
    case 14: xTimerLoad(as<xTimer>(b), s); break;
    case 16: zPortalLoad(as<_zPortal>(b), s); break;
    case 17: xGroupLoad(as<xGroup>(b), s); break;
    case 18: zPendulum_Load(as<_zPendulum>(b), s); break;
    case 19: xSFXLoad(as<xSFX>(b), s); break;
    case 22: xCounterLoad(as<_xCounter>(b), s); break;
    case 23: zEntHangable_Load(as<zEntHangable>(b), s); break;
    case 24: zEntButton_Load(as<_zEntButton>(b), s); break;
    case 26: zSurfaceLoad(as<xSurface>(b), s); break;
    case 27: zEntDestructObj_Load(as<zEntDestructObj>(b), s); break;
    case 28: zGustLoad(as<zGust>(b), s); break;
    case 29: as<xVolume>(b)->Load(s); break;
    case 30: zDispatcher_Load(as<st_ZDISPATCH_DATA>(b), s); break;
    case 31: zConditionalLoad(as<_zConditional>(b), s); break;
    case 32: zUI_Load(as<zUI>(b), s); break;
    case 33: zUIFont_Load(as<zUIFont>(b), s); break;
    case 36: xFogLoad(as<xFog>(b), s); break;
    case 37: zLightLoad(as<_zLight>(b), s); break;
    case 41: zEGenerator_Load(as<zEGenerator>(b), s); break;
    case 42: zScriptLoad(as<_zScript>(b), s); break;
    case 49: zEntTeleportBox_Load(as<_zEntTeleportBox>(b), s); break;
    case 53: as<ztaskbox>(b)->read(*s); break;
    case 57: zTaxi_Load(as<zTaxi>(b), s); break;
    case 62: zCameraFly_Load(as<zCameraFly>(b), s); break;
    case 69: zCameraTweak_Load(as<zCameraTweak>(b), s); break;
    // A type that saves nothing also reads nothing, which keeps the cursor in step for the next
    // object.
    default: return false;
    }
    return true;
}

// Measures an object by running its real save into a scratch block and reading off how far the
// cursor went, so the result follows the save functions and not the bitsOf table. The scene's own
// save data is not touched.
uint32_t zSceneObjectSaveBits(xBase* b) {
    // A new scratch block for each call, so bits from an earlier object cannot add to the count.
    Measure m;
    // Nothing was written for this type, so 0 agrees with the default of bitsOf.
    if (!zSceneSaveObject(b, &m.cursor)) return 0;
    // A save larger than the scratch block fits no scene's block either.
    return m.cursor.error ? kSceneSaveBlockBits + 1 : uint32_t(m.cursor.bitsUsed);
}
