/*
 * Both start-up hooks are empty and ignore the scene they get.
 */
#include "platform/collision/iCollide.h"

void iCollideInit(xScene*)
{
}

void iCollideFastInit(xScene*)
{
}
