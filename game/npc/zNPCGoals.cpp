/*
 * Expands a short list of goal families into one flat table that pairs each goal id with its
 * family's creator and the shared destroyer. The table is built once, on first use, and its
 * storage then stays put, so the pointer handed out remains valid. Registration passes those rows
 * to the factory.
 */
#include "game/npc/zNPCGoals.h"

#include <vector>

#include "game/bosses/zNPCBoss.h"
#include "game/enemies/zNPCTiki.h"
#include "game/enemies/zNPCTypeAmbient.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/enemies/zNPCTypeVillager.h"
#include "game/enemies/zNPCTypeVroonex.h"
#include "game/npc/zNPCGoalScript.h"
#include "game/npc/zNPCGoalStd.h"
#include "game/npc/zNPCGoalVillager.h"

namespace {

struct Family {
    char letter;
    int32_t first, count;
    XGOFCreator create;
};

// The families in table order; the sub-boss and boss families' goal
// classes of their own share their family's creator until they are built.
const Family kFamilies[] = {
    {'N', 0, 8, GOALCreate_Standard}, {'X', 0, 3, GOALCreate_Standard}, {'S', 0, 8, GOALCreate_Script},
    {'S', 8, 11, GOALCreate_Villager}, {'R', 0, 60, GOALCreate_Robotic}, {'T', 0, 6, GOALCreate_Tiki},
    {'D', 0, 2, GOALCreate_Vroonex},  {'J', 0, 3, GOALCreate_Ambient},  {'M', 0, 25, GOALCreate_SubBoss},
    {'B', 0, 52, GOALCreate_Boss},
};

const std::vector<XGOFTypeInfo>& table() {
    static const std::vector<XGOFTypeInfo> rows = [] {
        std::vector<XGOFTypeInfo> r;
        // The row {'S', 8, 11} yields S 8 to S 18, the villager ids from cheer to swim; S 0 to S 7
        // come from the script row, so the two must not overlap.
        for (const Family& f : kFamilies)
            for (int32_t i = 0; i < f.count; ++i) r.push_back({zNPCGoalId(f.letter, f.first + i), f.create, GOALDestroy_Goal});
        r.push_back({0, nullptr, nullptr});
        return r;
    }();
    return rows;
}

}  // namespace

const XGOFTypeInfo* zNPCGoal_Table() { return table().data(); }

// The closing row of id 0 is no goal and is left out.
int32_t zNPCGoal_TableCount() { return int32_t(table().size()) - 1; }

int32_t zNPCGoals_RegisterTypes(xFactory* goalFactory) {
    return goalFactory ? goalFactory->RegItemType(zNPCGoal_Table()) : 0;
}

void GOALDestroy_Goal(xFactoryInst* goal) { goal->~xFactoryInst(); }
