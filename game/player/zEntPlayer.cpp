/*
 * Keeps the player's control lock, carried object and current character, mostly as fields of
 * globals that other modules read. Taking control away records the owner's bit, picks the sound
 * listener from the whole mask and gets rid of whatever is carried; giving it back clears that bit
 * and picks the listener again. Changing character takes two steps: a choice is written to
 * gCurrentPlayer, and zEntPlayer_SwitchCharacter later installs its model and settings.
 */
#include "game/player/zEntPlayer.h"

#include "engine/entity/xEntFrame.h"
#include "engine/sound/xSnd.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zThrown.h"

int32_t gCurrentPlayer = ePlayer_Wexley;
// Starting at none makes the first switch differ from any valid choice, so it installs a
// character.
int32_t lastgCurrentPlayer = ePlayer_None;
xEnt* gReticleTarget = nullptr;

namespace {
constexpr uint32_t kEventDestroy = 22;
constexpr uint32_t kDamageKindCarryKill = 13;
constexpr uint32_t kListenerOwners = CONTROL_OWNER_EVENT | CONTROL_OWNER_CAMERA;

// Looks at all remaining owners, not the one that changed: with event and talk box both set the
// camera listens, and once event is cleared the talk box alone gives the player mode.
void selectListener(uint32_t mask)
{
    xSndSelectListenerMode((mask & kListenerOwners) ? SND_LISTENER_MODE_CAMERA : SND_LISTENER_MODE_PLAYER);
}

// The totem family of NPCs: type ids beginning "NTT".
bool isTotem(uint32_t type) { return (type & 0xFFFFFF00u) == 0x4E545400u; }
}  // namespace

int32_t g_pc_playerInvisible = 0;

xEnt* zEntPlayer_Entity() { return &globals.player; }
float zEntPlayer_Yaw() { return globals.player.frame ? globals.player.frame->rot.angle : 0.0f; }

bool zEntPlayer_SceneIs(const char (&id)[5])
{
    const zScene* s = globals.sceneCur;
    if (!s) return false;
    // Packs the first letter into the highest byte, so "ABCD" becomes 0x41424344. The casts to
    // uint8_t keep a negative char from spreading its sign over the other bytes.
    const uint32_t want = (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
                          (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3]));
    return s->id == want;
}

xEnt* zEntPlayer_CollEnt(const xCollis* c)
{
    // The flag has to be tested before the cast, since a collision can also hold an object that is
    // not an entity.
    if (!c || !c->object || !(c->object->flags & XBASE_ENTITY)) return nullptr;
    return reinterpret_cast<xEnt*>(c->object);
}

// Owners are bits, not counts: two calls by one owner are undone by a single zEntPlayerControlOn.
// The timer is set again and the load dropped even if the bit was already set.
void zEntPlayerControlOff(uint32_t owner)
{
    const uint32_t old = globals.controlOffMask;
    globals.controlOffMask |= owner;
    globals.controlTimer = 1.0f;
    if (globals.controlOffMask != old) selectListener(globals.controlOffMask);
    zEntPlayerKillCarry();
}

void zEntPlayerControlOn(uint32_t owner)
{
    const uint32_t old = globals.controlOffMask;
    globals.controlOffMask &= ~owner;
    if (globals.controlOffMask != old) selectListener(globals.controlOffMask);
}

// The fruit handler gets the first try. If it declines, a destructible is sent the destroy event,
// a totem is damaged, and another NPC is launched the way the player's model faces. The carried
// pointer is cleared in every case, even when none of these applied.
void zEntPlayerKillCarry()
{
    xEnt* c = globals.carried;
    if (!c) return;
    if (!zThrown_KillFruit(c)) {
        if (c->base.baseType == kBaseDestructible) {
            zEntEvent(&c->base, kEventDestroy);
        } else if (c->base.baseType == kBaseNPC) {
            if (zNPCCommon* npc = zNPCCommon_FromEnt(c)) {
                if (isTotem(npc->SelfType())) {
                    npc->Damage(kDamageKindCarryKill, nullptr, nullptr);
                } else if (const xMat4x3* m = zEntPlayer_ModelMat()) {
                    zThrown_LaunchDir(c, &m->at);
                }
            }
        }
    }
    globals.carried = nullptr;
}

void TellPlayerVillainIsNear(float seconds) { globals.villainNearTimer = seconds; }

void SetPlayerKillsVillainTimer(float seconds) { globals.villainDefeatedTimer = seconds; }

void HealthReset() { globals.health = globals.maxHealth; }

void zEntPlayer_DebugSwitchCharacter()
{
    // A power-up timer of zero or more blocks the switch, as do a carried object and any control
    // owner. Up wins over left, and left over right, when pressed together.
    if (!globals.CheatPlayerSwitch || globals.carried || globals.powerUpTimer >= 0.0f || globals.controlOffMask) return;
    const uint32_t pressed = zEntPlayer_PadPressed();
    if (pressed & XPAD_UP)
        gCurrentPlayer = ePlayer_Wexley;
    else if ((pressed & XPAD_LEFT) && globals.characterModel[ePlayer_Orlup])
        gCurrentPlayer = ePlayer_Orlup;
    else if ((pressed & XPAD_RIGHT) && globals.characterModel[ePlayer_Kessra])
        gCurrentPlayer = ePlayer_Kessra;
}

void zEntPlayer_SwitchCharacter()
{
    // Every per-character table is indexed by the current character: a value
    // outside the three, or a character without a model here, is the first.
    if (gCurrentPlayer < ePlayer_Wexley || gCurrentPlayer > ePlayer_Kessra || !globals.characterModel[gCurrentPlayer])
        gCurrentPlayer = ePlayer_Wexley;
    if (gCurrentPlayer == lastgCurrentPlayer) return;
    const int32_t n = gCurrentPlayer;
    if (xModelInstance* next = globals.characterModel[n]) {
        xModelInstance* cur = globals.player.model;
        // Copies the root matrix so the new character stands where the old one stood, facing the
        // same way.
        if (cur && cur->mat && next->mat && cur != next) next->mat[0] = cur->mat[0];
        globals.player.model = next;
        // The settings must change together with the model, or the new character would move with
        // the old one's tuning. The reticle target and helicopter state are dropped too, as they
        // belonged to the previous character.
        globals.playerSettings = &globals.characterSettings[n];
        gReticleTarget = nullptr;
        globals.copterActive = 0;
        if (n == ePlayer_Orlup || n == ePlayer_Kessra) globals.bowlRolling = 0;
    }
    lastgCurrentPlayer = gCurrentPlayer;
}

