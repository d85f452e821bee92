// The animation-table builders that "ATBL" assets name, by number and by name.
#include "engine/entity/xEnt.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/bosses/zNPCBoss.h"
#include "game/enemies/zNPCTiki.h"
#include "game/enemies/zNPCTypeAmbient.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/enemies/zNPCTypeVillager.h"
#include "game/hud/xhud.h"
#include "game/npc/zNPCMgr.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayer.h"

// The position is the selector stored in an asset, so the order is part of the data format:
// selector 4 means ZNPC_AnimTable_Villager, and an entry inserted before it would make existing
// assets build the wrong table. The null in slot 47 makes ATBL_Read refuse that selector.
zAnimTableBuilder tableFuncList[kAnimTableFuncCount] = {
    zEntPlayer_AnimTable,
    ZNPC_AnimTable_Common,
    zOrlup_AnimTable,
    zKessra_AnimTable,
    ZNPC_AnimTable_Villager,
    zWexleyTongue_AnimTable,
    ZNPC_AnimTable_LassoGuide,
    ZNPC_AnimTable_Hammer,
    ZNPC_AnimTable_VoshVosh,
    ZNPC_AnimTable_YFist,
    ZNPC_AnimTable_Monsoon,
    ZNPC_AnimTable_SleepyTime,
    ZNPC_AnimTable_ArfDog,
    ZNPC_AnimTable_ArfArf,
    ZNPC_AnimTable_Chuck,
    ZNPC_AnimTable_Pipsy,
    ZNPC_AnimTable_Slick,
    ZNPC_AnimTable_Ambient,
    ZNPC_AnimTable_Tiki,
    ZNPC_AnimTable_Fodder,
    ZNPC_AnimTable_Vroonex,
    ZNPC_AnimTable_Jelly,
    ZNPC_AnimTable_Test,
    ZNPC_AnimTable_Drellmar,
    ZNPC_AnimTable_Vorlag,
    ZNPC_AnimTable_Skarvel,
    ZNPC_AnimTable_Prawn,
    ZNPC_AnimTable_BossKessra,
    ZNPC_AnimTable_BossOrlup,
    ZNPC_AnimTable_BossWX1,
    ZNPC_AnimTable_BossWX2,
    ZNPC_AnimTable_BossFVubbyArm,
    ZNPC_AnimTable_BossGrubbet,
    zEntPlayer_BoulderVehicleAnimTable,
    ZNPC_AnimTable_BossKessraHead,
    ZNPC_AnimTable_BalloonBoy,
    xEnt_AnimTable_AutoEventSmall,
    ZNPC_AnimTable_SlickShield,
    ZNPC_AnimTable_SuperFriend,
    ZNPC_AnimTable_ThunderCloud,
    XHUD_AnimTable_Idle,
    ZNPC_AnimTable_NightLight,
    ZNPC_AnimTable_HazardStd,
    ZNPC_AnimTable_FloatDevice,
    cruise_bubble::anim_table,
    ZNPC_AnimTable_BossKessraScoreboard,
    zEntPlayer_AirholtWXAnimTable,
    nullptr,
};

// Takes the name from the function's own identifier, so the two can't drift apart. Renaming a
// builder therefore changes its hash, and assets that carry the old hash no longer find it.
#define NAMED(builder) {#builder, builder, 0}
// Searched by id for selectors of 48 and up, so the order of rows matters only if two hashes are
// equal. ZNPC_AnimTable_VVSauce can be reached only here, while zEntPlayer_AnimTable and others
// have only a number. Keep the row count equal to kAnimTableNamedCount, or ATBL_Init meets rows
// with a null name.
AnimTableList animTable[kAnimTableNamedCount] = {
    NAMED(ZNPC_AnimTable_Test),        NAMED(ZNPC_AnimTable_Skarvel),       NAMED(ZNPC_AnimTable_Vroonex),
    NAMED(ZNPC_AnimTable_Common),      NAMED(ZNPC_AnimTable_BossGrubbet),   NAMED(ZNPC_AnimTable_BossKessra),
    NAMED(ZNPC_AnimTable_SleepyTime),  NAMED(ZNPC_AnimTable_BossKessraHead), NAMED(ZNPC_AnimTable_Hammer),
    NAMED(ZNPC_AnimTable_VVSauce),     NAMED(ZNPC_AnimTable_Vorlag),        NAMED(ZNPC_AnimTable_Slick),
    NAMED(ZNPC_AnimTable_VoshVosh),    NAMED(ZNPC_AnimTable_Villager),      NAMED(ZNPC_AnimTable_BalloonBoy),
    NAMED(ZNPC_AnimTable_Fodder),      NAMED(ZNPC_AnimTable_Prawn),         NAMED(ZNPC_AnimTable_Drellmar),
    NAMED(ZNPC_AnimTable_BossWX1),     NAMED(ZNPC_AnimTable_BossFVubbyArm), NAMED(ZNPC_AnimTable_Monsoon),
    NAMED(ZNPC_AnimTable_ArfDog),      NAMED(ZNPC_AnimTable_ArfArf),        NAMED(ZNPC_AnimTable_BossWX2),
    NAMED(ZNPC_AnimTable_Tiki),        NAMED(ZNPC_AnimTable_Pipsy),         NAMED(ZNPC_AnimTable_Ambient),
    NAMED(ZNPC_AnimTable_YFist),       NAMED(ZNPC_AnimTable_LassoGuide),    NAMED(ZNPC_AnimTable_Chuck),
    NAMED(ZNPC_AnimTable_Jelly),       NAMED(ZNPC_AnimTable_SuperFriend),   NAMED(ZNPC_AnimTable_BossOrlup),
};
#undef NAMED

// Has to run before an ATBL asset with a hashed selector is read. Until then each id is 0, which
// no selector of 48 or more matches, so such an asset is not loaded. Running it again gives the
// same ids.
void ATBL_Init() {
    for (AnimTableList& row : animTable) row.id = xStrHash(row.name);
}

// ATBL_Read calls this with gxAnimUseGrowAlloc set, so the builder runs under that setting, and
// treats a null result as a failed load.
xAnimTable* Anim_ATBL_getTable(zAnimTableBuilder builder) { return builder ? builder() : nullptr; }
