#pragma once
// The combo counter of quick chains of defeated enemies.

void zCombo_Setup();
void zCombo_Update(float dt);
void zCombo_HideImmediately();
