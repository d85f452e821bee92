#include "game/shell/zGame.h"

float sTimeElapsed = 0.0f;
