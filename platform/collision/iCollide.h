#pragma once

struct xScene;

// Platform side of the collision start-up; nothing to prepare here.
void iCollideInit(xScene* sc);
void iCollideFastInit(xScene* sc);
