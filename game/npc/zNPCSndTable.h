#pragma once
// NPC sounds by kind: the kinds, the property row of each kind (volume class,
// pitch, positioning, channel and the time before any NPC may play that kind
// again), the per-type sound lists that map kinds to sound assets, the
// global anti-repeat timers and the weighted pick of a sound of a kind; and
// the five looped effect sounds that goals start and stop by number.
#include <cstdint>

struct xEnt;

enum en_NPC_SOUND : int32_t {
    NPC_STYP_BOGUS = -2,  // a sound in no list: always allowed, default row
    NPC_STYP_LISTEND = 0,
    NPC_STYP_ENCOUNTER = 1,
    NPC_STYP_CLANKING,
    NPC_STYP_EXCLAIM,
    NPC_STYP_OUCH,
    NPC_STYP_CHEERING,
    NPC_STYP_RESPAWN,
    NPC_STYP_ALERT,
    NPC_STYP_DIZZY,
    NPC_STYP_DANCE,
    NPC_STYP_LAUGH,
    NPC_STYP_ATTACK,
    NPC_STYP_PUNCH,
    NPC_STYP_WEPLAUNCH,
    NPC_STYP_LIGHTNING,
    NPC_STYP_WARNBANG,
    NPC_STYP_DEATH,
    NPC_STYP_DEATHJELLY,
    NPC_STYP_BONKED,
    NPC_STYP_UNBONKED,
    NPC_STYP_TIKISTACK,
    NPC_STYP_TIKIEXPLODE,
    NPC_STYP_TIKITHUNDER,
    NPC_STYP_XSFXTALK,
    NPC_STYP_ONELINER,
    NPC_STYP_ONELINERTOO,
    NPC_STYP_NOMORE,
};

// The kinds' names, by value.
extern const char* const g_strz_sndgroup[NPC_STYP_NOMORE];

// Property flags of a kind.
enum : uint32_t {
    NPC_SNDPROP_CHANNEL = 0x3,
    NPC_SNDPROP_LOUD = 0x100,
    NPC_SNDPROP_NORMAL = 0x200,
    NPC_SNDPROP_QUIET = 0x400,
    NPC_SNDPROP_RANDPITCH = 0x800,
    NPC_SNDPROP_MANYCOPIES = 0x1000,
    NPC_SNDPROP_PLACED = 0x2000,
    NPC_SNDPROP_NEEDCHAN3 = 0x8000,
    NPC_SNDPROP_2D = 0x10000,
    NPC_SNDPROP_NEEDCHAN1 = 0x20000,
};

struct NPCSndProp {
    en_NPC_SOUND sndtype;  // 0 ends the table
    uint32_t flags;        // the low 24 bits are read
    float delay;           // seconds before the kind may play again
};

struct NPCSndTrax {
    en_NPC_SOUND typ;  // 0 ends the list
    const char* name;  // the sound asset's name
    uint32_t hash;     // its id once prepared, 0 when not loaded
};

inline constexpr int32_t kNPCSndTimers = 26;
extern float g_tmrz_sndplay[kNPCSndTimers];

// The lists: the general ones every NPC searches, and those the NPC kinds
// install in their configuration's own and shared slots.
extern NPCSndTrax g_sndTrax_Universal[];
extern NPCSndTrax g_sndTrax_General[];
extern NPCSndTrax g_sndTrax_Villager[];
extern NPCSndTrax g_sndTrax_Yarvish[];
extern NPCSndTrax g_sndTrax_VillagerCoStar[];
extern NPCSndTrax g_sndTrax_VillagerMale[];
extern NPCSndTrax g_sndTrax_VillagerFemale[];
extern NPCSndTrax g_sndTrax_VillagerElder[];
extern NPCSndTrax g_sndTrax_VillagerEldess[];
extern NPCSndTrax g_sndTrax_VillagerBoy[];
extern NPCSndTrax g_sndTrax_VillagerGirl[];
extern NPCSndTrax g_sndTrax_Drellmar[];
extern NPCSndTrax g_sndTrax_Jelly[];
extern NPCSndTrax g_sndTrax_TikiShared[];
extern NPCSndTrax g_sndTrax_TikiThunder[];
extern NPCSndTrax g_sndTrax_Vroonex[];
extern NPCSndTrax g_sndTrax_Robot[];
extern NPCSndTrax g_sndTrax_Fodder[];
extern NPCSndTrax g_sndTrax_FodBomb[];
extern NPCSndTrax g_sndTrax_FodBzzt[];
extern NPCSndTrax g_sndTrax_Chomper[];
extern NPCSndTrax g_sndTrax_Hammer[];
extern NPCSndTrax g_sndTrax_VoshVosh[];
extern NPCSndTrax g_sndTrax_Glove[];
extern NPCSndTrax g_sndTrax_Monsoon[];
extern NPCSndTrax g_sndTrax_Sleepy[];
extern NPCSndTrax g_sndTrax_Chuck[];
extern NPCSndTrax g_sndTrax_ArfArf[];
extern NPCSndTrax g_sndTrax_ArfDog[];
extern NPCSndTrax g_sndTrax_Pipsy[];
extern NPCSndTrax g_sndTrax_Slick[];
extern NPCSndTrax g_sndTrax_Vorlag[];
extern NPCSndTrax g_sndTrax_Skarvel[];
extern NPCSndTrax g_sndTrax_BossKessra[];

void NPCS_Startup();
void NPCS_Shutdown();
// Every kind may play at once (scene preparation).
void NPCS_SndTimersReset();
void NPCS_SndTimersUpdate(float dt);
// Hashes the list's names; a sound that is not loaded keeps 0.
void NPCS_SndTablePrepare(NPCSndTrax* list);
// The kind's row, or the end row (the default) for a kind without one.
const NPCSndProp* NPCS_SndFindProps(en_NPC_SOUND kind);
int32_t NPCS_SndOkToPlay(en_NPC_SOUND kind);
// Arms the kind's timer with the delay (special kinds have their own).
void NPCS_SndTypePlayed(en_NPC_SOUND kind, float delay);
// The kind of a sound id over the NPC's lists and the general ones; -2 when
// no list names it.
en_NPC_SOUND NPCS_SndTypeFromHash(uint32_t soundId, const NPCSndTrax* own, const NPCSndTrax* shared);
// A loaded sound of the kind picked by the lists' weights (own 2, shared
// 1.5, general 1), or 0 when none is.
uint32_t NPCS_SndPickSimilar(en_NPC_SOUND kind, const NPCSndTrax* own, const NPCSndTrax* shared);

// The looped effect sounds.
enum _tageNPCSnd : int32_t {
    NPC_SND_GLOVE_HOVER = 0,
    NPC_SND_SLEEPY_HIT,
    NPC_SND_TUBE_ATTACK,
    NPC_SND_FODBZZT_ATTACK,
    NPC_SND_JELLY_ZAP,
    NPC_SND_COUNT,
};
// Clears the handles and hashes the names (scene post-init).
void zNPC_SNDInit();
// Starts the loop at the entity unless one plays, a cutscene runs or the
// sound is unknown.
void zNPC_SNDPlay3D(_tageNPCSnd which, xEnt* ent);
void zNPC_SNDStop(_tageNPCSnd which);
// The loop's play handle (0 while it does not play).
uint32_t zNPC_SNDHandle(_tageNPCSnd which);
