// The slick robot's answer to the rope. Its oil shield belongs to the slick's
// own module; until it is built a roped slick keeps its shield.
#include "game/enemies/zNPCGoalRoboStun.h"

void zNPCSlick_RopePopsShield(zNPCRobot*) {}
