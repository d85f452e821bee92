// The rules robot brains attach to their goals: when a calm robot notices
// the player (SET the alert goal), and which alert goal of its own a kind
// pushes on top of the generic alert.
#include <algorithm>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"

namespace {

zNPCRobot* robotOf(xGoal* goal) {
    auto* g = zNPCGoalCommon_Cast(goal);
    return g ? dynamic_cast<zNPCRobot*>(g->NPC()) : nullptr;
}

// The tests every go-alert rule starts with; false when one fails.
bool commonTests(zNPCRobot* npc, bool wonder) {
    if (!npc || globals.health < 1) return false;
    if (wonder && npc->SomethingWonderful()) return false;
    if (!npc->settings.allowDetect) return false;
    const int32_t need = npc->arena.NeedToCycle(npc);
    if (need == 2) npc->arena.Cycle(npc, 1);
    else if (need) npc->arena.Cycle(npc, 0);
    return npc->arena.IsReady();
}

int32_t setAlert(en_trantype* trantype) {
    *trantype = GOAL_TRAN_SET;
    return NPC_GOAL_ALERT;
}

}  // namespace

int32_t ROBO_grul_goAlertMelee(xGoal* goal, void*, en_trantype* trantype, float, void*) {
    zNPCRobot* npc = robotOf(goal);
    if (!commonTests(npc, true)) return 0;
    if (!npc->arena.IncludesNPC(npc, 0.75f, nullptr)) return 0;
    if (!npc->arena.IncludesPlayer(0.5f, nullptr)) return 0;
    return setAlert(trantype);
}

int32_t ROBO_grul_goAlertLobber(xGoal* goal, void*, en_trantype* trantype, float, void*) {
    zNPCRobot* npc = robotOf(goal);
    if (!commonTests(npc, true)) return 0;
    if (!npc->arena.IncludesNPC(npc, 0.75f, nullptr)) return 0;
    xEnt* player = zEntPlayer_Entity();
    if (!player || !player->model) return 0;
    const float attack = npc->config ? npc->config->attackRadius : 0.0f;
    const float r = std::max(attack, 1.5f * npc->arena.Radius(1.0f));
    const xVec3& p = *xEntGetPos(player);
    const xVec3& home = npc->arena.home;
    if (p.y - home.y > 8.0f) return 0;
    const float dx = p.x - home.x, dz = p.z - home.z;
    if (dx * dx + dz * dz > 0.64f * r * r) return 0;
    return setAlert(trantype);
}

int32_t DUMY_grul_returnToIdle(xGoal* goal, void*, en_trantype* trantype, float, void*) {
    xPsyche* psy = goal->GetPsyche();
    if (!psy || !(psy->TimerGet(0) > 10.0f)) return 0;
    *trantype = GOAL_TRAN_SET;
    return NPC_GOAL_IDLE;
}

// Each kind's alert rule pushes its own alert goal on top of the generic one.
#define ZNPC_ROBO_ALERT_RULE(Name, index)                                      \
    int32_t Name(xGoal*, void*, en_trantype* trantype, float, void*) {         \
        *trantype = GOAL_TRAN_PUSH;                                            \
        return zNPCGoalRoboId(index);                                          \
    }
ZNPC_ROBO_ALERT_RULE(FODR_grul_alert, '5')
ZNPC_ROBO_ALERT_RULE(BOMB_grul_alert, '6')
ZNPC_ROBO_ALERT_RULE(BZZT_grul_alert, '7')
ZNPC_ROBO_ALERT_RULE(CHMP_grul_alert, '8')
ZNPC_ROBO_ALERT_RULE(HAMR_grul_alert, '9')
ZNPC_ROBO_ALERT_RULE(VOSV_grul_alert, ':')
ZNPC_ROBO_ALERT_RULE(GLOV_grul_alert, ';')
ZNPC_ROBO_ALERT_RULE(MOON_grul_alert, '<')
ZNPC_ROBO_ALERT_RULE(SLEP_grul_alert, '=')
ZNPC_ROBO_ALERT_RULE(PUPY_grul_alert, '?')
ZNPC_ROBO_ALERT_RULE(ARFY_grul_alert, '>')
ZNPC_ROBO_ALERT_RULE(CHUK_grul_alert, '@')
ZNPC_ROBO_ALERT_RULE(TUBE_grul_alert, 'A')
ZNPC_ROBO_ALERT_RULE(SLCK_grul_alert, 'B')
#undef ZNPC_ROBO_ALERT_RULE
