/*
 * Names the NPC parameters and tells how the value of each is to be read. The name table and the
 * type function share the index of en_npcparm, so a parameter found by name leads straight to its
 * type.
 */
#include "game/npc/zNPCConfig.h"

// The order must match en_npcparm, since nothing but position ties a name to its index: entry 23,
// VtxAttackBase, is NPC_PARM_VTX_FIRST.
const char* const g_strz_params[NPC_PARM_COUNT] = {
    "Empty", "MoveSpeed", "TurnSpeed", "FactorAccel", "FactorDrift", "FactorMass", "FactorGravKnock",
    "FactorElasticity", "BoundMainIsBox", "BoundMainCenter", "BoundMainExtent", "HitPoints", "ScaleModel",
    "DetectRadius", "DetectHeight", "DetectOffset", "AttackRadius", "AttackFOV", "SoundRadius", "DelayFidget",
    "AttackPeriod", "StunTime", "AlertTime", "VtxAttackBase", "VtxAttack", "VtxAttack1", "VtxAttack2", "VtxAttack3",
    "VtxAttack4", "VtxEyeball", "VtxDmgSmokeA", "VtxDmgSmokeB", "VtxDmgSmokeC", "VtxDmgFlameA", "VtxDmgFlameB",
    "VtxDmgFlameC", "VtxPropel", "VtxExhaust", "VtxGen01", "VtxGen02", "VtxGen03", "VtxGen04", "VtxGen05",
    "AttackSize01", "AttackFrames01", "AttackFrames01a", "AttackFrames01b", "AttackFrames02", "AttackFrames02a",
    "AttackFrames02b", "AttackFrames03", "AttackFrames03a", "AttackFrames03b", "EsteemSlotA", "EsteemSlotB",
    "EsteemSlotC", "EsteemSlotD", "EsteemSlotE", "DistShadowCast", "ShadowCacheRadius", "ShadowRasterRadius",
    "TestCount", "EndTag_INIOnly", "FirstMovepoint", "EndTag_PropsOnly", "Bogus_Share", "EndTag_Shared",
};

// Single parameters and end tags are settled in the switch, runs of neighbours by the range tests
// after it. Index 45 falls in 44 to 52 and is a Vector; 43 matches no range and ends as Float.
NPCParmType NPCParm_Type(int32_t parm) {
    switch (parm) {
    case NPC_PARM_BND_ISBOX:
    case NPC_PARM_HITPOINTS:
    case NPC_PARM_TEST_COUNT:
    case NPC_PARM_BOGUS_SHARE: return NPCParmType::Int;
    case NPC_PARM_BND_CENTER:
    case NPC_PARM_BND_EXTENT:
    case NPC_PARM_MODELSCALE: return NPCParmType::Vector;
    case NPC_PARM_FIRSTMVPT: return NPCParmType::MovePoint;
    case NPC_PARM_NONE:
    case NPC_PARM_ENDTAG_INI:
    case NPC_PARM_ENDTAG_PROPS:
    case NPC_PARM_ENDTAG_SHARE: return NPCParmType::None;
    default: break;
    }
    if (parm >= NPC_PARM_VTX_FIRST && parm <= NPC_PARM_VTX_LAST) return NPCParmType::Vertex;
    if (parm >= NPC_PARM_ATK_FRAMES01 && parm <= NPC_PARM_ATK_FRAMES_LAST) return NPCParmType::Vector;
    if (parm >= NPC_PARM_ESTEEM_A && parm <= NPC_PARM_ESTEEM_E) return NPCParmType::Int;
    // Float is the fallback for valid indices, so a new parameter of another type needs its own
    // case above. Indices outside the enum give None.
    if (parm > NPC_PARM_NONE && parm < NPC_PARM_COUNT) return NPCParmType::Float;
    return NPCParmType::None;
}
