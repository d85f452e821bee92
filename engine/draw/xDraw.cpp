/*
 * Both calls have empty bodies, so neither changes any state.
 */
#include "engine/draw/xDraw.h"

void xDrawBegin() {}

void xDrawEnd() {}
