/*
 * Chooses which sound an NPC makes for a kind of event and limits how often each kind is heard.
 * Lists pair kinds with asset names; NPCS_SndTablePrepare must turn the names into hashes before
 * NPCS_SndPickSimilar can draw from them. The anti-repeat timers are global, one per kind, so one
 * NPC's sound holds back that kind for all: ask NPCS_SndOkToPlay, play, then report with
 * NPCS_SndTypePlayed. Separately, a few looped effects are started and stopped by number, with one
 * play handle each, after zNPC_SNDInit.
 */
#include "game/npc/zNPCSndTable.h"

#include <algorithm>

#include "engine/math/xMath.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "engine/util/xUtil.h"
#include "game/shell/zGlobals.h"
#include "platform/sound/iSnd.h"

// Indexed by the enum's value, so a new kind needs its name at the same position.
const char* const g_strz_sndgroup[NPC_STYP_NOMORE] = {
    "ListEnd",   "Encounter",  "Clanking",  "Exclaim",   "Ouch",        "Cheering",    "Respawn",
    "Alert",     "Dizzy",      "Dance",     "Laugh",     "Attack",      "Punch",       "WepLaunch",
    "Lightning", "WarnBang",   "Death",     "DeathJelly", "Bonked",     "Unbonked",    "TikiStack",
    "TikiExplode", "TikiThunder", "XSfxTalk", "OneLiner", "OneLinerToo",
};

// Seconds left per kind; only a negative value lets the kind play. The initial zeros therefore
// still block until a reset or the first update with a positive dt.
float g_tmrz_sndplay[kNPCSndTimers] = {};

namespace {

// Flags combine the NPC_SNDPROP bits: 0xC00 is quiet (0x400) plus random pitch (0x800). The last
// row ends the search and also serves as the default for kinds without a row, such as
// NPC_STYP_PUNCH.
const NPCSndProp g_sndProps[] = {
    {NPC_STYP_ENCOUNTER, 0x400, 1.0f},    {NPC_STYP_LAUGH, 0xC00, 7.0f},       {NPC_STYP_ALERT, 0x400, 0.0f},
    {NPC_STYP_CLANKING, 0x400, 0.75f},    {NPC_STYP_RESPAWN, 0x200, 0.75f},    {NPC_STYP_WARNBANG, 0x200, 0.1f},
    {NPC_STYP_OUCH, 0x200, 0.1f},         {NPC_STYP_DIZZY, 0x200, 0.1f},       {NPC_STYP_EXCLAIM, 0x200, 0.5f},
    {NPC_STYP_CHEERING, 0xA00, 0.25f},    {NPC_STYP_LIGHTNING, 0xA00, 0.1f},   {NPC_STYP_DANCE, 0x400, 0.2f},
    {NPC_STYP_DEATH, 0x2200, 1.0f},       {NPC_STYP_DEATHJELLY, 0x2C00, 1.0f}, {NPC_STYP_TIKIEXPLODE, 0x400, 0.1f},
    {NPC_STYP_TIKITHUNDER, 0x1A00, 0.1f}, {NPC_STYP_LISTEND, 0x200, -1.0f},
};

// Size of the stack arrays in NPCS_SndPickSimilar. Own sounds are gathered first, so 26 loaded
// ones leave room for six from the other lists.
constexpr int32_t kMaxCandidates = 32;
constexpr float kLoopVolume = 0.77f;

// In the order of _tageNPCSnd, which indexes this array and the three below.
const char* const kLoopNames[NPC_SND_COUNT] = {"Glove_hover_loop", "ST_hit2_loop", "Tube_attack21_loop",
                                               "FodBzzt_attack_loop", "Jellyfish_zap_loop"};
uint32_t sNPCSndFx[NPC_SND_COUNT] = {};
// Play handles; 0 means the loop is free to start.
uint32_t sNPCSndID[NPC_SND_COUNT] = {};
float sNPCSndFxVolume[NPC_SND_COUNT] = {};

bool validKind(en_NPC_SOUND kind) { return kind >= 0 && kind < kNPCSndTimers; }

// The first row of the kind in a list, or null.
const NPCSndTrax* rowOfHash(const NPCSndTrax* list, uint32_t id) {
    // Rows are matched by hash, not by kind. Sounds that are not loaded all hold 0, so the caller
    // must not search for 0.
    for (; list && list->typ != NPC_STYP_LISTEND; ++list)
        if (list->hash == id) return list;
    return nullptr;
}

}  // namespace

// Walks over a list stop only at this row's typ, so each list has to end with it.
#define TRAX_END {NPC_STYP_LISTEND, nullptr, 0}

// A list holding just the end row is valid and simply offers no candidates.
NPCSndTrax g_sndTrax_Universal[] = {TRAX_END};
NPCSndTrax g_sndTrax_General[] = {TRAX_END};
// Rows of one kind must stay next to each other: the pick stops at the first other kind after a
// match, so a stray row further down would not be heard.
NPCSndTrax g_sndTrax_Villager[] = {
    {NPC_STYP_EXCLAIM, "bad_notes_accguitar1", 0}, {NPC_STYP_EXCLAIM, "bad_notes_accguitar2", 0},
    {NPC_STYP_EXCLAIM, "bad_notes_banjo1", 0},     {NPC_STYP_EXCLAIM, "bad_notes_banjo2", 0},
    {NPC_STYP_EXCLAIM, "bad_notes_banjo3", 0},     {NPC_STYP_EXCLAIM, "bad_notes_bassone1", 0},
    {NPC_STYP_EXCLAIM, "bad_notes_bassone2", 0},   {NPC_STYP_EXCLAIM, "bad_notes_bassone3", 0},
    {NPC_STYP_EXCLAIM, "bad_notes_piano1", 0},     {NPC_STYP_EXCLAIM, "bad_notes_piano2", 0},
    {NPC_STYP_EXCLAIM, "bad_notes_piano3", 0},     {NPC_STYP_EXCLAIM, "bad_notes_piano4", 0},
    {NPC_STYP_EXCLAIM, "bad_notes_trumpet1", 0},   {NPC_STYP_EXCLAIM, "bad_notes_trumpet2", 0},
    {NPC_STYP_EXCLAIM, "bad_notes_trumpet3", 0},   {NPC_STYP_EXCLAIM, "bad_notes_ukeleli", 0},
    {NPC_STYP_EXCLAIM, "bad_notes_violin1", 0},    {NPC_STYP_EXCLAIM, "bad_notes_violin2", 0},
    {NPC_STYP_EXCLAIM, "cover", 0},                {NPC_STYP_EXCLAIM, "drum", 0},
    {NPC_STYP_EXCLAIM, "Check", 0},                {NPC_STYP_EXCLAIM, "xylo_1", 0},
    {NPC_STYP_EXCLAIM, "xylo_2", 0},               {NPC_STYP_EXCLAIM, "xylo_3", 0},
    {NPC_STYP_EXCLAIM, "xylo_4", 0},               {NPC_STYP_EXCLAIM, "xylo_5", 0},
    TRAX_END};
NPCSndTrax g_sndTrax_Yarvish[] = {{NPC_STYP_EXCLAIM, "clarinet_1", 0}, {NPC_STYP_EXCLAIM, "clarinet_2", 0},
                                  {NPC_STYP_EXCLAIM, "clarinet_3", 0}, {NPC_STYP_EXCLAIM, "clarinet_4", 0},
                                  {NPC_STYP_EXCLAIM, "clarinet_5", 0}, TRAX_END};
NPCSndTrax g_sndTrax_VillagerCoStar[] = {
    {NPC_STYP_EXCLAIM, "Bounce", 0},       {NPC_STYP_EXCLAIM, "Bowl_hitplate", 0}, {NPC_STYP_EXCLAIM, "Bump_beep1", 0},
    {NPC_STYP_EXCLAIM, "Bump_hit1", 0},    {NPC_STYP_EXCLAIM, "Bump_hit2", 0},     {NPC_STYP_EXCLAIM, "Bus_dooropen", 0},
    {NPC_STYP_EXCLAIM, "CarAlarm", 0},     {NPC_STYP_EXCLAIM, "Check1", 0},        {NPC_STYP_EXCLAIM, "Gate_hit2", 0},
    {NPC_STYP_EXCLAIM, "Metal_tube_hit", 0}, {NPC_STYP_EXCLAIM, "NPC_ZC_jump", 0}, {NPC_STYP_EXCLAIM, "Pop_in", 0},
    {NPC_STYP_EXCLAIM, "Pop_out", 0},      {NPC_STYP_EXCLAIM, "Sailflap", 0},      {NPC_STYP_EXCLAIM, "SlapLeaf_hit", 0},
    TRAX_END};
NPCSndTrax g_sndTrax_VillagerMale[] = {TRAX_END};
NPCSndTrax g_sndTrax_VillagerFemale[] = {TRAX_END};
NPCSndTrax g_sndTrax_VillagerElder[] = {TRAX_END};
NPCSndTrax g_sndTrax_VillagerEldess[] = {TRAX_END};
NPCSndTrax g_sndTrax_VillagerBoy[] = {{NPC_STYP_CHEERING, "laugh", 0}, TRAX_END};
NPCSndTrax g_sndTrax_VillagerGirl[] = {{NPC_STYP_CHEERING, "laugh", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Drellmar[] = {TRAX_END};
NPCSndTrax g_sndTrax_Jelly[] = {{NPC_STYP_OUCH, "mnu4_exit", 0},
                                {NPC_STYP_DEATHJELLY, "mnu4_Pop_in", 0},
                                {NPC_STYP_ENCOUNTER, "Jellyfish_charge", 0},
                                TRAX_END};
NPCSndTrax g_sndTrax_TikiShared[] = {{NPC_STYP_TIKISTACK, "Tiki_St_land2", 0},
                                     {NPC_STYP_TIKIEXPLODE, "Tiki_Wd_dest", 0}, TRAX_END};
NPCSndTrax g_sndTrax_TikiThunder[] = {{NPC_STYP_TIKITHUNDER, "Tiki_Th_Light", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Vroonex[] = {{NPC_STYP_WARNBANG, "Vrooni_full", 0}, {NPC_STYP_CLANKING, "Vrooni_idle", 0},
                                  TRAX_END};
NPCSndTrax g_sndTrax_Robot[] = {{NPC_STYP_LAUGH, "RWX_laugh_8", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Fodder[] = {{NPC_STYP_OUCH, "Fod_hit", 0}, {NPC_STYP_ALERT, "Fod_alert", 0}, TRAX_END};
// One asset may serve two kinds. Fod3_alert stands under alert and warnbang, and a lookup by hash
// within this list reports alert, the earlier row.
NPCSndTrax g_sndTrax_FodBomb[] = {{NPC_STYP_DEATH, "Fod_destroy", 0}, {NPC_STYP_ALERT, "Fod3_alert", 0},
                                  {NPC_STYP_WARNBANG, "Fod3_alert", 0}, {NPC_STYP_ATTACK, "Fod3_attack", 0},
                                  {NPC_STYP_OUCH, "Fod_hit", 0},        TRAX_END};
NPCSndTrax g_sndTrax_FodBzzt[] = {{NPC_STYP_OUCH, "Fod_hit", 0}, {NPC_STYP_ALERT, "Fod2_alert", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Chomper[] = {{NPC_STYP_OUCH, "Fod_hit", 0}, {NPC_STYP_ALERT, "Fod4_alert1", 0},
                                  {NPC_STYP_ATTACK, "Fod4_attack", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Hammer[] = {{NPC_STYP_ALERT, "Ham_alert", 0}, {NPC_STYP_OUCH, "Ham_hit1", 0}, TRAX_END};
NPCSndTrax g_sndTrax_VoshVosh[] = {{NPC_STYP_ALERT, "Vosh_alert", 0}, {NPC_STYP_OUCH, "Vosh_damage", 0},
                                   {NPC_STYP_DIZZY, "Vosh_damage", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Glove[] = {{NPC_STYP_ALERT, "Glove_alert", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Monsoon[] = {{NPC_STYP_ALERT, "Mon_alert", 0}, {NPC_STYP_LIGHTNING, "Mon_Light", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Sleepy[] = {{NPC_STYP_ATTACK, "ST_attack", 0}, {NPC_STYP_OUCH, "ST_hit", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Chuck[] = {{NPC_STYP_ALERT, "Chu_alert", 0}, {NPC_STYP_WEPLAUNCH, "Chu_cock", 0},
                                {NPC_STYP_ATTACK, "Chu_throw", 0}, {NPC_STYP_OUCH, "Fod_hit", 0}, TRAX_END};
NPCSndTrax g_sndTrax_ArfArf[] = {{NPC_STYP_DIZZY, "Arf_death2", 0}, {NPC_STYP_PUNCH, "Arf_attack2", 0}, TRAX_END};
NPCSndTrax g_sndTrax_ArfDog[] = {{NPC_STYP_OUCH, "ArfD_stunned", 0}, {NPC_STYP_WARNBANG, "Fod3_attack", 0},
                                 {NPC_STYP_DEATH, "Fod_hit", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Pipsy[] = {{NPC_STYP_ALERT, "Tube_alert", 0}, {NPC_STYP_UNBONKED, "Tube_spawn", 0},
                                {NPC_STYP_BONKED, "Tube_pop", 0},  {NPC_STYP_WARNBANG, "Tube_pop", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Slick[] = {{NPC_STYP_ALERT, "Slk_alert1", 0}, {NPC_STYP_DIZZY, "Slk_hit1", 0},
                                {NPC_STYP_OUCH, "Slk_hit2", 0},    {NPC_STYP_ATTACK, "Slk_attack1", 0}, TRAX_END};
NPCSndTrax g_sndTrax_Vorlag[] = {TRAX_END};
NPCSndTrax g_sndTrax_Skarvel[] = {TRAX_END};
NPCSndTrax g_sndTrax_BossKessra[] = {TRAX_END};

#undef TRAX_END

void NPCS_Startup() {}
void NPCS_Shutdown() {}

// -1 is also the floor of the countdown, so each kind may play straight away.
void NPCS_SndTimersReset() { std::fill(g_tmrz_sndplay, g_tmrz_sndplay + kNPCSndTimers, -1.0f); }

// With steps of 0.016, a timer of 0.1 goes negative on the seventh. The floor keeps idle timers
// from falling without end.
void NPCS_SndTimersUpdate(float dt) {
    for (float& t : g_tmrz_sndplay) t = std::max(t - dt, -1.0f);
}

void NPCS_SndTablePrepare(NPCSndTrax* list) {
    for (; list && list->typ != NPC_STYP_LISTEND; ++list) {
        const uint32_t h = list->name ? xStrHash(list->name) : 0;
        // The hash is kept only if the sound is found now, so a list has to be prepared again
        // after the loaded sounds change. A null name also gives 0.
        list->hash = h && iSndLookup(h) ? h : 0;
    }
}

// Never returns null, so callers can read flags and delay without a test. The default row's delay
// of -1 sets no wait.
const NPCSndProp* NPCS_SndFindProps(en_NPC_SOUND kind) {
    const NPCSndProp* p = g_sndProps;
    for (; p->sndtype != NPC_STYP_LISTEND; ++p)
        if (p->sndtype == kind) return p;
    return p;
}

int32_t NPCS_SndOkToPlay(en_NPC_SOUND kind) {
    // Must come first: this kind is -2, which the range check below would refuse.
    if (kind == NPC_STYP_BOGUS) return 1;
    if (kind == NPC_STYP_LISTEND || !validKind(kind)) return 0;
    return g_tmrz_sndplay[kind] < 0.0f ? 1 : 0;
}

void NPCS_SndTypePlayed(en_NPC_SOUND kind, float delay) {
    if (!validKind(kind)) return;
    // A positive delay wins even for the two tiki kinds; their own times apply only when the
    // caller gives zero or less. For the rest such a delay opens the kind at once.
    if (delay > 0.0f)
        g_tmrz_sndplay[kind] = delay;
    else if (kind == NPC_STYP_TIKISTACK)
        g_tmrz_sndplay[kind] = 0.15f;
    else if (kind == NPC_STYP_TIKIEXPLODE)
        g_tmrz_sndplay[kind] = 2.0f;
    else
        g_tmrz_sndplay[kind] = -1.0f;
}

en_NPC_SOUND NPCS_SndTypeFromHash(uint32_t soundId, const NPCSndTrax* own, const NPCSndTrax* shared) {
    en_NPC_SOUND kind = NPC_STYP_BOGUS;
    const NPCSndTrax* lists[] = {own, shared, g_sndTrax_General, g_sndTrax_Universal};
    // The search does not stop at the first list that matches, so a later list overrides an
    // earlier one: a hash in both own and shared reports the shared kind. Null lists and a sound
    // id of 0 match nothing.
    for (const NPCSndTrax* l : lists)
        if (const NPCSndTrax* row = soundId ? rowOfHash(l, soundId) : nullptr) kind = row->typ;
    return kind;
}

// Gathers the loaded sounds of the kind and draws one by weight. Weights count per sound, not per
// list: two own sounds and one shared weigh 2, 2 and 1.5 of 5.5, about 36, 36 and 27 percent.
uint32_t NPCS_SndPickSimilar(en_NPC_SOUND kind, const NPCSndTrax* own, const NPCSndTrax* shared) {
    uint32_t ids[kMaxCandidates];
    float weights[kMaxCandidates];
    int32_t count = 0;
    auto collect = [&](const NPCSndTrax* list, float weight) {
        bool found = false;
        for (; list && list->typ != NPC_STYP_LISTEND && count < kMaxCandidates; ++list) {
            if (list->typ != kind) {
                // The run of this kind has ended, so the rest of the list is skipped.
                if (found) break;
                continue;
            }
            found = true;
            // The row still counts as part of the run, though it offers nothing to draw.
            if (!list->hash) continue;
            ids[count] = list->hash;
            weights[count] = weight;
            ++count;
        }
    };
    collect(own, 2.0f);
    collect(shared, 1.5f);
    // The general list only fills up a small choice; with five or more candidates it is left out.
    // The universal list is not consulted here.
    if (count < 5) collect(g_sndTrax_General, 1.0f);
    // Leaves before the weights are adjusted, as there is nothing to choose from.
    if (count == 0) return 0;
    xUtil_wtadjust(weights, count, 1.0f);
    return xUtil_choose(ids, count, weights);
}

void zNPC_SNDInit() {
    for (int32_t i = 0; i < NPC_SND_COUNT; ++i) {
        // Forgets the handle without stopping its sound, so loops from before should already be
        // over.
        sNPCSndID[i] = 0;
        sNPCSndFxVolume[i] = kLoopVolume;
        sNPCSndFx[i] = xStrHash(kLoopNames[i]);
    }
}

void zNPC_SNDPlay3D(_tageNPCSnd which, xEnt* ent) {
    if (which < 0 || which >= NPC_SND_COUNT) return;
    // One handle serves all entities: while it is set, a request from another NPC is ignored. Only
    // zNPC_SNDStop and zNPC_SNDInit clear it, so a loop must be stopped before it can start again.
    if (globals.activeCutsceneMgr || sNPCSndID[which] || !sNPCSndFx[which]) return;
    sNPCSndID[which] = xSndPlay3D(sNPCSndFx[which], sNPCSndFxVolume[which], 0.0f, 128, 0, ent, 2.0f, 15.0f,
                                  SND_CAT_GAME, 0.0f);
}

// Ends the loop whichever entity started it, since no owner is recorded.
void zNPC_SNDStop(_tageNPCSnd which) {
    if (which < 0 || which >= NPC_SND_COUNT || !sNPCSndFx[which]) return;
    xSndStop(sNPCSndID[which]);
    sNPCSndID[which] = 0;
}

uint32_t zNPC_SNDHandle(_tageNPCSnd which) {
    // An index out of range reads as not playing.
    return which >= 0 && which < NPC_SND_COUNT ? sNPCSndID[which] : 0;
}
