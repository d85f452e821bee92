#include "game/shell/zCombo.h"

void zCombo_Setup() {}
void zCombo_Update(float) {}
void zCombo_HideImmediately() {}
