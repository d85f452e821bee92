#include "game/enemies/zNPCTypeVillager.h"

xAnimTable* ZNPC_AnimTable_Villager() { return nullptr; }
xAnimTable* ZNPC_AnimTable_BalloonBoy() { return nullptr; }
xAnimTable* ZNPC_AnimTable_SuperFriend() { return nullptr; }
