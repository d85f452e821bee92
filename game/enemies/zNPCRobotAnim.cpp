// The robots' animation tables and the names their goals ask for.
#include <initializer_list>
#include <span>
#include <utility>

#include "engine/anim/xAnim.h"
#include "game/enemies/zNPCTypeRobot.h"

// The ROBO_ANIM values index this table, so the strings must stand in the order of that enum. A
// new enum value without a string would shift names or leave a null pointer at the end, and
// start-up hashes every slot.
const char* g_strz_roboanim[ROBO_ANIM_NOMORE] = {
    "Unknown",         "Idle01",        "Fidget01",        "Move01",          "Notice01",      "Taunt01",
    "Respawn01",       "LassoGrab01",   "LassoHold01",     "StunBegin01",     "StunLoop01",    "EndTag_Standard",
    "AlertIdle01",     "AlertMove01",   "Attack01",        "Attack02",        "Attack03",      "AttackBegin01",
    "AttackLoop01",    "AttackEnd01",   "HurtKnock01",     "HurtSmash01",     "HurtBash01",    "LassoYank01",
    "OrlPickup01",     "OrlCarry01",    "OrlThrowBegin01", "OrlThrowLoop01",  "Sleep01",       "TeleportBegin01",
    "TeleportLoop01",  "TeleportEnd01", "Launch01",        "LaunchEnd01",     "DanceBegin01",  "DanceLoop01",
    "DanceEnd01",      "Death01",       "Death02",         "DodgeBBowl01",    "DodgeBCruise01"};
// Stays zero until ZNPC_Robot_Startup writes the hash of the string at the same index.
uint32_t g_hash_roboanim[ROBO_ANIM_NOMORE] = {};
// The small tables below keep the robot table's layout: index 0 is "Unknown" and real states start
// at 1, which is the index that single and standard build on.
const char* g_strz_vvsanim[2] = {"Unknown", "VoshVosh_Slosh01"};
uint32_t g_hash_vvsanim[2] = {};
const char* g_strz_cloudanim[3] = {"Unknown", "Cloud_Idle01", "Cloud_Attack01"};
uint32_t g_hash_cloudanim[3] = {};
const char* g_strz_nytlytanim[2] = {"Unknown", "Light_Idle01"};
uint32_t g_hash_nytlytanim[2] = {};
const char* g_strz_flotanim[2] = {"Unknown", "Wiggle01"};
uint32_t g_hash_flotanim[2] = {};
const char* g_strz_shieldanim[2] = {"Unknown", "Shield_Idle01"};
uint32_t g_hash_shieldanim[2] = {};

namespace {

// One state to add. The name is an index into whichever names array is passed beside the rows, so
// the same number means another state in another table.
struct StateRow {
    int32_t name;
    uint32_t flags;
    uint32_t userFlags;
};

using Rows = std::span<const StateRow>;
using Links = std::span<const std::pair<int32_t, int32_t>>;

// Adds the rows in order; just the name and the two flag words differ between states. The builders
// here add their states before they link them, since links are given by state name.
void addStates(xAnimTable* t, const char** names, Rows rows) {
    for (const StateRow& r : rows)
        xAnimTableNewState(t, names[r.name], r.flags, r.userFlags, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                           xAnimDefaultBeforeEnter, nullptr, nullptr);
}

// Makes one-way links, from the first name to the second. A way back needs a pair of its own or
// the two-way links with the idle that standard makes.
void extras(xAnimTable* t, const char** names, Links links) {
    for (auto [from, to] : links)
        xAnimTableNewTransition(t, names[from], names[to], nullptr, nullptr, kAnimTranDefault, 0, 0.0f, 0.0f, 0, 0,
                                0.2f, nullptr);
}

// Links state 1 of the names with every other state of the groups, in their
// order, both ways.
void standard(xAnimTable* t, const char** names, std::initializer_list<Rows> groups) {
    // Holds up to 47 ids and the closing 0, and n is not checked. The longest lists here,
    // RobotBase and ArfDog, give 15 ids: 16 rows less the idle.
    int32_t ids[48];
    int32_t n = 0;
    // State 1 is the hub that the others are linked with, so it is left out of its own list.
    for (Rows g : groups)
        for (const StateRow& r : g)
            if (r.name != 1) ids[n++] = r.name;
    // No count is passed on, so 0 marks the end. That works because index 0 is "Unknown" and no
    // row uses it.
    ids[n] = 0;
    NPCC_BuildStandardAnimTran(t, names, ids, 1, 0.2f);
}

const char** R = g_strz_roboanim;

// The states every robot table opens and closes with.
constexpr StateRow kOpening[] = {{ROBO_ANIM_IDLE01, 0x110, 0},
                                 {ROBO_ANIM_MOVE01, 0x10, 0},
                                 {ROBO_ANIM_FIDGET01, 0x20, 0},
                                 {ROBO_ANIM_NOTICE01, 0x20, 0},
                                 {ROBO_ANIM_TAUNT01, 0x20, 0}};
constexpr StateRow kClosing[] = {{ROBO_ANIM_HURTKNOCK01, 0x10, 0}, {ROBO_ANIM_HURTBASH01, 0x10, 0},
                                 {ROBO_ANIM_HURTSMASH01, 0x10, 0}, {ROBO_ANIM_DEATH01, 0, 0},
                                 {ROBO_ANIM_DEATH02, 0, 0},        {ROBO_ANIM_RESPAWN01, 0x20, 0}};
// These pairs reach Death01 but not Death02. RobotBase and Fodder add them; ownKind does not, so a
// kind built by ownKind adds them itself if it wants them.
constexpr std::pair<int32_t, int32_t> kHurtToDeath[] = {{ROBO_ANIM_HURTKNOCK01, ROBO_ANIM_DEATH01},
                                                        {ROBO_ANIM_HURTBASH01, ROBO_ANIM_DEATH01},
                                                        {ROBO_ANIM_HURTSMASH01, ROBO_ANIM_DEATH01}};

// A table of its own: the opening, the kind's states and the closing, all
// linked with the idle.
xAnimTable* ownKind(const char* name, Rows rows) {
    xAnimTable* t = xAnimTableNew(name, nullptr, 0);
    if (!t) return nullptr;
    addStates(t, R, kOpening);
    addStates(t, R, rows);
    addStates(t, R, kClosing);
    // All three groups go in one call because nothing has been linked yet. The idle comes from
    // kOpening, so that group must be among the states added.
    standard(t, R, {kOpening, rows, kClosing});
    return t;
}

// A table of the robot base with the kind's states linked with the idle, and
// its extra links.
xAnimTable* baseKind(const char* name, std::initializer_list<StateRow> rows,
                     std::initializer_list<std::pair<int32_t, int32_t>> links) {
    xAnimTable* t = xAnimTableNew(name, nullptr, 0);
    if (!t) return nullptr;
    // The base brings the idle, hurt, death, lasso and stun states with their links. The kind's
    // rows therefore name just states that the base lacks.
    ZNPC_AnimTable_RobotBase(t);
    // The spans made from rows view the caller's braced list, which lives until baseKind has
    // returned. Nothing here may keep them longer.
    addStates(t, R, rows);
    // Links just the kind's rows, as RobotBase has already linked its own. For Hammer that is five
    // ids, each tied to the idle both ways.
    standard(t, R, {rows});
    extras(t, R, links);
    return t;
}

// A small table of one looping state of its own names.
xAnimTable* single(const char* name, const char** names, uint32_t userFlags) {
    xAnimTable* t = xAnimTableNew(name, nullptr, 0);
    if (!t) return nullptr;
    // Index 1 is the first real name of each small table. One state needs no links, so standard is
    // not called.
    const StateRow row[] = {{1, 0x10, userFlags}};
    addStates(t, names, row);
    return t;
}

}  // namespace

// Fills a table made by the caller and hands the same pointer back, or null for null. It creates
// nothing, so baseKind can go on adding to the table.
xAnimTable* ZNPC_AnimTable_RobotBase(xAnimTable* t) {
    if (!t) return nullptr;
    constexpr StateRow lassoStun[] = {{ROBO_ANIM_LASSOGRAB01, 0x20, 0x2000000},
                                      {ROBO_ANIM_LASSOHOLD01, 0x10, 0x2000000},
                                      {ROBO_ANIM_LASSOYANK01, 0x10, 0},
                                      {ROBO_ANIM_STUNBEGIN01, 0x20, 0},
                                      {ROBO_ANIM_STUNLOOP01, 0x10, 0}};
    addStates(t, R, kOpening);
    addStates(t, R, kClosing);
    addStates(t, R, lassoStun);
    // Sends 15 ids: four from the opening without the idle, five for lasso and stun, and six from
    // the closing.
    standard(t, R, {kOpening, lassoStun, kClosing});
    constexpr std::pair<int32_t, int32_t> links[] = {{ROBO_ANIM_LASSOGRAB01, ROBO_ANIM_LASSOHOLD01},
                                                     {ROBO_ANIM_STUNBEGIN01, ROBO_ANIM_STUNLOOP01}};
    // Grab leads on to hold and stun begin to stun loop without passing through the idle. The yank
    // has just its two-way link with the idle.
    extras(t, R, links);
    extras(t, R, kHurtToDeath);
    return t;
}

xAnimTable* ZNPC_AnimTable_Fodder() {
    constexpr StateRow rows[] = {{ROBO_ANIM_DANCEBEGIN01, 0x20, 0},
                                 {ROBO_ANIM_DANCELOOP01, 0x10, 0},
                                 {ROBO_ANIM_DANCEEND01, 0x20, 0},
                                 {ROBO_ANIM_ATTACK01, 0x20, 0}};
    xAnimTable* t = ownKind("zNPCFodder", rows);
    if (!t) return nullptr;
    // Needed here because ownKind leaves the hurt-to-death links out.
    extras(t, R, kHurtToDeath);
    // Begin runs straight into the loop, while the loop and the end are linked with the idle
    // alone.
    constexpr std::pair<int32_t, int32_t> dance[] = {{ROBO_ANIM_DANCEBEGIN01, ROBO_ANIM_DANCELOOP01}};
    extras(t, R, dance);
    return t;
}

xAnimTable* ZNPC_AnimTable_Hammer() {
    return baseKind("zNPCHammer",
                    {{ROBO_ANIM_ATTACK01, 0x20, 0},
                     {ROBO_ANIM_ORLPICKUP01, 0x20, 0},
                     {ROBO_ANIM_ORLCARRY01, 0x10, 0},
                     {ROBO_ANIM_ORLTHROWBEGIN01, 0x20, 0},
                     {ROBO_ANIM_ORLTHROWLOOP01, 0x10, 0}},
                    {{ROBO_ANIM_ORLPICKUP01, ROBO_ANIM_ORLCARRY01}, {ROBO_ANIM_ORLTHROWBEGIN01, ROBO_ANIM_ORLTHROWLOOP01}});
}

// The attack runs from begin to Attack01 to the alert idle. Notice also leads to the alert idle,
// and that link can name Notice because baseKind adds the base states before the extra links.
xAnimTable* ZNPC_AnimTable_VoshVosh() {
    return baseKind("zNPCVoshVosh",
                    {{ROBO_ANIM_ALERTIDLE01, 0x10, 0}, {ROBO_ANIM_ATTACKBEGIN01, 0x20, 0}, {ROBO_ANIM_ATTACK01, 0x20, 0}},
                    {{ROBO_ANIM_ATTACKBEGIN01, ROBO_ANIM_ATTACK01},
                     {ROBO_ANIM_ATTACK01, ROBO_ANIM_ALERTIDLE01},
                     {ROBO_ANIM_NOTICE01, ROBO_ANIM_ALERTIDLE01}});
}

xAnimTable* ZNPC_AnimTable_VVSauce() { return single("VoshVoshSauce", g_strz_vvsanim, 0); }

// The table itself is named zNPCGlove, unlike this function.
xAnimTable* ZNPC_AnimTable_YFist() {
    return baseKind("zNPCGlove",
                    {{ROBO_ANIM_ATTACKBEGIN01, 0x20, 0},
                     {ROBO_ANIM_ATTACKLOOP01, 0x10, 0},
                     {ROBO_ANIM_ATTACKEND01, 0x20, 0},
                     {ROBO_ANIM_ORLPICKUP01, 0x20, 0},
                     {ROBO_ANIM_ORLCARRY01, 0x10, 0},
                     {ROBO_ANIM_ORLTHROWBEGIN01, 0x20, 0},
                     {ROBO_ANIM_ORLTHROWLOOP01, 0x10, 0}},
                    {{ROBO_ANIM_ORLTHROWBEGIN01, ROBO_ANIM_ORLTHROWLOOP01},
                     {ROBO_ANIM_ATTACKBEGIN01, ROBO_ANIM_ATTACKLOOP01},
                     {ROBO_ANIM_ORLPICKUP01, ROBO_ANIM_ORLCARRY01}});
}

xAnimTable* ZNPC_AnimTable_Monsoon() {
    return baseKind("zNPCMonsoon",
                    {{ROBO_ANIM_ALERTIDLE01, 0x10, 0},
                     {ROBO_ANIM_ALERTMOVE01, 0x10, 0},
                     {ROBO_ANIM_ATTACKBEGIN01, 0x20, 0},
                     {ROBO_ANIM_ATTACKLOOP01, 0x10, 0}},
                    {{ROBO_ANIM_ATTACKBEGIN01, ROBO_ANIM_ATTACKLOOP01}});
}

xAnimTable* ZNPC_AnimTable_ThunderCloud() {
    xAnimTable* t = xAnimTableNew("ThunderCloud", nullptr, 0);
    if (!t) return nullptr;
    constexpr StateRow rows[] = {{1, 0x10, 1}, {2, 0x10, 1}};
    addStates(t, g_strz_cloudanim, rows);
    // With two states the id list is 2 and the closing 0, so Cloud_Idle01 and Cloud_Attack01 are
    // linked both ways.
    standard(t, g_strz_cloudanim, {rows});
    return t;
}

xAnimTable* ZNPC_AnimTable_NightLight() { return single("NightLight", g_strz_nytlytanim, 1); }

// Attack01 carries 0x10 here and in Pipsy, where the other kinds give it 0x20. The empty list
// means no links beyond those with the idle.
xAnimTable* ZNPC_AnimTable_SleepyTime() {
    return baseKind("zNPCSleepy", {{ROBO_ANIM_ALERTIDLE01, 0x10, 0}, {ROBO_ANIM_ATTACK01, 0x10, 0}}, {});
}

xAnimTable* ZNPC_AnimTable_ArfDog() {
    constexpr StateRow rows[] = {{ROBO_ANIM_LAUNCH01, 0x10, 0},
                                 {ROBO_ANIM_LAUNCHEND01, 0x20, 0},
                                 {ROBO_ANIM_ALERTIDLE01, 0x10, 0},
                                 {ROBO_ANIM_ALERTMOVE01, 0x10, 0},
                                 {ROBO_ANIM_ATTACKLOOP01, 0x10, 0}};
    // Built without the robot base, so this table has no lasso or stun states, and its hurt states
    // are linked with the idle but not with death.
    return ownKind("zNPCArfDog", rows);
}

xAnimTable* ZNPC_AnimTable_ArfArf() {
    return baseKind("zNPCArfArf",
                    {{ROBO_ANIM_ATTACK01, 0x20, 0},
                     {ROBO_ANIM_ATTACK02, 0x20, 0},
                     {ROBO_ANIM_ATTACK03, 0x20, 0},
                     {ROBO_ANIM_TELEPORTBEGIN01, 0x20, 0},
                     {ROBO_ANIM_TELEPORTLOOP01, 0, 0},
                     {ROBO_ANIM_TELEPORTEND01, 0x20, 0}},
                    {{ROBO_ANIM_TELEPORTBEGIN01, ROBO_ANIM_TELEPORTLOOP01}});
}

// The two alert states carry 0x110, the same flags as Idle01 in the opening. Both Attack01 and
// Notice can pass straight to the alert idle.
xAnimTable* ZNPC_AnimTable_Chuck() {
    return baseKind("zNPCChuck",
                    {{ROBO_ANIM_ALERTIDLE01, 0x110, 0}, {ROBO_ANIM_ALERTMOVE01, 0x110, 0}, {ROBO_ANIM_ATTACK01, 0x20, 0}},
                    {{ROBO_ANIM_ATTACK01, ROBO_ANIM_ALERTIDLE01}, {ROBO_ANIM_NOTICE01, ROBO_ANIM_ALERTIDLE01}});
}

xAnimTable* ZNPC_AnimTable_Pipsy() { return baseKind("zNPCPipsy", {{ROBO_ANIM_ATTACK01, 0x10, 0}}, {}); }

xAnimTable* ZNPC_AnimTable_FloatDevice() { return single("PipsyFloatDevice", g_strz_flotanim, 1); }

xAnimTable* ZNPC_AnimTable_SlickShield() { return single("SlickBubbleShield", g_strz_shieldanim, 1); }

xAnimTable* ZNPC_AnimTable_Slick() {
    return baseKind("zNPCSlick",
                    {{ROBO_ANIM_ATTACKBEGIN01, 0x20, 0}, {ROBO_ANIM_ATTACKLOOP01, 0x10, 0}, {ROBO_ANIM_ATTACKEND01, 0x20, 0}},
                    {{ROBO_ANIM_ATTACKBEGIN01, ROBO_ANIM_ATTACKLOOP01}});
}
